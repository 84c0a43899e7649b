/*
 * Checks the codec negotiation functions from the bottom up: mapping companions onto media codecs,
 * validating formats, choosing a send codec, and then the change records for sending and
 * receiving. Most inputs are variations of one small remote list, and refusals are checked through
 * their log lines as well as their results. The change-record tests use fixtures that hold an
 * applied state and the last record. The functions under test only compute a record, so a test
 * copies it into the applied state by hand before asking what a second call changes.
 */
#include "webrtc/media/engine/video_codec_negotiation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/media/engine/webrtcvideoengine.h"

namespace cricket {
namespace {

// The apt is passed as text so that tests can also give malformed values.
VideoCodec Rtx(int id, const std::string& apt) {
  VideoCodec rtx(id, "rtx");
  rtx.SetParam("apt", apt);
  return rtx;
}

// The engine's own list as a remote would answer it.
std::vector<VideoCodec> FullList() {
  // 97 is the rtx of 96 and 99 the rtx of red 98; the tests below rely on these numbers.
  return {VideoCodec(96, "H264"), Rtx(97, "96"),         VideoCodec(98, "red"),
          Rtx(99, "98"),          VideoCodec(100, "ulpfec"), VideoCodec(101, "rsfec")};
}

// The tests count on this list holding H264 in constrained baseline, but neither VP8 nor H264 with
// profile 640c1f.
std::vector<VideoCodec> EngineCodecs() { return GetSupportedVideoCodecs(nullptr); }

TEST(MapCodecsTest, MapsCompanionsOntoTheMediaCodec) {
  const std::vector<MappedVideoCodec> mapped = MapCodecs(FullList());
  ASSERT_EQ(1u, mapped.size());
  EXPECT_EQ(96, mapped[0].codec.id);
  // The order is ulpfec, red, red's rtx.
  EXPECT_EQ((webrtc::UlpfecConfig{100, 98, 99}), mapped[0].ulpfec);
  // rsfec 101 is paired with 99, the rtx of red, and not with 97, the rtx of the media codec.
  EXPECT_EQ((webrtc::RsfecConfig{101, 99}), mapped[0].rsfec);
  EXPECT_EQ(-1, mapped[0].flexfec_payload_type);
  EXPECT_EQ(97, mapped[0].rtx_payload_type);
  // The text shows the media codec alone, without its companions.
  EXPECT_EQ("{VideoCodec[96:H264]}", MappedCodecsToString(mapped));
}

TEST(MapCodecsTest, RtxOfRedIsNeverAMediaCodecsRtx) {
  // The media codec has no rtx of its own; red's rtx stays red's.
  const std::vector<MappedVideoCodec> mapped =
      MapCodecs({VideoCodec(96, "H264"), VideoCodec(98, "red"), Rtx(99, "98")});
  ASSERT_EQ(1u, mapped.size());
  EXPECT_EQ(-1, mapped[0].rtx_payload_type);
  EXPECT_EQ(99, mapped[0].ulpfec.red_rtx_payload_type);
}

// One bad entry empties the whole result: the valid H264 at 96 is not kept either.
TEST(MapCodecsTest, RefusedListsMapToNothing) {
  struct Case {
    const char* what;
    std::vector<VideoCodec> codecs;
    const char* line;
  };
  // The apt cases fail at two stages. A missing, malformed or out-of-range value is refused as
  // invalid; 4294967392 is among these because it is 2^32 + 96 and must not wrap to the listed 96.
  // A well-formed value is then looked up: 100 is listed but is ulpfec, while 95 is not listed at
  // all.
  const Case kCases[] = {
      {"payload type twice", {VideoCodec(96, "H264"), VideoCodec(96, "VP8")},
       "Payload type already registered: VideoCodec[96:VP8]"},
      {"rtx without apt", {VideoCodec(96, "H264"), VideoCodec(97, "rtx")},
       "RTX codec with invalid or no associated payload type: VideoCodec[97:rtx]"},
      {"apt 128", {VideoCodec(96, "H264"), Rtx(97, "128")},
       "RTX codec with invalid or no associated payload type: VideoCodec[97:rtx]"},
      {"apt not a number", {VideoCodec(96, "H264"), Rtx(97, "x96")},
       "RTX codec with invalid or no associated payload type: VideoCodec[97:rtx]"},
      {"apt beyond 32 bits", {VideoCodec(96, "H264"), Rtx(97, "4294967392")},
       "RTX codec with invalid or no associated payload type: VideoCodec[97:rtx]"},
      {"apt negative", {VideoCodec(96, "H264"), Rtx(97, "-1")},
       "RTX codec with invalid or no associated payload type: VideoCodec[97:rtx]"},
      {"apt at ulpfec", {VideoCodec(96, "H264"), VideoCodec(100, "ulpfec"), Rtx(97, "100")},
       "RTX not mapped to regular video codec or RED codec."},
      {"apt not listed", {VideoCodec(96, "H264"), Rtx(97, "95")},
       "RTX mapped to payload not in codec list."},
  };
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    EXPECT_TRUE(MapCodecs(c.codecs).empty()) << c.what;
    EXPECT_EQ(1, log.CountExact(c.line)) << c.what;
  }
  // These payload types are consistent, but with no media codec there is nothing to attach them
  // to, so the result is empty as well.
  EXPECT_TRUE(MapCodecs({VideoCodec(98, "red"), VideoCodec(100, "ulpfec")}).empty());
}

TEST(ValidateCodecFormatsTest, NeedsAMediaCodec) {
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(ValidateCodecFormats(FullList()));
  // An rtx does not count as a media codec, even when its apt is valid.
  EXPECT_FALSE(ValidateCodecFormats({VideoCodec(98, "red"), Rtx(99, "98")}));
  EXPECT_EQ(1, log.CountExact("Setting codecs without a video codec is invalid: "
                              "{VideoCodec[98:red], VideoCodec[99:rtx]}"));
  // 128 does not fit the 7-bit RTP payload type, so the format is invalid although the list has a
  // media codec.
  EXPECT_FALSE(ValidateCodecFormats({VideoCodec(128, "H264")}));
}

// VP8 at 96 and the high profile at 100 come first but are not supported, so the choice falls on
// 102. The name H264 alone is not enough for a match; the profile has to agree.
TEST(SelectSendVideoCodecTest, FirstCodecWeSupportAsTheRemoteGaveIt) {
  VideoCodec high(100, "H264");
  high.SetParam("profile-level-id", "640c1f");
  VideoCodec baseline(102, "H264");
  baseline.SetParam("profile-level-id", "42e01f");
  // Makes the remote's entry recognizable: the comparison of whole codecs below then shows that
  // its parameters are the ones returned.
  baseline.AddFeedbackParam(FeedbackParam("nack", ""));
  std::optional<MappedVideoCodec> selected = SelectSendVideoCodec(
      MapCodecs({VideoCodec(96, "VP8"), high, baseline, Rtx(103, "102")}), EngineCodecs());
  ASSERT_TRUE(selected);
  EXPECT_EQ(baseline, selected->codec);
  EXPECT_EQ(103, selected->rtx_payload_type);
  EXPECT_FALSE(SelectSendVideoCodec(MapCodecs({VideoCodec(96, "VP8")}), EngineCodecs()));
}

// The applied state starts empty and carries over between calls within a test, so a test can build
// up a sequence of negotiations.
class ChangedSendParametersTest : public ::testing::Test {
 protected:
  bool Changes(const VideoSendParameters& params) {
    // An unset member means unchanged, so a value left from an earlier call would look like a new
    // change.
    changed_ = ChangedSendParameters();
    return GetChangedSendParameters(params, applied_, EngineCodecs(), &changed_);
  }

