#include "webrtc/media/engine/videodecodersoftwarefallbackwrapper.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/media/engine/scripted_internal_codecs_for_test.h"

namespace cricket {
namespace {

using webrtc::kVideoCodecFallbackSoftware;
using webrtc::VideoFrameType;

// A 16x16 picture.
webrtc::VideoFrame Picture() {
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(16, 16);
  webrtc::I420Buffer::SetBlack(buffer.get());
  return webrtc::VideoFrame(buffer, webrtc::kVideoRotation_0, 0);
}

// An application's decoder: each Decode it answers 0 to hands its callback
// a picture, without pixels when `picture_without_pixels`.
class ExternalDecoder : public webrtc::FakeVideoDecoder {
 public:
  using FakeVideoDecoder::FakeVideoDecoder;
  int32_t Decode(const webrtc::EncodedVideoImage& image, bool missing_frames,
                 const webrtc::RTPFragmentationHeader* fragmentation,
                 const webrtc::CodecSpecificFrameInfo* info, int64_t render_time_ms) override {
    const int32_t result =
        FakeVideoDecoder::Decode(image, missing_frames, fragmentation, info, render_time_ms);
    if (result == 0 && callback) {
      webrtc::VideoFrame picture =
          picture_without_pixels
              ? webrtc::VideoFrame(rtc::scoped_refptr<webrtc::VideoFrameBuffer>(), webrtc::kVideoRotation_0, 0)
              : Picture();
      callback->Decoded(picture);
    }
    return result;
  }
  const char* ImplementationName() const override { return "ExternalDecoder"; }
  bool picture_without_pixels = false;
};

// Every "webrtc" trace point of this binary is enabled.
const bool kDecoderFallbackTraceHooks = kiv_test::InstallTraceRecordingHooks();

class DecoderFallbackTest : public ::testing::Test {
 protected:
  DecoderFallbackTest() {
    settings_.codec_type = webrtc::kVideoCodecH264;
    auto internal = std::make_unique<ScriptedInternalDecoderFactory>();
    internal_ = internal.get();
    wrapper_ = std::make_unique<VideoDecoderSoftwareFallbackWrapper>(
        webrtc::kVideoCodecH264, &external_, std::move(internal));
    wrapper_->RegisterDecodeCompleteCallback(&callback_);
  }

  int32_t Decode(VideoFrameType type) {
    webrtc::EncodedVideoImage image = webrtc::MakeEncodedImage({0, 0, 0, 1, 0x65, 0x88}, 3000);
    image.frame_type = type;
    return wrapper_->Decode(image, false, nullptr, nullptr, 0);
  }

  // The wrapper initialised over an external decoder that asks for the
  // fallback.
  void StartFallingBack() {
    external_.init_result = kVideoCodecFallbackSoftware;
    ASSERT_EQ(0, wrapper_->InitDecode(&settings_, 1));
    ASSERT_TRUE(wrapper_->falling_back());
  }

