#include "webrtc/media/engine/videoencodersoftwarefallbackwrapper.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/native_frame_buffer_for_test.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/media/engine/scripted_internal_codecs_for_test.h"

namespace cricket {
namespace {

using webrtc::kVideoCodecFallbackSoftware;

webrtc::VideoFrame BlackFrame() {
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(320, 240);
  webrtc::I420Buffer::SetBlack(buffer.get());
  return webrtc::VideoFrame(buffer, 9000, 0, webrtc::kVideoRotation_0);
}

// Counts the images that reach the stream.
class CountedImages : public webrtc::EncodeCompleteCallback {
 public:
  Result Encoded(const webrtc::EncodedVideoImage&, const webrtc::CodecSpecificFrameInfo*,
                 const webrtc::RTPFragmentationHeader*) override {
    ++images;
    return Result();
  }
  int images = 0;
};

// An application's encoder: within its n-th Encode (counted from 1) it
// hands `output(n)` (none when it gives no image) to its callback.
class ScriptedExternalEncoder : public webrtc::FakeVideoEncoder {
 public:
  using FakeVideoEncoder::FakeVideoEncoder;
  int32_t Encode(const webrtc::VideoFrame& frame, const webrtc::CodecSpecificFrameInfo* info,
                 const std::vector<webrtc::VideoFrameType>* frame_types) override {
    const int32_t result = FakeVideoEncoder::Encode(frame, info, frame_types);
    ++frames;
    if (output && callback) {
      if (std::optional<webrtc::EncodedVideoImage> image = output(frames))
        callback->Encoded(*image, nullptr, nullptr);
    }
    return result;
  }
  std::function<std::optional<webrtc::EncodedVideoImage>(int)> output;
  int frames = 0;
};

// A 320x240 picture's access unit of `bytes` bytes in a buffer of
// `capacity` (none: null).
webrtc::EncodedVideoImage AccessUnit(size_t bytes, size_t capacity) {
  webrtc::EncodedVideoImage image;
  image.encoded_width = 320;
  image.encoded_height = 240;
  if (capacity) image.buffer.reset(new uint8_t[capacity]());
  image.length = bytes;
  image.capacity = capacity;
  image.complete = true;
  return image;
}

webrtc::VideoBitrateAllocation Allocation(uint32_t bps) {
  webrtc::VideoBitrateAllocation allocation;
  allocation.SetBitrate(0, 0, bps);
  return allocation;
}

class EncoderFallbackTest : public ::testing::Test {
 protected:
  EncoderFallbackTest() { settings_.codec_type = webrtc::kVideoCodecH264; }

  // A wrapper for `codec_name` over the external encoder whose stand-ins
  // come from `internal_`.
  std::unique_ptr<VideoEncoderSoftwareFallbackWrapper> Wrap(const char* codec_name = "H264") {
    auto internal = std::make_unique<ScriptedInternalEncoderFactory>();
    internal_ = internal.get();
    return std::make_unique<VideoEncoderSoftwareFallbackWrapper>(VideoCodec(96, codec_name),
                                                                 &external_, std::move(internal));
  }

  // The wrapper initialised over an external encoder that refuses.
  void StartFallingBack(VideoEncoderSoftwareFallbackWrapper* wrapper) {
    external_.init_result = kVideoCodecFallbackSoftware;
    ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
    ASSERT_TRUE(wrapper->falling_back());
  }

