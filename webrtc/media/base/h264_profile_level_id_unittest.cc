#include "webrtc/media/base/h264_profile_level_id.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace H264 {
namespace {

TEST(H264ProfileLevelIdTest, ParsesProfilesAndLevels) {
  struct Case {
    const char* text;
    bool valid;
    Profile profile;
    Level level;
  } cases[] = {
      {"42e01f", true, kProfileConstrainedBaseline, kLevel3_1},
      {"42E01F", true, kProfileConstrainedBaseline, kLevel3_1},
      {"4d001f", true, kProfileMain, kLevel3_1},
      {"42001f", true, kProfileBaseline, kLevel3_1},
      {"640c2a", true, kProfileConstrainedHigh, kLevel4_2},
      {"640032", true, kProfileHigh, kLevel5},
      {"42f00b", true, kProfileConstrainedBaseline, kLevel1_b},
      {"42e00b", true, kProfileConstrainedBaseline, kLevel1_1},
      {"42e01", false, kProfileBaseline, kLevel1},
      {"42e01g", false, kProfileBaseline, kLevel1},
      {"ff001f", false, kProfileBaseline, kLevel1},
      {"42e0ff", false, kProfileBaseline, kLevel1},
      {"", false, kProfileBaseline, kLevel1},
  };
  for (const Case& c : cases) {
    auto parsed = ParseProfileLevelId(c.text);
    ASSERT_EQ(c.valid, parsed.has_value()) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(c.profile, parsed->profile) << c.text;
    EXPECT_EQ(c.level, parsed->level) << c.text;
    auto text = ProfileLevelIdToString(*parsed);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*parsed, *ParseProfileLevelId(*text)) << c.text;
  }
  EXPECT_EQ((ProfileLevelId{kProfileConstrainedBaseline, kLevel3_1}),
            *ParseSdpProfileLevelId({}));
  EXPECT_FALSE(ParseSdpProfileLevelId({{"profile-level-id", "x"}}));
  EXPECT_FALSE(ProfileLevelIdToString({kProfileHigh, kLevel1_b}));
}

}  // namespace
}  // namespace H264
}  // namespace webrtc
