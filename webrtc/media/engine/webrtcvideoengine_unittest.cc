/*
 * Exercises the video engine's codec list, external encoder factories, header extensions and log
 * lines, along with the merging of video options, all against fakes. ScriptedEncoderFactory plays
 * the application's codec factory and counts what it makes and takes back, so a test can tell
 * whether an encoder returned to its maker. Names flattens a codec list into "id name" strings, so
 * one comparison covers order and payload types. Tests that check the log create the sink before
 * the engine, so that lines from its constructor are caught too.
 */
#include "webrtc/media/engine/webrtcvideoengine.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/call/fakecall.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"

namespace cricket {
namespace {

// An application codec factory: the codecs it is given, counting fake
// encoders it makes and takes back.
class ScriptedEncoderFactory : public WebRtcVideoEncoderFactory {
 public:
  explicit ScriptedEncoderFactory(std::vector<VideoCodec> codecs) : codecs_(std::move(codecs)) {}

  webrtc::VideoEncoder* CreateVideoEncoder(const VideoCodec& /*codec*/) override {
    ++created;
    return new webrtc::FakeVideoEncoder(&counts);
  }
  // Returns a reference to the member itself, which lets a test compare addresses to see that a
  // wrapper passes the list on without copying it.
  const std::vector<VideoCodec>& supported_codecs() const override { return codecs_; }
  // True for VP8 alone, so a true answer through a wrapper shows that the question reached this
  // factory.
  bool EncoderTypeHasInternalSource(webrtc::VideoCodecType type) const override {
    return type == webrtc::kVideoCodecVP8;
  }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override {
    ++destroyed;
    delete encoder;
  }

  // Encoders made here hold a pointer to this, so the factory must outlive them.
  webrtc::FakeCodecCounts counts;
  int created = 0;
  int destroyed = 0;

