#include "webrtc/media/engine/video_codec_list.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/media/engine/internalencoderfactory.h"

namespace cricket {
namespace {

std::vector<FeedbackParam> DefaultFeedback() {
  return {{"ccm", "fir"},    {"nack", ""},      {"nack", "pli"},
          {"nack", "rpsi"},  {"goog-remb", ""}, {"transport-cc", ""}};
}

std::string Apt(const VideoCodec& codec) {
  std::string apt;
  codec.GetParam("apt", &apt);
  return apt;
}

// "<id> <name>[ apt <n>]" of each codec, to compare whole lists at once.
std::vector<std::string> Summary(const std::vector<VideoCodec>& codecs) {
  std::vector<std::string> summary;
  for (const VideoCodec& codec : codecs) {
    std::string line = std::to_string(codec.id) + " " + codec.name;
    if (!Apt(codec).empty()) line += " apt " + Apt(codec);
    summary.push_back(line);
  }
  return summary;
}

std::vector<VideoCodec> InternalList(bool h264_supported) {
  std::vector<VideoCodec> unified;
  AppendVideoCodecs(InternalEncoderFactory(h264_supported).supported_codecs(), &unified);
  return unified;
}

TEST(VideoCodecListTest, InternalCodecsWithH264) {
  const std::vector<VideoCodec> codecs = InternalList(true);
  EXPECT_EQ((std::vector<std::string>{"96 H264", "97 rtx apt 96", "98 red", "99 rtx apt 98",
                                      "100 ulpfec", "101 rsfec"}),
            Summary(codecs));
  const VideoCodec& h264 = codecs[0];
  std::string value;
  EXPECT_TRUE(h264.GetParam("profile-level-id", &value));
  EXPECT_EQ("42e01f", value);
  EXPECT_TRUE(h264.GetParam("level-asymmetry-allowed", &value));
  EXPECT_EQ("1", value);
  EXPECT_EQ(DefaultFeedback(), h264.feedback_params.params());
  for (size_t i = 1; i < codecs.size(); ++i)
    EXPECT_TRUE(codecs[i].feedback_params.params().empty()) << codecs[i].name;
  for (const VideoCodec& codec : codecs) EXPECT_EQ(90000, codec.clockrate);
}

TEST(VideoCodecListTest, InternalCodecsWithoutH264) {
  EXPECT_EQ((std::vector<std::string>{"96 red", "97 rtx apt 96", "98 ulpfec", "99 rsfec"}),
            Summary(InternalList(false)));
}

TEST(VideoCodecListTest, FlexfecOnlyWhenItsTrialIsEnabled) {
  struct Case {
    const char* trials;
    bool flexfec;
  } const kCases[] = {{"WebRTC-FlexFEC-03-Advertised/Enabled/", true},
                      {"WebRTC-FlexFEC-03-Advertised/Enabled_2/", true},
                      {"WebRTC-FlexFEC-03-Advertised/Disabled/", false},
                      {"", false}};
  for (const Case& c : kCases) {
    kiv_test::ScopedFieldTrials trials(c.trials);
    const std::vector<VideoCodec> codecs = InternalList(true);
    ASSERT_EQ(c.flexfec ? 7u : 6u, codecs.size()) << c.trials;
    if (!c.flexfec) continue;
    const VideoCodec& flexfec = codecs.back();
    EXPECT_EQ(102, flexfec.id);
    EXPECT_EQ("flexfec-03", flexfec.name);
    std::string window;
    EXPECT_TRUE(flexfec.GetParam("repair-window", &window));
    EXPECT_EQ("10000000", window);
    EXPECT_EQ((std::vector<FeedbackParam>{{"transport-cc", ""}, {"goog-remb", ""}}),
              flexfec.feedback_params.params());
  }
}

TEST(VideoCodecListTest, TakesTheLowestFreePayloadType) {
  std::vector<VideoCodec> unified = {VideoCodec(96, "VP8"), CreateRtxCodec(97, 96)};
  AppendVideoCodecs({VideoCodec(0, "H264"), VideoCodec(0, "ulpfec")}, &unified);
  EXPECT_EQ((std::vector<std::string>{"96 VP8", "97 rtx apt 96", "98 H264", "99 rtx apt 98",
                                      "100 ulpfec"}),
            Summary(unified));
}

TEST(VideoCodecListTest, MatchingCodecAddsNothingNotEvenRtx) {
  std::vector<VideoCodec> unified = InternalList(true);
  const std::vector<VideoCodec> before = unified;
  VideoCodec same_profile(0, "h264");
  same_profile.SetParam("profile-level-id", "42e01f");
  AppendVideoCodecs({same_profile, VideoCodec(0, "red")}, &unified);
  EXPECT_EQ(Summary(before), Summary(unified));

  VideoCodec high_profile(0, "H264");
  high_profile.SetParam("profile-level-id", "640c1f");
  AppendVideoCodecs({high_profile}, &unified);
  EXPECT_EQ((std::vector<std::string>{"102 H264", "103 rtx apt 102"}),
            Summary(std::vector<VideoCodec>(unified.begin() + 6, unified.end())));
}

TEST(VideoCodecListTest, RunningOutOfPayloadTypesDropsTheRest) {
  std::vector<VideoCodec> unified;
  for (int id = 96; id <= 126; ++id) unified.emplace_back(id, "VP9-" + std::to_string(id));
  AppendVideoCodecs({VideoCodec(0, "H264"), VideoCodec(0, "ulpfec")}, &unified);
  ASSERT_EQ(32u, unified.size());
  EXPECT_EQ("127 H264", Summary(unified).back());
}

TEST(VideoCodecListTest, CapitalRedGetsFeedbackAndRtx) {
  std::vector<VideoCodec> unified;
  AppendVideoCodecs({VideoCodec(0, "RED"), VideoCodec(0, "ULPFEC")}, &unified);
  EXPECT_EQ((std::vector<std::string>{"96 RED", "97 rtx apt 96", "98 ULPFEC"}), Summary(unified));
  EXPECT_EQ(DefaultFeedback(), unified[0].feedback_params.params());
  EXPECT_EQ(DefaultFeedback(), unified[2].feedback_params.params());
}

TEST(VideoCodecListTest, TextForm) {
  EXPECT_EQ("{}", CodecVectorToString({}));
  EXPECT_EQ("{VideoCodec[96:H264], VideoCodec[97:rtx]}",
            CodecVectorToString({VideoCodec(96, "H264"), CreateRtxCodec(97, 96)}));
}

}  // namespace
}  // namespace cricket
