#include "ua/api/sdk_impl/modules/publish_device_rules.h"

#include <gtest/gtest.h>

namespace {

SdkPublishConfig Request(bool large, bool small, bool screen, bool super_track,
                         int32_t large_profile, int32_t small_profile, int32_t screen_profile,
                         int32_t super_profile) {
  SdkPublishConfig config;
  config.camera_large = large;
  config.camera_small = small;
  config.screen_share = screen;
  config.camera_super = super_track;
  config.video_profiles[0] = large_profile;
  config.video_profiles[1] = small_profile;
  config.video_profiles[2] = screen_profile;
  config.video_profiles[3] = super_profile;
  return config;
}

TEST(PublishDeviceRulesTest, CaptureConfigOfARequest) {
  struct Case {
    SdkPublishConfig request;
    bool hd_preview;
    int32_t width, height, fps;
  } cases[] = {
      // No flag: the default.
      {Request(false, false, false, false, 16, 16, 16, 16), false, 720, 1280, 15},
      // Screen seeds, super raises member by member.
      {Request(false, false, true, true, 0, 0, 18, 16), false, 1080, 1920, 30},
      {Request(false, false, true, true, 0, 0, 18, 4), false, 900, 1600, 20},
      // The first camera track seeds, later ones raise.
      {Request(true, true, false, false, 4, 12, 0, 0), false, 720, 960, 30},
      {Request(true, false, false, false, 99, 0, 0, 0), false, 720, 1280, 15},
      {Request(false, true, false, false, 0, 1, 0, 0), false, 180, 240, 15},
      // High-definition preview: always 720 x 1280, at least 15 fps.
      {Request(true, false, false, false, 1, 0, 0, 0), true, 720, 1280, 15},
      {Request(true, false, false, true, 1, 0, 0, 18), true, 720, 1280, 20},
      {Request(false, false, true, false, 0, 0, 16, 0), true, 720, 1280, 15},
  };
  for (const Case& c : cases) {
    const VideoCaptureConfig config = GetPublishCaptureConfig(c.request, c.hd_preview);
    EXPECT_EQ(c.width, config.width);
    EXPECT_EQ(c.height, config.height);
    EXPECT_EQ(c.fps, config.fps);
  }
}

TEST(PublishDeviceRulesTest, SingleStreamRuleAndAudioOnly) {
  EXPECT_TRUE(DropsSmallStreamForSingleStream(Request(true, true, false, false, 0, 0, 0, 0), 0));
  EXPECT_FALSE(DropsSmallStreamForSingleStream(Request(true, true, false, false, 0, 0, 0, 0), 1));
  EXPECT_FALSE(DropsSmallStreamForSingleStream(Request(true, true, true, false, 0, 0, 0, 0), 0));
  EXPECT_FALSE(DropsSmallStreamForSingleStream(Request(true, true, false, true, 0, 0, 0, 0), 0));
  EXPECT_FALSE(DropsSmallStreamForSingleStream(Request(false, true, false, false, 0, 0, 0, 0), 0));
  EXPECT_TRUE(IsAudioOnlyPublish(SdkPublishConfig()));
  EXPECT_FALSE(IsAudioOnlyPublish(Request(false, false, true, false, 0, 0, 0, 0)));
}

}  // namespace