  webrtc::VideoCodecSettings settings_;
  webrtc::FakeCodecCounts counts_;
  ScriptedExternalEncoder external_{&counts_};
  ScriptedInternalEncoderFactory* internal_ = nullptr;
  CountedImages callback_;
};

TEST_F(EncoderFallbackTest, RefusedInitEncodeHandsOverToTheInternalEncoder) {
  auto wrapper = Wrap();
  wrapper->RegisterEncodeCompleteCallback(&callback_);
  StartFallingBack(wrapper.get());
  EXPECT_EQ(1, counts_.releases);
  EXPECT_EQ(1, internal_->counts.inits);
  EXPECT_EQ(&callback_, internal_->made->callback);
  EXPECT_STREQ("InternalEncoder", wrapper->ImplementationName());

  EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  EXPECT_EQ(0, counts_.calls);
  EXPECT_EQ(1, internal_->counts.calls);
  EXPECT_EQ(0, wrapper->Release());
  EXPECT_EQ(1, counts_.releases);
  EXPECT_EQ(1, internal_->counts.releases);
}

TEST_F(EncoderFallbackTest, AcceptedInitEncodeReturnsToTheExternalEncoder) {
  auto wrapper = Wrap();
  wrapper->RegisterEncodeCompleteCallback(&callback_);
  StartFallingBack(wrapper.get());
  external_.callback = nullptr;
  external_.init_result = 0;
  EXPECT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
  EXPECT_FALSE(wrapper->falling_back());
  EXPECT_EQ(1, internal_->counts.deletions);
  // The external encoder's images reach the stored callback again.
  ASSERT_NE(nullptr, external_.callback);
  external_.output = [](int) { return AccessUnit(1000, 1000); };
  EXPECT_STREQ("fake", wrapper->ImplementationName());
  EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  EXPECT_EQ(1, counts_.calls);
  EXPECT_EQ(1, callback_.images);
}

// An external encoder whose output fails from its third frame on: an
// image without bytes, one longer than its buffer or one larger than any
// 320x240 picture codes to. Its third frame and every later one are coded
// by the stand-in, nothing of the external encoder's from then on reaches
// the stream, and one line says why; an InitEncode it accepts brings it
// back.
TEST_F(EncoderFallbackTest, BadOutputHandsTheFramesToTheStandIn) {
  const size_t kTooLarge = VideoEncoderSoftwareFallbackWrapper::MaxAccessUnitBytes(320, 240) + 1;
  struct Case {
    const char* failure;
    std::optional<webrtc::EncodedVideoImage> (*bad_image)(size_t too_large);
    const char* line;
  } const kCases[] = {
      {"null buffer", [](size_t) -> std::optional<webrtc::EncodedVideoImage> { return AccessUnit(0, 0); },
       "External encoder handed on an access unit without bytes (0 bytes); the system's encoder takes over."},
      {"no bytes", [](size_t) -> std::optional<webrtc::EncodedVideoImage> { return AccessUnit(0, 100); },
       "External encoder handed on an access unit without bytes (0 bytes); the system's encoder takes over."},
      {"longer than its buffer",
       [](size_t) -> std::optional<webrtc::EncodedVideoImage> { return AccessUnit(5000, 100); },
       "External encoder handed on an access unit longer than its buffer (5000 bytes); the system's encoder "
       "takes over."},
      {"oversize",
       [](size_t too_large) -> std::optional<webrtc::EncodedVideoImage> {
         return AccessUnit(too_large, too_large);
       },
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.failure);
    kiv_test::CapturingLogSink log;
    counts_ = webrtc::FakeCodecCounts();
    external_.frames = 0;
    callback_.images = 0;
    auto wrapper = Wrap();
    wrapper->RegisterEncodeCompleteCallback(&callback_);
    settings_.width = 320;
    settings_.height = 240;
    ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
    const auto bad_image = c.bad_image;
    external_.output = [&, bad_image](int n) -> std::optional<webrtc::EncodedVideoImage> {
      if (n < 3) return AccessUnit(1000, 1000);
      return bad_image(kTooLarge);
    };
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr)) << n;
    EXPECT_TRUE(wrapper->falling_back());
    EXPECT_EQ(3, counts_.calls);
    EXPECT_EQ(4, internal_->counts.calls);  // frames 3 to 6
    EXPECT_EQ(2, callback_.images);         // the fake stand-in hands on none
    EXPECT_EQ(1, counts_.releases);
    EXPECT_EQ(1, log.Count("the system's encoder takes over."));
    const std::string line = c.line ? std::string(c.line)
                                    : "External encoder handed on an oversize access unit (" +
                                          std::to_string(kTooLarge) +
                                          " bytes); the system's encoder takes over.";
    EXPECT_EQ(1, log.CountExact(line));
    // A late image of the external encoder's is dropped.
    EXPECT_EQ(webrtc::EncodeCompleteCallback::Result::kErrorSendFailed,
              external_.callback->Encoded(AccessUnit(1000, 1000), nullptr, nullptr).error);
    EXPECT_EQ(2, callback_.images);

