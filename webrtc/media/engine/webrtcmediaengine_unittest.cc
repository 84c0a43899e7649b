#include "webrtc/media/engine/webrtcmediaengine.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/call/fakecall.h"
#include "webrtc/media/engine/rtp_parameters_equality.h"

namespace cricket {
namespace {

using webrtc::RtpExtension;

bool Supported(const std::string& uri) { return uri != "urn:unsupported"; }

std::vector<std::string> Uris(const std::vector<RtpExtension>& extensions) {
  std::vector<std::string> uris;
  for (const RtpExtension& e : extensions) uris.push_back(e.uri + (e.encrypt ? "+e" : ""));
  return uris;
}

TEST(WebRtcMediaEngineTest, ValidatesExtensionIds) {
  struct Case {
    std::vector<int> ids;
    bool valid;
    const char* line;
  } cases[] = {
      {{1, 14}, true, nullptr},
      {{15}, false, "Bad RTP extension ID: "},
      {{0}, false, "Bad RTP extension ID: "},
      {{3, 5, 3}, false, "Duplicate RTP extension ID: "},
  };
  for (const Case& c : cases) {
    std::vector<RtpExtension> extensions;
    for (int id : c.ids) extensions.emplace_back("urn:x:" + std::to_string(id), id);
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.valid, ValidateRtpExtensions(extensions)) << c.ids.size();
    if (c.line) EXPECT_EQ(1, log.Count(c.line));
  }
}

TEST(WebRtcMediaEngineTest, SendSideKeepsOneBandwidthEstimatorReceiveSideAllSorted) {
  const std::vector<RtpExtension> all = {
      {RtpExtension::kTimestampOffsetUri, 2},
      {RtpExtension::kAbsSendTimeUri, 3},
      {RtpExtension::kTransportSequenceNumberUri, 5},
  };
  EXPECT_EQ(std::vector<std::string>{RtpExtension::kTransportSequenceNumberUri},
            Uris(FilterRtpExtensions(all, Supported, true)));
  const std::vector<RtpExtension> two = {all[0], all[1]};
  EXPECT_EQ(std::vector<std::string>{RtpExtension::kAbsSendTimeUri},
            Uris(FilterRtpExtensions(two, Supported, true)));

  std::vector<std::string> sorted = {RtpExtension::kTimestampOffsetUri,
                                     RtpExtension::kAbsSendTimeUri,
                                     RtpExtension::kTransportSequenceNumberUri};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, Uris(FilterRtpExtensions(all, Supported, false)));

  // Encrypted first; an unsupported one is logged and dropped either way;
  // a repeat is dropped only on the send side.
  const std::vector<RtpExtension> mixed = {
      {"urn:b", 1}, {"urn:a", 2, true}, {"urn:b", 3, true}, {"urn:unsupported", 4}, {"urn:b", 6}};
  for (bool filter : {false, true}) {
    kiv_test::CapturingLogSink log;
    std::vector<std::string> expected = {"urn:a+e", "urn:b+e", "urn:b"};
    if (!filter) expected.push_back("urn:b");
    EXPECT_EQ(expected, Uris(FilterRtpExtensions(mixed, Supported, filter)));
    EXPECT_EQ(1, log.Count("Unsupported RTP extension: "));
  }
}

TEST(WebRtcMediaEngineTest, BitrateConfigFromCodecParameters) {
  VideoCodec codec(100, "VP8");
  webrtc::Call::Config::BitrateConfig config = GetBitrateConfigForCodec(codec);
  EXPECT_EQ(0, config.min_bitrate_bps);
  EXPECT_EQ(-1, config.start_bitrate_bps);
  EXPECT_EQ(-1, config.max_bitrate_bps);
  codec.SetParam("x-google-min-bitrate", 300);
  codec.SetParam("x-google-start-bitrate", 500);
  codec.SetParam("x-google-max-bitrate", 0);
  config = GetBitrateConfigForCodec(codec);
  EXPECT_EQ(300000, config.min_bitrate_bps);
  EXPECT_EQ(500000, config.start_bitrate_bps);
  EXPECT_EQ(-1, config.max_bitrate_bps);
}

TEST(WebRtcMediaEngineTest, RtpParametersEquality) {
  webrtc::RtpParameters a;
  a.encodings.emplace_back();
  a.codecs.emplace_back();
  a.codecs[0].parameters = {{"minptime", "10"}, {"useinbandfec", "1"}};
  webrtc::RtpParameters b = a;
  b.transaction_id = "other";
  EXPECT_TRUE(a == b);
  b.encodings[0].scale_resolution_down_by = 2.0;
  EXPECT_FALSE(a == b);
  b = a;
  b.codecs[0].clock_rate = 48000;
  EXPECT_FALSE(a == b);
  b = a;
  b.mid = "audio";
  EXPECT_FALSE(a == b);
}

TEST(WebRtcMediaEngineTest, VideoChannelsComeFromTheVideoEngine) {
  std::unique_ptr<WebRtcMediaEngine> engine =
      CreateWebRtcMediaEngine(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(engine);
  kiv_test::CapturingLogSink log;
  webrtc::FakeCall call((webrtc::Call::Config()));
  EXPECT_NE(nullptr, engine->CreateVideoChannel(&call, MediaConfig(), VideoOptions()));
  // The codec and extension lists are the video engine's.
  EXPECT_EQ(engine->video().codecs(), engine->video_codecs());
  EXPECT_EQ(engine->video().GetCapabilities().header_extensions,
            engine->GetVideoCapabilities().header_extensions);
  // A voice engine that cannot initialise (here: no codec factories) says so
  // and refuses voice channels; the media engine still starts.
  EXPECT_TRUE(engine->Init());
  EXPECT_TRUE(log.Contains("voice channels are refused"));
  EXPECT_FALSE(engine->voice().initialized());
  EXPECT_EQ(nullptr, engine->CreateChannel(nullptr, MediaConfig(), AudioOptions()));
  EXPECT_TRUE(log.Contains("WebRtcVoiceEngine::CreateChannel, the voice engine is not initialised"));
}

}  // namespace
}  // namespace cricket
