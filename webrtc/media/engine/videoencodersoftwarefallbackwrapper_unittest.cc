#include "webrtc/media/engine/videoencodersoftwarefallbackwrapper.h"

#include <memory>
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

class NoImages : public webrtc::EncodeCompleteCallback {
 public:
  Result Encoded(const webrtc::EncodedVideoImage&, const webrtc::CodecSpecificFrameInfo*,
                 const webrtc::RTPFragmentationHeader*) override {
    return Result();
  }
};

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
  webrtc::FakeVideoEncoder external_{&counts_};
  ScriptedInternalEncoderFactory* internal_ = nullptr;
  NoImages callback_;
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
  EXPECT_EQ(&callback_, external_.callback);
  EXPECT_STREQ("fake", wrapper->ImplementationName());
  EXPECT_EQ(0, wrapper->Encode(BlackFrame(), nullptr, nullptr));
  EXPECT_EQ(1, counts_.calls);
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
    auto wrapper = Wrap(c.name);
    internal_->init_result = c.internal_result;
    external_.init_result = c.external_result;
    EXPECT_EQ(c.expected, wrapper->InitEncode(&settings_, 1, 1200)) << c.name << c.external_result;
    EXPECT_EQ(c.falling_back, wrapper->falling_back()) << c.name << c.external_result;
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

TEST_F(EncoderFallbackTest, SetRatesIsNotSupported) {
  auto wrapper = Wrap();
  EXPECT_EQ(-1, wrapper->SetRates(300, 30));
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
