#include "webrtc/media/base/codec.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/media/base/videocommon.h"

namespace cricket {
namespace {

TEST(CodecTest, MatchingRulesPerKind) {
  EXPECT_TRUE(VideoCodec(100, "VP8").Matches(VideoCodec(101, "vp8")));
  EXPECT_FALSE(VideoCodec(0, "VP8").Matches(VideoCodec(101, "vp8")));
  EXPECT_TRUE(DataCodec(8, "a").Matches(DataCodec(8, "b")));
  EXPECT_FALSE(AudioCodec(100, "VP8", 0, 0, 1)
                   .Matches(AudioCodec(101, "vp8", 0, 0, 1)));
  EXPECT_TRUE(AudioCodec(111, "opus", 48000, 0, 2)
                  .Matches(AudioCodec(111, "OPUS", 48000, 0, 2)));
}

TEST(CodecTest, AudioMatchIgnoresUnsetClockRateAndBitrate) {
  struct Case {
    AudioCodec other;
    bool matches;
  } cases[] = {
      {AudioCodec(111, "opus", 0, 0, 2), true},
      {AudioCodec(111, "opus", 16000, 0, 2), false},
      {AudioCodec(111, "opus", 48000, 64000, 2), true},
      {AudioCodec(111, "opus", 48000, 32000, 2), false},
      {AudioCodec(111, "opus", 48000, 0, 1), false},
  };
  const AudioCodec ours(111, "opus", 48000, 64000, 2);
  for (const Case& c : cases)
    EXPECT_EQ(c.matches, ours.Matches(c.other)) << c.other.ToString();
  EXPECT_TRUE(AudioCodec(0, "PCMU", 8000, 0, 0)
                  .Matches(AudioCodec(0, "PCMU", 8000, 0, 1)));
  EXPECT_TRUE(AudioCodec(0, "PCMU", 8000, -1, 1)
                  .Matches(AudioCodec(0, "PCMU", 8000, 64000, 1)));
}

TEST(CodecTest, IntegerParamsReadTheLeadingNumber) {
  VideoCodec codec(96, "VP8");
  codec.SetParam("a", "12abc");
  codec.SetParam("b", "abc");
  codec.SetParam("c", " -7");
  codec.SetParam("d", "4294967296");
  codec.SetParam("e", 42);
  int value = 0;
  EXPECT_TRUE(codec.GetParam("a", &value));
  EXPECT_EQ(12, value);
  EXPECT_FALSE(codec.GetParam("b", &value));
  EXPECT_TRUE(codec.GetParam("c", &value));
  EXPECT_EQ(-7, value);
  EXPECT_FALSE(codec.GetParam("d", &value));
  EXPECT_FALSE(codec.GetParam("missing", &value));
  std::string text;
  EXPECT_TRUE(codec.GetParam("e", &text));
  EXPECT_EQ("42", text);
}

TEST(CodecTest, FeedbackParamsStayUniqueAndIntersect) {
  VideoCodec codec(96, "VP8");
  codec.AddFeedbackParam(FeedbackParam("nack", ""));
  codec.AddFeedbackParam(FeedbackParam("NACK", ""));
  codec.AddFeedbackParam(FeedbackParam("", "pli"));
  codec.AddFeedbackParam(FeedbackParam("nack", "pli"));
  codec.AddFeedbackParam(FeedbackParam("goog-remb", ""));
  ASSERT_EQ(3u, codec.feedback_params.params().size());

  VideoCodec other(96, "VP8");
  other.AddFeedbackParam(FeedbackParam("GOOG-REMB", ""));
  other.AddFeedbackParam(FeedbackParam("nack", ""));
  codec.IntersectFeedbackParams(other);
  ASSERT_EQ(2u, codec.feedback_params.params().size());
  EXPECT_EQ("nack", codec.feedback_params.params()[0].id());
  EXPECT_EQ("goog-remb", codec.feedback_params.params()[1].id());
}

TEST(CodecTest, RolesAndTextForms) {
  struct Case {
    const char* name;
    VideoCodec::CodecType type;
  } cases[] = {{"RED", VideoCodec::CODEC_RED},
               {"ulpfec", VideoCodec::CODEC_ULPFEC},
               {"flexfec-03", VideoCodec::CODEC_FLEXFEC},
               {"rtx", VideoCodec::CODEC_RTX},
               {"rsfec", VideoCodec::CODEC_RSFEC},
               {"H264", VideoCodec::CODEC_VIDEO}};
  for (const Case& c : cases)
    EXPECT_EQ(c.type, VideoCodec(96, c.name).GetCodecType()) << c.name;
  EXPECT_EQ("AudioCodec[111:opus:48000:-1:2]",
            AudioCodec(111, "opus", 48000, -1, 2).ToString());
  EXPECT_EQ("VideoCodec[100:VP8]", VideoCodec(100, "VP8").ToString());
  EXPECT_EQ("DataCodec[108:google-sctp-data]",
            DataCodec(108, "google-sctp-data").ToString());
  EXPECT_EQ(90000, DataCodec().clockrate);
  EXPECT_EQ(90000, VideoCodec().clockrate);
  EXPECT_EQ(0, AudioCodec().clockrate);
}

TEST(CodecTest, FeedbackRolesRtxAndCodecParameters) {
  AudioCodec opus(111, "opus", 48000, 0, 2);
  EXPECT_FALSE(HasNack(opus));
  opus.AddFeedbackParam(FeedbackParam("NACK", ""));
  opus.AddFeedbackParam(FeedbackParam("transport-cc", ""));
  opus.AddFeedbackParam(FeedbackParam("goog-remb", "x"));
  EXPECT_TRUE(HasNack(opus));
  EXPECT_TRUE(HasTransportCc(opus));
  EXPECT_FALSE(HasRemb(opus));  // only with an empty parameter

  const webrtc::RtpCodecParameters audio = opus.ToCodecParameters();
  EXPECT_EQ(111, audio.payload_type);
  EXPECT_EQ("opus", audio.name);
  EXPECT_EQ(48000, audio.clock_rate);
  EXPECT_EQ(2, audio.num_channels);
  EXPECT_EQ(MEDIA_TYPE_AUDIO, audio.kind);
  EXPECT_EQ(MEDIA_TYPE_VIDEO, VideoCodec(100, "VP8").ToCodecParameters().kind);

  const VideoCodec rtx = CreateRtxCodec(97, 96);
  EXPECT_EQ(VideoCodec::CODEC_RTX, rtx.GetCodecType());
  int apt = 0;
  EXPECT_TRUE(rtx.GetParam("apt", &apt));
  EXPECT_EQ(96, apt);
  std::string mode;
  EXPECT_TRUE(VideoCodec(96, "H264").GetParam("packetization-mode", &mode));
  EXPECT_EQ("1", mode);
}

TEST(CodecTest, ValidateCodecFormatAndFindMatchingCodec) {
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(VideoCodec(127, "rsfec").ValidateCodecFormat());
  EXPECT_FALSE(VideoCodec(128, "rsfec").ValidateCodecFormat());
  EXPECT_TRUE(log.Contains("Codec with invalid payload type: VideoCodec[128:rsfec]"));
  VideoCodec vp8(100, "VP8");
  vp8.SetParam("x-google-min-bitrate", 300);
  vp8.SetParam("x-google-max-bitrate", 200);
  EXPECT_FALSE(vp8.ValidateCodecFormat());
  EXPECT_TRUE(log.Contains("Codec with max < min bitrate: "));

  VideoCodec baseline(96, "H264");
  baseline.SetParam("profile-level-id", "42e01f");
  VideoCodec main_profile(98, "H264");
  main_profile.SetParam("profile-level-id", "4d100b");
  const std::vector<VideoCodec> list = {VideoCodec(100, "VP8"), main_profile, baseline};
  std::optional<VideoCodec> found = FindMatchingCodec(list, VideoCodec(120, "h264"));
  ASSERT_TRUE(found);  // no profile-level-id: constrained baseline
  EXPECT_EQ(96, found->id);
  EXPECT_EQ(100, FindMatchingCodec(list, VideoCodec(1, "vp8"))->id);
  EXPECT_FALSE(FindMatchingCodec(list, VideoCodec(1, "VP9")));
}

TEST(CodecTest, FourCcAliasesAndFormatText) {
  EXPECT_EQ(MakeFourCC('Y', 'U', 'Y', '2'), CanonicalFourCC(MakeFourCC('y', 'u', 'v', 's')));
  EXPECT_EQ(MakeFourCC('I', '4', '2', '0'), CanonicalFourCC(MakeFourCC('I', 'Y', 'U', 'V')));
  EXPECT_EQ(MakeFourCC('B', 'G', 'R', 'A'), CanonicalFourCC(0x20000000));
  EXPECT_EQ(0x12345678u, CanonicalFourCC(0x12345678u));
  EXPECT_EQ("I420 640x480x30",
            VideoFormat(640, 480, 33333333, MakeFourCC('I', '4', '2', '0')).ToString());
  EXPECT_EQ("640x480x0", VideoFormat(640, 480, 0, MakeFourCC('I', '4', 1, '0')).ToString());
  EXPECT_EQ("1x1x0", VideoFormat(1, 1, 0, MakeFourCC('I', '4', '2', static_cast<char>(200)))
                         .ToString());
}

}  // namespace
}  // namespace cricket