  webrtc::VideoCodecSettings settings_;
  webrtc::FakeCodecCounts counts_;
  ExternalDecoder external_{&counts_};
  ScriptedInternalDecoderFactory* internal_ = nullptr;
  std::unique_ptr<VideoDecoderSoftwareFallbackWrapper> wrapper_;
  webrtc::RecordingDecodeCallback callback_;
};

TEST_F(DecoderFallbackTest, RefusedInitDecodeHandsOverToTheInternalDecoder) {
  kiv_test::CapturingLogSink log;
  StartFallingBack();
  EXPECT_EQ(1, log.CountExact("Decoder falling back to software decoding."));
  EXPECT_STREQ("InternalDecoder (fallback from: ExternalDecoder)", wrapper_->ImplementationName());
  EXPECT_EQ(&callback_, internal_->made->callback);

  // Key frames are offered to the external decoder first, which cannot be
  // initialised; everything is decoded by the internal decoder.
  external_.init_result = -1;
  for (VideoFrameType type : {VideoFrameType::kKey, VideoFrameType::kDelta, VideoFrameType::kKey})
    EXPECT_EQ(0, Decode(type));
  EXPECT_EQ(0, counts_.calls);
  EXPECT_EQ(3, counts_.inits);  // InitDecode and one per key frame
  EXPECT_EQ(3, internal_->counts.calls);
}

// Every decode, direct or on the fallback, is a trace event.
TEST_F(DecoderFallbackTest, EachDecodeIsATraceEvent) {
  ASSERT_EQ(0, wrapper_->InitDecode(&settings_, 1));
  ASSERT_TRUE(kDecoderFallbackTraceHooks);
  kiv_test::RecordedTraceEvents events;
  Decode(VideoFrameType::kKey);
  StartFallingBack();
  Decode(VideoFrameType::kDelta);
  const std::vector<std::string> texts = events.TextsNamed("VideoDecoderSoftwareFallbackWrapper::Decode");
  EXPECT_EQ(2, std::count(texts.begin(), texts.end(),
                          "B webrtc VideoDecoderSoftwareFallbackWrapper::Decode"));
}

TEST_F(DecoderFallbackTest, DeltaFramesStayWithTheFallbackKeyFramesTryTheExternalDecoder) {
  kiv_test::CapturingLogSink log;
  StartFallingBack();
  external_.init_result = 0;
  EXPECT_EQ(0, Decode(VideoFrameType::kDelta));
  EXPECT_EQ(0, counts_.calls);
  EXPECT_EQ(1, internal_->counts.calls);

  EXPECT_EQ(0, Decode(VideoFrameType::kKey));
  EXPECT_EQ(1, counts_.calls);
  EXPECT_FALSE(wrapper_->falling_back());
  EXPECT_EQ(1, internal_->counts.releases);
  EXPECT_EQ(1, internal_->counts.deletions);
  EXPECT_EQ(1, log.CountExact("Decode OK, no longer using the software fallback decoder."));
  EXPECT_STREQ("ExternalDecoder", wrapper_->ImplementationName());
  EXPECT_EQ(0, Decode(VideoFrameType::kDelta));
  EXPECT_EQ(2, counts_.calls);
}

TEST_F(DecoderFallbackTest, DecodeAskingForTheFallbackDecodesThatFrameInSoftware) {
  external_.init_result = 0;
  ASSERT_EQ(0, wrapper_->InitDecode(&settings_, 1));
  external_.decode_result = kVideoCodecFallbackSoftware;
  EXPECT_EQ(0, Decode(VideoFrameType::kDelta));
  EXPECT_TRUE(wrapper_->falling_back());
  EXPECT_EQ(1, counts_.calls);
  EXPECT_EQ(1, internal_->counts.calls);
  // A fallback that cannot decode either gives its own answer.
  internal_->made->decode_result = -1;
  EXPECT_EQ(-1, Decode(VideoFrameType::kDelta));
}

TEST_F(DecoderFallbackTest, InternalDecoderThatDoesNotInitialiseLeavesTheFallbackRequest) {
  kiv_test::CapturingLogSink log;
  internal_->init_result = -1;
  external_.init_result = kVideoCodecFallbackSoftware;
  EXPECT_EQ(kVideoCodecFallbackSoftware, wrapper_->InitDecode(&settings_, 1));
  EXPECT_FALSE(wrapper_->falling_back());
  EXPECT_EQ(1, log.CountExact("Failed to initialize software-decoder fallback."));
  EXPECT_EQ(1, internal_->counts.deletions);
}

TEST_F(DecoderFallbackTest, ReleaseDropsTheFallback) {
  kiv_test::CapturingLogSink log;
  StartFallingBack();
  EXPECT_EQ(0, wrapper_->Release());
  EXPECT_FALSE(wrapper_->falling_back());
  EXPECT_EQ(1, counts_.releases);
  EXPECT_EQ(1, internal_->counts.releases);
  EXPECT_EQ(1, log.CountExact("Releasing software fallback decoder."));
  // The next frame initialises the external decoder again.
  external_.init_result = 0;
  EXPECT_EQ(0, Decode(VideoFrameType::kDelta));
  EXPECT_EQ(2, counts_.inits);
  EXPECT_EQ(1, counts_.calls);
}

// Answers of the external decoder's other than the fallback request,
// errors included, are passed back as they are: a key frame it fails
// leaves the stand-in it has in place, and without one no stand-in is
// made.
TEST_F(DecoderFallbackTest, ErrorAnswersAreTheExternalDecoders) {
  struct Case {
    const char* name;
    bool falling_back;
    VideoFrameType frame;
    int32_t answer;
  } const kCases[] = {
      {"key frame while falling back", true, VideoFrameType::kKey, -1},
      {"key frame", false, VideoFrameType::kKey, -1},
      {"delta frame parameter error", false, VideoFrameType::kDelta, -4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kiv_test::CapturingLogSink log;
    counts_ = webrtc::FakeCodecCounts();
    auto internal = std::make_unique<ScriptedInternalDecoderFactory>();
    internal_ = internal.get();
    wrapper_ = std::make_unique<VideoDecoderSoftwareFallbackWrapper>(
        webrtc::kVideoCodecH264, &external_, std::move(internal));
    wrapper_->RegisterDecodeCompleteCallback(&callback_);
    if (c.falling_back) {
      StartFallingBack();
      external_.init_result = 0;
    } else {
      external_.init_result = 0;
      ASSERT_EQ(0, wrapper_->InitDecode(&settings_, 1));
    }
    external_.decode_result = c.answer;
    EXPECT_EQ(c.answer, Decode(c.frame));
    EXPECT_EQ(1, counts_.calls);
    EXPECT_EQ(0, internal_->counts.calls);
    EXPECT_EQ(c.falling_back, wrapper_->falling_back());
    EXPECT_EQ(c.falling_back ? 1 : 0, log.CountExact("Decoder falling back to software decoding."));
    // A delta frame goes where it went before.
    EXPECT_EQ(c.falling_back ? 0 : c.answer, Decode(VideoFrameType::kDelta));
    EXPECT_EQ(c.falling_back ? 1 : 0, internal_->counts.calls);
  }
}

// An initialisation the external decoder fails is its answer; the next
// frame initialises it again and, when that fails too, the stand-in
// decodes the frame.
TEST_F(DecoderFallbackTest, FailedInitDecodeIsReturnedAndTheNextFrameFallsBack) {
  kiv_test::CapturingLogSink log;
  external_.init_result = -1;
  EXPECT_EQ(-1, wrapper_->InitDecode(&settings_, 1));
  EXPECT_FALSE(wrapper_->falling_back());
  EXPECT_EQ(0, log.Count("falling back"));

  EXPECT_EQ(0, Decode(VideoFrameType::kKey));
  EXPECT_TRUE(wrapper_->falling_back());
  EXPECT_EQ(2, counts_.inits);
  EXPECT_EQ(0, counts_.calls);
  EXPECT_EQ(1, internal_->counts.calls);
  EXPECT_EQ(1, log.CountExact("Decoder falling back to software decoding."));
}

// An external decoder that hands on a picture without pixels: the stand-in
// decodes the frame that gave it and every later one, key frames included,
// with one line saying why; nothing of the external decoder's reaches the
// stream from then on; the next InitDecode tries the external decoder
// again.
TEST_F(DecoderFallbackTest, PictureWithoutPixelsHandsTheFramesToTheStandIn) {
  kiv_test::CapturingLogSink log;
  external_.picture_without_pixels = true;
  ASSERT_EQ(0, wrapper_->InitDecode(&settings_, 1));

  EXPECT_EQ(0, Decode(VideoFrameType::kDelta));
  EXPECT_TRUE(wrapper_->falling_back());
  EXPECT_EQ(1, counts_.calls);
  EXPECT_EQ(1, internal_->counts.calls);  // the frame that gave it
  for (VideoFrameType type : {VideoFrameType::kDelta, VideoFrameType::kKey, VideoFrameType::kDelta})
    EXPECT_EQ(0, Decode(type));
  EXPECT_EQ(1, counts_.calls);
  EXPECT_EQ(4, internal_->counts.calls);
  EXPECT_STREQ("InternalDecoder (fallback from: ExternalDecoder)", wrapper_->ImplementationName());
  EXPECT_EQ(1, log.Count("the system's decoder takes over."));
  EXPECT_EQ(1, log.CountExact(
                   "External decoder handed on a picture without pixels; the system's decoder takes over."));
  EXPECT_EQ(0, log.Count("Decoder falling back to software decoding."));
  // A late picture of the external decoder's is dropped.
  webrtc::VideoFrame late = Picture();
  EXPECT_EQ(-1, external_.callback->Decoded(late));
  EXPECT_TRUE(callback_.frames.empty());

  external_.picture_without_pixels = false;
  ASSERT_EQ(0, wrapper_->InitDecode(&settings_, 1));
  EXPECT_EQ(0, Decode(VideoFrameType::kKey));
  EXPECT_FALSE(wrapper_->falling_back());
  EXPECT_EQ(2, counts_.calls);
  EXPECT_EQ(1u, callback_.frames.size());
}

// The external decoder outlives the wrapper (its factory destroys it
// after): once the wrapper is gone it holds no callback of the wrapper's,
// so a picture it hands on late reaches no freed memory (run under ASan).
TEST_F(DecoderFallbackTest, ExternalDecoderKeepsNoCallbackOfTheWrappersAfterIt) {
  ASSERT_EQ(0, wrapper_->InitDecode(&settings_, 1));
  ASSERT_NE(nullptr, external_.callback);
  wrapper_.reset();
  webrtc::VideoFrame late = Picture();
  if (external_.callback) external_.callback->Decoded(late);
  EXPECT_EQ(nullptr, external_.callback);
  EXPECT_TRUE(callback_.frames.empty());
}

// Pictures without pixels handed on outside a Decode (from the external
// decoder's own thread) send the next frame to the stand-in.
TEST_F(DecoderFallbackTest, PictureWithoutPixelsBetweenFramesSendsTheNextFrameToTheStandIn) {
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, wrapper_->InitDecode(&settings_, 1));
  std::thread([&] {
    webrtc::VideoFrame empty(rtc::scoped_refptr<webrtc::VideoFrameBuffer>(), webrtc::kVideoRotation_0, 0);
    external_.callback->Decoded(empty);
  }).join();
  EXPECT_EQ(0, Decode(VideoFrameType::kKey));
  EXPECT_EQ(0, counts_.calls);
  EXPECT_EQ(1, internal_->counts.calls);
  EXPECT_TRUE(callback_.frames.empty());
  EXPECT_EQ(1, log.Count("the system's decoder takes over."));
}

// A wrapper of no codec type has no stand-in to build: its fallback
// request stops the process.
TEST(DecoderFallbackTypeDeathTest, NoCodecTypeFallbackIsFatal) {
  webrtc::FakeCodecCounts counts;
  ExternalDecoder external(&counts);
  VideoDecoderSoftwareFallbackWrapper wrapper(webrtc::kVideoCodecUnknown, &external);
  external.init_result = kVideoCodecFallbackSoftware;
  EXPECT_DEATH(wrapper.InitDecode(nullptr, 1),
               "Decoder requesting fallback to codec not supported in software.");
}

// The production default: the system's own decoders stand in, the null
// decoder for a type without one.
TEST(DecoderFallbackTypeTest, TypeWithoutInternalDecoderFallsBackToTheNullDecoder) {
  webrtc::FakeCodecCounts counts;
  ExternalDecoder external(&counts);
  VideoDecoderSoftwareFallbackWrapper wrapper(webrtc::kVideoCodecVP8, &external);
  external.init_result = kVideoCodecFallbackSoftware;
  EXPECT_EQ(0, wrapper.InitDecode(nullptr, 1));
  EXPECT_STREQ("NullVideoDecoder (fallback from: ExternalDecoder)", wrapper.ImplementationName());
  EXPECT_TRUE(wrapper.PrefersLateDecoding());
  EXPECT_EQ(0u, wrapper.GetIdrNr());
  EXPECT_EQ(0, wrapper.GetFrameNum());
  EXPECT_EQ(0u, wrapper.GetRpsiNatStr());
  EXPECT_FALSE(wrapper.NeedtoSendRpsi());
}

}  // namespace
}  // namespace cricket