    external_.output = [](int) { return AccessUnit(1000, 1000); };
    ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
    EXPECT_FALSE(wrapper->falling_back());
    EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
    EXPECT_EQ(4, counts_.calls);
    EXPECT_EQ(3, callback_.images);
  }
}

// Bad output that comes outside an Encode (from the external encoder's own
// thread) sends the next frame to the stand-in.
TEST_F(EncoderFallbackTest, BadOutputBetweenFramesSendsTheNextFrameToTheStandIn) {
  kiv_test::CapturingLogSink log;
  auto wrapper = Wrap();
  wrapper->RegisterEncodeCompleteCallback(&callback_);
  ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
  std::thread([&] { external_.callback->Encoded(AccessUnit(0, 0), nullptr, nullptr); }).join();
  EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  EXPECT_EQ(0, counts_.calls);
  EXPECT_EQ(1, internal_->counts.calls);
  EXPECT_EQ(0, callback_.images);
  EXPECT_EQ(1, log.Count("the system's encoder takes over."));
}

// Answers that are no failure stay the external encoder's.
TEST_F(EncoderFallbackTest, SkipsAndOvershootsAreNoFailure) {
  for (int32_t result : {webrtc::kVideoCodecNoOutput, webrtc::kVideoCodecTargetBitrateOvershoot}) {
    auto wrapper = Wrap();
    ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
    external_.encode_result = result;
    EXPECT_EQ(result, wrapper->Encode(BlackFrame(), nullptr, nullptr));
    EXPECT_FALSE(wrapper->falling_back());
  }
}

// Errors an external encoder answers to frames are its own: passed back,
// with no stand-in and no line, and the next frame is its again.
TEST_F(EncoderFallbackTest, ErrorAnswersAreTheExternalEncoders) {
  for (int32_t result : {webrtc::kVideoCodecError, webrtc::kVideoCodecCodecError}) {
    SCOPED_TRACE(result);
    kiv_test::CapturingLogSink log;
    counts_ = webrtc::FakeCodecCounts();
    auto wrapper = Wrap();
    wrapper->RegisterEncodeCompleteCallback(&callback_);
    ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
    external_.encode_result = result;
    EXPECT_EQ(result, wrapper->Encode(BlackFrame(), nullptr, nullptr));
    EXPECT_FALSE(wrapper->falling_back());
    EXPECT_EQ(0, internal_->counts.inits);
    external_.encode_result = 0;
    EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
    EXPECT_EQ(2, counts_.calls);
    EXPECT_EQ(0, counts_.releases);
    EXPECT_EQ(0, log.Count("takes over"));
  }
}

