/*
 * These tests pin down the numbers behind each video profile id, which come from two separate
 * lookups. GetVideoConfigByProfile and the GetScreen functions give portrait sizes, while
 * VideoProfileToVideoInfo gives landscape sizes plus a bitrate that can depend on the source type.
 * The two also fall back to different sizes for ids they don't know. The last tests cover the
 * profile text and the defaults of a publish record. The tests share no state and can run in any
 * order.
 */
#include "ua/api/video_profiles/video_profiles.h"

#include <gtest/gtest.h>

#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"
#include "ua/api/sdk_impl/modules/video_profile_info.h"

namespace {

// The last three rows lie outside the table: -1, 24 and 1000 all expect the same fallback,
// 720x1280 at 15.
TEST(VideoProfilesTest, CameraTableGivesPortraitSizesAndRates) {
  struct Case {
    int32_t profile;
    int32_t width, height, fps;
  } cases[] = {
      {0, 480, 640, 15},    {1, 180, 240, 15},    {3, 180, 320, 30},   {8, 360, 640, 30},
      {9, 480, 640, 15},    {12, 720, 960, 30},   {14, 720, 1280, 30}, {16, 1080, 1920, 30},
      {17, 480, 640, 15},   {18, 900, 1600, 20},  {20, 480, 840, 15},  {23, 540, 960, 15},
      {-1, 720, 1280, 15},  {24, 720, 1280, 15},  {1000, 720, 1280, 15},
  };
  for (const Case& c : cases) {
    const VideoCaptureConfig config = GetVideoConfigByProfile(c.profile);
    // The streamed profile names the failing row, because EXPECT lets the loop run on after a
    // mismatch.
    EXPECT_EQ(c.width, config.width) << c.profile;
    EXPECT_EQ(c.height, config.height) << c.profile;
    EXPECT_EQ(c.fps, config.fps) << c.profile;
    // The rest of the record keeps its defaults.
    EXPECT_EQ(1, config.camera_position);
    EXPECT_TRUE(config.high_definition_preview);
  }
}

TEST(VideoProfilesTest, OnlyProfile18RunsAt20Fps) {
  for (int32_t profile = 0; profile < kVideoProfileCount; ++profile) {
    // Comparing two booleans checks both directions: 18 must give 20, and no other id may.
    EXPECT_EQ(profile == 18, GetVideoConfigByProfile(profile).fps == 20) << profile;
  }
}

TEST(VideoProfilesTest, ScreenVariantDiffersOnlyInProfileZero) {
  // For id 0 the screen lookup expects 0x0 at 5, where the camera lookup gives 480x640 at 15.
  EXPECT_EQ(5, GetScreenFrameRateByProfile(0));
  EXPECT_EQ(0, GetScreenResolutionByProfile(0).width);
  EXPECT_EQ(0, GetScreenResolutionByProfile(0).height);
  for (int32_t profile : {9, 17}) {
    EXPECT_EQ(15, GetScreenFrameRateByProfile(profile));
    EXPECT_EQ(480, GetScreenResolutionByProfile(profile).width);
    EXPECT_EQ(640, GetScreenResolutionByProfile(profile).height);
  }
  // Ids below and above the table share the camera fallback; one dimension is checked for each.
  EXPECT_EQ(720, GetScreenResolutionByProfile(-3).width);
  EXPECT_EQ(1280, GetScreenResolutionByProfile(99).height);
}

TEST(VideoProfileInfoTest, ProviderTableAndScreenRows) {
  // Width comes first and is the longer side here: id 1 is 240x180, against 180x240 in the camera
  // table. Id 14 keeps 1280x720 at 30 for both types, but its bitrate drops from 2457600 to
  // 1751040 for screen share. Ids 24 and -1 fall back to 640x360.
  struct Case {
    int32_t profile;
    SdkVideoSourceType type;
    int32_t width, height, fps, bitrate;
  } cases[] = {
      {0, kSdkVideoSourceCameraLarge, 640, 480, 15, 512000},
      {0, kSdkVideoSourceScreenShare, 0, 0, 5, 512000},
      {1, kSdkVideoSourceCameraLarge, 240, 180, 15, 122880},
      {6, kSdkVideoSourceCameraSuper, 480, 360, 30, 501760},
      {11, kSdkVideoSourceCameraLarge, 960, 720, 15, 931840},
      {14, kSdkVideoSourceCameraLarge, 1280, 720, 30, 2457600},
      {14, kSdkVideoSourceScreenShare, 1280, 720, 30, 1751040},
      {16, kSdkVideoSourceScreenShare, 1920, 1080, 30, 3072000},
      {18, kSdkVideoSourceCameraLarge, 1600, 900, 20, 1433600},
      {23, kSdkVideoSourceCameraLarge, 960, 540, 15, 1228800},
      {24, kSdkVideoSourceCameraLarge, 640, 360, 15, 512000},
      {-1, kSdkVideoSourceScreenShare, 640, 360, 15, 512000},
  };
  for (const Case& c : cases) {
    const VideoProfileInfo info = VideoProfileToVideoInfo(c.profile, c.type);
    EXPECT_EQ(c.width, info.width) << c.profile << "/" << c.type;
    EXPECT_EQ(c.height, info.height) << c.profile << "/" << c.type;
    EXPECT_EQ(c.fps, info.fps) << c.profile << "/" << c.type;
    EXPECT_EQ(c.bitrate, info.max_bitrate_bps) << c.profile << "/" << c.type;
  }
}

TEST(VideoProfileInfoTest, ProfileTextHasNoLeadingZeros) {
  EXPECT_EQ("UD_1920_1080P_30", GenerateVideoProfile(1920, 1080, 30));
  // A zero size must still print one digit rather than vanish or be padded.
  EXPECT_EQ("UD_0_0P_5", GenerateVideoProfile(0, 0, 5));
}

TEST(StreamRequestRecordsTest, DefaultsNameNoTrack) {
  const SdkPublishConfig publish;
  EXPECT_FALSE(publish.camera_large || publish.camera_small || publish.screen_share ||
               publish.camera_super || publish.audio || publish.resolution_reverse);
  for (int32_t profile : publish.video_profiles) EXPECT_EQ(0, profile);
  EXPECT_EQ(-1.0f, publish.screen_settings.region_x);
  EXPECT_EQ(-1.0f, publish.screen_settings.region_y);
  // This agrees with the rate the screen lookup gives for profile 0, the default profile id.
  EXPECT_EQ(5, publish.screen_settings.fps);
  EXPECT_FALSE(publish.screen_settings.use_region);
}

}  // namespace