  VideoSendParameters Params() {
    VideoSendParameters params;
    params.codecs = FullList();
    return params;
  }

  AppliedVideoSendParameters applied_;
  ChangedSendParameters changed_;
};

TEST_F(ChangedSendParametersTest, FirstParametersChangeCodecAndExtensions) {
  VideoSendParameters params = Params();
  // Of these three, the unknown URI is dropped as unsupported, and absolute send time gives way to
  // the transport sequence number.
  params.extensions = {{webrtc::RtpExtension::kAbsSendTimeUri, 3},
                       {webrtc::RtpExtension::kTransportSequenceNumberUri, 5},
                       {"urn:unknown", 7}};
  ASSERT_TRUE(Changes(params));
  ASSERT_TRUE(changed_.codec);
  EXPECT_EQ(96, changed_.codec->codec.id);
  // The send side keeps one bandwidth-estimation extension.
  EXPECT_EQ((std::vector<webrtc::RtpExtension>{
                {webrtc::RtpExtension::kTransportSequenceNumberUri, 5}}),
            changed_.rtp_header_extensions);
  EXPECT_FALSE(changed_.max_bandwidth_bps);
  EXPECT_FALSE(changed_.conference_mode);
  EXPECT_FALSE(changed_.rtcp_mode);

  // Applied, the same parameters change nothing.
  applied_.send_codec = changed_.codec;
  applied_.send_rtp_extensions = changed_.rtp_header_extensions;
  applied_.send_params = params;
  ASSERT_TRUE(Changes(params));
  EXPECT_FALSE(changed_.codec);
  EXPECT_FALSE(changed_.rtp_header_extensions);
}

TEST_F(ChangedSendParametersTest, BandwidthConferenceAndRtcpMode) {
  struct Case {
    int max_bandwidth_bps;
    std::optional<int> changed;
  } const kCases[] = {{-2, std::nullopt}, {-1, std::nullopt}, {0, -1}, {500000, 500000}};
  for (const Case& c : kCases) {
    VideoSendParameters params = Params();
    params.max_bandwidth_bps = c.max_bandwidth_bps;
    ASSERT_TRUE(Changes(params));
    EXPECT_EQ(c.changed, changed_.max_bandwidth_bps) << c.max_bandwidth_bps;
  }
  VideoSendParameters params = Params();
  params.conference_mode = true;
  params.rtcp.reduced_size = true;
  ASSERT_TRUE(Changes(params));
  EXPECT_EQ(true, changed_.conference_mode);
  EXPECT_EQ(webrtc::RtcpMode::kReducedSize, changed_.rtcp_mode);
  // With these applied, turning reduced size off is a change back to compound, while conference
  // mode, still true, stays unset.
  applied_.send_params = params;
  params.rtcp.reduced_size = false;
  ASSERT_TRUE(Changes(params));
  EXPECT_EQ(webrtc::RtcpMode::kCompound, changed_.rtcp_mode);
  EXPECT_FALSE(changed_.conference_mode);
}

// Without the trial the parameters are still accepted; just the flexfec payload type is taken out,
// with a line saying so.
TEST_F(ChangedSendParametersTest, FlexfecIsSentOnlyUnderItsTrial) {
  VideoSendParameters params = Params();
  params.codecs.push_back(VideoCodec(102, "flexfec-03"));
  {
    kiv_test::CapturingLogSink log;
    ASSERT_TRUE(Changes(params));
    EXPECT_EQ(-1, changed_.codec->flexfec_payload_type);
    EXPECT_EQ(1, log.CountExact("Remote supports flexfec-03, but we will not send since "
                                "WebRTC-FlexFEC-03 field trial is not enabled."));
  }
  // The trial lasts until the end of the test, so the check without it has to come first.
  kiv_test::ScopedFieldTrials trials("WebRTC-FlexFEC-03/Enabled/");
  ASSERT_TRUE(Changes(params));
  EXPECT_EQ(102, changed_.codec->flexfec_payload_type);
}

// Three separate grounds for refusal: no codec in common with the engine, an extension id that is
// not valid, and a list with no media codec.
TEST_F(ChangedSendParametersTest, RefusedParameters) {
  kiv_test::CapturingLogSink log;
  VideoSendParameters vp8_only;
  vp8_only.codecs = {VideoCodec(96, "VP8")};
  EXPECT_FALSE(Changes(vp8_only));
  EXPECT_EQ(1, log.CountExact("No video codecs supported."));
  VideoSendParameters bad_extension = Params();
  // One-byte RTP header extensions use ids 1 to 14; 15 is reserved.
  bad_extension.extensions = {{webrtc::RtpExtension::kAbsSendTimeUri, 15}};
  EXPECT_FALSE(Changes(bad_extension));
  VideoSendParameters fec_only;
  fec_only.codecs = {VideoCodec(100, "ulpfec")};
  EXPECT_FALSE(Changes(fec_only));
}

// Like the send fixture, keeps the applied state between calls and starts each record empty.
class ChangedRecvParametersTest : public ::testing::Test {
 protected:
  bool Changes(const std::vector<VideoCodec>& codecs) {
    VideoRecvParameters params;
    params.codecs = codecs;
    changed_ = ChangedRecvParameters();
    return GetChangedRecvParameters(params, applied_, EngineCodecs(), &changed_);
  }