 private:
  std::vector<VideoCodec> codecs_;
};

std::vector<std::string> Names(const std::vector<VideoCodec>& codecs) {
  std::vector<std::string> names;
  for (const VideoCodec& codec : codecs) names.push_back(std::to_string(codec.id) + " " + codec.name);
  return names;
}

// The internal codecs are numbered from 96 in list order, and here H264 and red are each followed
// by an rtx entry while ulpfec and rsfec are not. The logged list shows id 0 for each codec, so it
// describes them before payload types are given out.
TEST(WebRtcVideoEngineTest, OffersTheInternalCodecsAndLogsThem) {
  kiv_test::CapturingLogSink log;
  WebRtcVideoEngine engine;
  engine.Init();
  EXPECT_TRUE(engine.initialized());
  EXPECT_EQ((std::vector<std::string>{"96 H264", "97 rtx", "98 red", "99 rtx", "100 ulpfec",
                                      "101 rsfec"}),
            Names(engine.codecs()));
  EXPECT_TRUE(log.Contains("Internally supported codecs: {VideoCodec[0:H264], VideoCodec[0:red], "
                           "VideoCodec[0:ulpfec], VideoCodec[0:rsfec]}"));
  EXPECT_FALSE(log.Contains("Codecs supported by the external encoder factory: "));
}

// Two external H264 entries go in but only one comes out, as 102 with its rtx at 103: an entry
// must differ from the internal H264 in its profile to be added. The log line still names both.
// Init is not called, so the list must not depend on it.
TEST(WebRtcVideoEngineTest, ExternalCodecsFollowWhenTheyDiffer) {
  VideoCodec same_profile(0, "H264");
  same_profile.SetParam("profile-level-id", "42e01f");
  VideoCodec high_profile(0, "H264");
  high_profile.SetParam("profile-level-id", "640c1f");
  ScriptedEncoderFactory external({same_profile, high_profile});
  kiv_test::CapturingLogSink log;
  WebRtcVideoEngine engine;
  engine.SetExternalEncoderFactory(&external);
  EXPECT_EQ(&external, engine.external_encoder_factory());
  EXPECT_EQ((std::vector<std::string>{"96 H264", "97 rtx", "98 red", "99 rtx", "100 ulpfec",
                                      "101 rsfec", "102 H264", "103 rtx"}),
            Names(engine.codecs()));
  EXPECT_TRUE(log.Contains("Codecs supported by the external encoder factory: "
                           "{VideoCodec[0:H264], VideoCodec[0:H264]}"));
}

// The lower-case "vp8" checks that the codec name is matched without regard to case.
TEST(WebRtcVideoEngineTest, OnlyAFactoryWithVp8IsWrapped) {
  ScriptedEncoderFactory vp8({VideoCodec(0, "vp8")});
  ScriptedEncoderFactory h264({VideoCodec(0, "H264")});
  WebRtcVideoEngine engine;

  engine.SetExternalEncoderFactory(&h264);
  EXPECT_EQ(&h264, engine.external_encoder_factory());

  engine.SetExternalEncoderFactory(&vp8);
  WebRtcVideoEncoderFactory* wrapper = engine.external_encoder_factory();
  ASSERT_NE(&vp8, wrapper);
  EXPECT_NE(nullptr, dynamic_cast<SimulcastEncoderFactoryWrapper*>(wrapper));
  // Compares addresses, not contents: the wrapper must hand out the application factory's own
  // list.
  EXPECT_EQ(&vp8.supported_codecs(), &wrapper->supported_codecs());
  EXPECT_TRUE(wrapper->EncoderTypeHasInternalSource(webrtc::kVideoCodecVP8));
  // Setting the same factory again keeps its wrapper.
  engine.SetExternalEncoderFactory(&vp8);
  EXPECT_EQ(wrapper, engine.external_encoder_factory());
  // The VP8 codec of the external factory gets payload types after ours.
  EXPECT_EQ("102 vp8", Names(engine.codecs())[6]);

  // The engine owns the wrapper, so the local pointer must not be used once another factory is
  // set.
  engine.SetExternalEncoderFactory(&h264);
  EXPECT_EQ(&h264, engine.external_encoder_factory());
  engine.SetExternalEncoderFactory(nullptr);
  EXPECT_EQ(nullptr, engine.external_encoder_factory());
}

TEST(SimulcastEncoderFactoryWrapperTest, EncodersGoBackToWhoMadeThem) {
  ScriptedEncoderFactory vp8({VideoCodec(0, "VP8")});
  SimulcastEncoderFactoryWrapper wrapper(&vp8);
  webrtc::VideoEncoder* made = wrapper.CreateVideoEncoder(VideoCodec(100, "VP8"));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(1, vp8.created);
  wrapper.DestroyVideoEncoder(made);
  EXPECT_EQ(1, vp8.destroyed);
  EXPECT_EQ(1, vp8.counts.deletions);

  // One the wrapper did not make is deleted directly.
  webrtc::FakeCodecCounts counts;
  wrapper.DestroyVideoEncoder(new webrtc::FakeVideoEncoder(&counts));
  EXPECT_EQ(1, counts.deletions);
  // Still 1 from the first encoder: the application's factory must not be handed an encoder it
  // never made.
  EXPECT_EQ(1, vp8.destroyed);
}

TEST(WebRtcVideoEngineTest, HeaderExtensionsInOfferOrder) {
  using webrtc::RtpExtension;
  // The order is part of the check and is not numeric: ids 13 and 14 come before 6.
  const std::vector<RtpExtension> kWithoutTrial = {
      {RtpExtension::kTimestampOffsetUri, 2},     {RtpExtension::kAbsSendTimeUri, 3},
      {RtpExtension::kVideoRotationUri, 4},       {RtpExtension::kTransportSequenceNumberUri, 5},
      {RtpExtension::kPictureIdUri, 13},          {RtpExtension::kMediaExtensionDataUri, 14},
      {RtpExtension::kPlayoutDelayUri, 6}};
  WebRtcVideoEngine engine;
  EXPECT_EQ(kWithoutTrial, engine.GetCapabilities().header_extensions);
  {
    // The inner scope ends this trial before the next one begins. The same engine serves each
    // case, so the trial has to be read on each GetCapabilities call and not kept from
    // construction.
    kiv_test::ScopedFieldTrials trials("WebRTC-VideoContentTypeExtension/Disabled/");
    EXPECT_EQ(kWithoutTrial, engine.GetCapabilities().header_extensions);
  }
  kiv_test::ScopedFieldTrials trials("WebRTC-VideoContentTypeExtension/Enabled/");
  std::vector<RtpExtension> with_trial = kWithoutTrial;
  with_trial.emplace_back(RtpExtension::kVideoContentTypeUri, 7);
  EXPECT_EQ(with_trial, engine.GetCapabilities().header_extensions);
}

TEST(WebRtcVideoEngineTest, LogsItsLifeAndMakesChannels) {
  kiv_test::CapturingLogSink log;
  {
    // The engine lives in an inner scope so that its destructor's line is logged while the sink
    // still listens.
    WebRtcVideoEngine engine;
    engine.Init();
    VideoOptions options;
    options.is_screencast = true;
    // The extra parentheses keep this from being parsed as a function declaration.
    webrtc::FakeCall call((webrtc::Call::Config()));
    EXPECT_NE(nullptr, engine.CreateChannel(&call, MediaConfig(), options));
  }
  EXPECT_EQ(1, log.CountExact("WebRtcVideoEngine::WebRtcVideoEngine()"));
  EXPECT_EQ(1, log.CountExact("WebRtcVideoEngine::Init"));
  EXPECT_EQ(1, log.CountExact("CreateChannel. Options: VideoOptions {is_screencast : true, }"));
  EXPECT_EQ(1, log.CountExact("WebRtcVideoEngine::~WebRtcVideoEngine"));
}

TEST(VideoOptionsTest, SetAllEqualityAndText) {
  VideoOptions options;
  EXPECT_EQ("VideoOptions {}", options.ToString());
  VideoOptions change;
  // False is a set value, not an unset one, so it is merged by SetAll and printed by ToString.
  change.video_noise_reduction = false;
  change.screencast_min_bitrate_kbps = 300;
  options.is_screencast = true;
  options.SetAll(change);
  EXPECT_EQ(
      "VideoOptions {noise reduction: false, screencast min bitrate kbps: 300, is_screencast : "
      "true, }",
      options.ToString());
  EXPECT_NE(change, options);
  change.is_screencast = true;
  EXPECT_EQ(change, options);
  // Unset members leave ours alone.
  options.SetAll(VideoOptions());
  EXPECT_EQ(change, options);
}

}  // namespace
}  // namespace cricket