// Without a stand-in bad output leaves the external answer, with one line
// for the first attempt.
TEST_F(EncoderFallbackTest, BadOutputWithoutAStandInIsTheExternalAnswer) {
  kiv_test::CapturingLogSink log;
  auto wrapper = Wrap("VP8");
  wrapper->RegisterEncodeCompleteCallback(&callback_);
  ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
  external_.output = [](int) { return AccessUnit(0, 0); };
  EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  for (int n = 0; n < 2; ++n) EXPECT_EQ(-1, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  EXPECT_EQ(1, counts_.calls);
  EXPECT_FALSE(wrapper->falling_back());
  EXPECT_EQ(0, callback_.images);
  EXPECT_EQ(1, log.Count("the system's encoder takes over."));
  EXPECT_EQ(1, log.CountExact("Encoder requesting fallback to codec not supported in software."));
}

TEST_F(EncoderFallbackTest, RatesGivenBeforeTheFallbackAreReplayed) {
  auto wrapper = Wrap();
  external_.init_result = 0;
  ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
  EXPECT_EQ(0, wrapper->SetRateAllocation(Allocation(456000), 24));
  EXPECT_EQ(0, wrapper->SetChannelParameters(10, 50));

  external_.encode_result = kVideoCodecFallbackSoftware;
  EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  ASSERT_TRUE(wrapper->falling_back());
  EXPECT_EQ(std::vector<uint32_t>{456000}, internal_->made->rate_sums);
  EXPECT_EQ(std::vector<uint32_t>{24}, internal_->made->rate_framerates);
  EXPECT_EQ(1, internal_->made->channel_parameter_calls);
  EXPECT_EQ(1, internal_->counts.calls);  // the frame that asked for the fallback

  // While falling back both encoders hear of new rates.
  EXPECT_EQ(0, wrapper->SetRateAllocation(Allocation(300000), 15));
  EXPECT_EQ((std::vector<uint32_t>{456000, 300000}), external_.rate_sums);
  EXPECT_EQ((std::vector<uint32_t>{456000, 300000}), internal_->made->rate_sums);
}

TEST_F(EncoderFallbackTest, RatesGivenBeforeInitEncodeAreForgotten) {
  auto wrapper = Wrap();
  wrapper->SetRateAllocation(Allocation(456000), 24);
  wrapper->SetChannelParameters(10, 50);
  StartFallingBack(wrapper.get());
  EXPECT_TRUE(internal_->made->rate_sums.empty());
  EXPECT_EQ(0, internal_->made->channel_parameter_calls);
}

TEST_F(EncoderFallbackTest, NativeFrameTheInternalEncoderCannotTakeIsDropped) {
  kiv_test::CapturingLogSink log;
  auto wrapper = Wrap();
  external_.init_result = 0;
  ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
  external_.encode_result = kVideoCodecFallbackSoftware;
  webrtc::VideoFrame native(webrtc::NativeFrameBufferForTest::Create(), 0, 0,
                            webrtc::kVideoRotation_0);
  EXPECT_EQ(-1, wrapper->Encode(native, nullptr, nullptr));
  EXPECT_EQ(1, log.CountExact("Fallback encoder doesn't support native frames, dropping one frame."));
  EXPECT_EQ(0, internal_->counts.calls);
  // The next frame is coded.
  EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  EXPECT_EQ(1, internal_->counts.calls);
}

TEST_F(EncoderFallbackTest, InitEncodeFallsBackOnlyWithACodecName) {
  struct Case {
    const char* name;
    int32_t external_result;
    int32_t internal_result;
    int32_t expected;
    bool falling_back;
  } const kCases[] = {{"", -1, 0, -1, false},
                      {"", kVideoCodecFallbackSoftware, 0, kVideoCodecFallbackSoftware, false},
                      {"H264", -1, 0, 0, true},
                      {"H264", kVideoCodecFallbackSoftware, 0, 0, true},
                      {"H264", 0, 0, 0, false},
                      // The internal encoder does not initialise either.
                      {"H264", -1, -1, -1, false},
                      // The system has no VP8 encoder: the external answer stays.
                      {"VP8", -1, 0, -1, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.external_result));
    kiv_test::CapturingLogSink log;
    auto wrapper = Wrap(c.name);
    internal_->init_result = c.internal_result;
    external_.init_result = c.external_result;
    EXPECT_EQ(c.expected, wrapper->InitEncode(&settings_, 1, 1200));
    EXPECT_EQ(c.falling_back, wrapper->falling_back());
    // A handover says so in one line.
    EXPECT_EQ(c.falling_back ? 1 : 0, log.Count("takes over"));
    EXPECT_EQ(c.falling_back ? 1 : 0,
              log.CountExact("External encoder failed to initialise (" +
                             std::to_string(c.external_result) +
                             "); the system's encoder takes over."));
  }
}