  AppliedVideoRecvParameters applied_;
  ChangedRecvParameters changed_;
};

// The steps build on each other: the list is applied once and then reordered, given flexfec and
// given an rtx, always compared with that first applied state.
TEST_F(ChangedRecvParametersTest, OrderAndFlexfecAloneKeepTheReceiveCodecs) {
  std::vector<VideoCodec> codecs = FullList();
  codecs.push_back(VideoCodec(104, "H264"));  // no profile: constrained baseline
  ASSERT_TRUE(Changes(codecs));
  ASSERT_TRUE(changed_.codec_settings);
  ASSERT_EQ(2u, changed_.codec_settings->size());
  EXPECT_EQ(104, (*changed_.codec_settings)[1].codec.id);
  // Accepts an unset member as well as an explicit -1, since both mean no flexfec.
  EXPECT_EQ(-1, changed_.flexfec_payload_type.value_or(-1));
  // Just the codecs are applied. The applied flexfec payload type stays -1, which is why 110 shows
  // up as a change later.
  applied_.recv_codecs = *changed_.codec_settings;

  // Reversing also puts each rtx ahead of the codec its apt names, so the mapping must not depend
  // on the codec coming first.
  std::reverse(codecs.begin(), codecs.end());
  ASSERT_TRUE(Changes(codecs));
  EXPECT_FALSE(changed_.codec_settings);

  codecs.push_back(VideoCodec(110, "flexfec-03"));
  ASSERT_TRUE(Changes(codecs));
  EXPECT_FALSE(changed_.codec_settings);
  EXPECT_EQ(110, changed_.flexfec_payload_type);

  // A new rtx is a change.
  codecs.push_back(Rtx(111, "104"));
  ASSERT_TRUE(Changes(codecs));
  EXPECT_TRUE(changed_.codec_settings);
}

// Unlike sending, where unsupported codecs are passed over, one unsupported codec refuses the
// receive parameters. The repeated payload type passes validation but maps to an empty list, hence
// the line about having no video codecs.
TEST_F(ChangedRecvParametersTest, RefusedParameters) {
  struct Case {
    std::vector<VideoCodec> codecs;
    const char* line;
  };
  const Case kCases[] = {
      {{VideoCodec(96, "VP8")},
       "SetRecvParameters called with unsupported video codec: VideoCodec[96:VP8]"},
      {{VideoCodec(96, "H264"), VideoCodec(96, "H264")},
       "SetRecvParameters called without any video codecs."},
      {{VideoCodec(98, "red")}, "Setting codecs without a video codec is invalid: "}};
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    EXPECT_FALSE(Changes(c.codecs)) << c.line;
    // A substring match, because the last expected line is only the start of the message, which
    // goes on with the codec list.
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
  }
}

// Both bandwidth-estimation extensions survive here, while the send side would keep one of them.
TEST_F(ChangedRecvParametersTest, ExtensionsAreKeptUnfiltered) {
  VideoRecvParameters params;
  params.codecs = FullList();
  params.extensions = {{webrtc::RtpExtension::kTransportSequenceNumberUri, 5},
                       {webrtc::RtpExtension::kAbsSendTimeUri, 3}};
  ASSERT_TRUE(GetChangedRecvParameters(params, applied_, EngineCodecs(), &changed_));
  ASSERT_TRUE(changed_.rtp_header_extensions);
  EXPECT_EQ(2u, changed_.rtp_header_extensions->size());
  applied_.recv_rtp_extensions = *changed_.rtp_header_extensions;
  // This test calls the function directly and not through the fixture's helper, so it clears the
  // record itself.
  changed_ = ChangedRecvParameters();
  ASSERT_TRUE(GetChangedRecvParameters(params, applied_, EngineCodecs(), &changed_));
  EXPECT_FALSE(changed_.rtp_header_extensions);
}

}  // namespace
}  // namespace cricket