TEST_F(EncoderFallbackTest, EncodeFallbackToACodecWeLackIsRefused) {
  kiv_test::CapturingLogSink log;
  auto wrapper = Wrap("VP8");
  ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
  external_.encode_result = kVideoCodecFallbackSoftware;
  EXPECT_EQ(kVideoCodecFallbackSoftware, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  EXPECT_FALSE(wrapper->falling_back());
  EXPECT_EQ(1, log.CountExact("Encoder requesting fallback to codec not supported in software."));
  EXPECT_EQ(0, counts_.releases);
}

TEST_F(EncoderFallbackTest, InternalEncoderThatDoesNotInitialiseIsReleasedAndDeleted) {
  kiv_test::CapturingLogSink log;
  auto wrapper = Wrap();
  internal_->init_result = -1;
  external_.init_result = 0;
  ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
  external_.encode_result = kVideoCodecFallbackSoftware;
  EXPECT_EQ(kVideoCodecFallbackSoftware, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  EXPECT_EQ(1, log.CountExact("Failed to initialize software-encoder fallback."));
  EXPECT_EQ(1, internal_->counts.releases);
  EXPECT_EQ(1, internal_->counts.deletions);
  EXPECT_EQ(0, counts_.releases);
}

// Neither is passed on to the wrapped encoder, which would take them.
TEST_F(EncoderFallbackTest, SetRatesAndPeriodicKeyFramesAreNotSupported) {
  auto wrapper = Wrap();
  EXPECT_EQ(-1, wrapper->SetRates(300, 30));
  EXPECT_EQ(-1, wrapper->SetPeriodicKeyFrames(true));
  EXPECT_TRUE(external_.periodic_key_frames.empty());
}

// The external encoder outlives the wrapper (its factory destroys it
// after): once the wrapper is gone it holds no callback of the wrapper's,
// so an image it hands on late reaches no freed memory (run under ASan).
TEST_F(EncoderFallbackTest, ExternalEncoderKeepsNoCallbackOfTheWrappersAfterIt) {
  auto wrapper = Wrap();
  wrapper->RegisterEncodeCompleteCallback(&callback_);
  ASSERT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
  ASSERT_NE(nullptr, external_.callback);
  wrapper.reset();
  if (external_.callback) external_.callback->Encoded(AccessUnit(1000, 1000), nullptr, nullptr);
  EXPECT_EQ(nullptr, external_.callback);
  EXPECT_EQ(0, callback_.images);
}

// Without a stand-in of our own the system's H.264 encoder is asked; a
// codec it lacks leaves the external answer (the production default).
TEST(EncoderFallbackDefaultsTest, SystemCodecsStandIn) {
  kiv_test::CapturingLogSink log;
  webrtc::FakeCodecCounts counts;
  webrtc::FakeVideoEncoder external(&counts);
  external.init_result = -1;
  VideoEncoderSoftwareFallbackWrapper wrapper(VideoCodec(100, "VP8"), &external);
  webrtc::VideoCodecSettings settings;
  EXPECT_EQ(-1, wrapper.InitEncode(&settings, 1, 1200));
  EXPECT_EQ(1, log.CountExact("Encoder requesting fallback to codec not supported in software."));
}

// The stream builds its encoder on one thread and drives it on its encoder
// thread; the wrapper keeps no lock of its own and needs none (run under
// TSan).
TEST_F(EncoderFallbackTest, UsedFromTheStreamsEncoderThread) {
  auto wrapper = Wrap();
  external_.init_result = kVideoCodecFallbackSoftware;
  std::thread encoder_thread([&] {
    wrapper->RegisterEncodeCompleteCallback(&callback_);
    EXPECT_EQ(0, wrapper->InitEncode(&settings_, 1, 1200));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
    wrapper->SetRateAllocation(Allocation(200000), 30);
    wrapper->Release();
  });
  encoder_thread.join();
  EXPECT_EQ(3, internal_->counts.calls);
  EXPECT_TRUE(wrapper->falling_back());
}

}  // namespace
}  // namespace cricket
