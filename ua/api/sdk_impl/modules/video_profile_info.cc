/*
 * Looks up the size, frame rate and bit rate of a video profile in constant tables, with special
 * cases for screen sharing. Separate helpers derive the small track's size and build a profile
 * name. The functions share no mutable state.
 */
#include "ua/api/sdk_impl/modules/video_profile_info.h"

#include <algorithm>

#include "ua/api/video_profiles/video_profiles.h"

namespace {

// The factor is 1024, not 1000: 500 * kKbps is 512000 bps.
constexpr int32_t kKbps = 1024;

// The row index is the profile number, so rows must not be reordered or inserted midway. Too few
// rows would still compile and leave zero-filled entries at the end.
const VideoProfileInfo kProfileInfos[kVideoProfileCount] = {
    {640, 480, 15, 500 * kKbps},    {240, 180, 15, 120 * kKbps},
    {320, 180, 15, 400 * kKbps},    {320, 180, 30, 400 * kKbps},
    {320, 240, 15, 200 * kKbps},    {480, 360, 15, 250 * kKbps},
    {480, 360, 30, 490 * kKbps},    {640, 360, 15, 600 * kKbps},
    {640, 360, 30, 600 * kKbps},    {640, 480, 15, 500 * kKbps},
    {640, 480, 30, 800 * kKbps},    {960, 720, 15, 910 * kKbps},
    {960, 720, 30, 1500 * kKbps},   {1280, 720, 15, 1200 * kKbps},
    {1280, 720, 30, 2400 * kKbps},  {1920, 1080, 15, 1500 * kKbps},
    {1920, 1080, 30, 3000 * kKbps}, {640, 480, 15, 1500 * kKbps},
    {1600, 900, 20, 1400 * kKbps},  {640, 360, 15, 800 * kKbps},
    {840, 480, 15, 500 * kKbps},    {840, 480, 15, 800 * kKbps},
    {960, 540, 15, 800 * kKbps},    {960, 540, 15, 1200 * kKbps},
};
const VideoProfileInfo kUnknownProfileInfo = {640, 360, 15, 500 * kKbps};
const VideoProfileInfo kScreenProfileZeroInfo = {0, 0, 5, 500 * kKbps};
constexpr int32_t kScreenProfile14Bitrate = 1710 * kKbps;

}  // namespace

VideoProfileInfo VideoProfileToVideoInfo(int32_t profile, SdkVideoSourceType type) {
  // Must come before the table is indexed; it applies to screen sharing too.
  if (!IsKnownVideoProfile(profile)) return kUnknownProfileInfo;
  if (type == kSdkVideoSourceScreenShare) {
    if (profile == 0) return kScreenProfileZeroInfo;
    if (profile == 14) {
      // Changes a copy: size and frame rate stay those of row 14, while the bit rate becomes 1710
      // * 1024 = 1751040 instead of 2457600.
      VideoProfileInfo info = kProfileInfos[profile];
      info.max_bitrate_bps = kScreenProfile14Bitrate;
      return info;
    }
  }
  return kProfileInfos[profile];
}

void SmallTrackSize(int32_t camera_width, int32_t camera_height, int32_t* width,
                    int32_t* height) {
  constexpr int32_t kLongSide = 160;
  // Also keeps a zero side out of the division below.
  if (camera_width == 0 || camera_height == 0) {
    *width = kLongSide;
    *height = 120;
    return;
  }
  const int32_t long_side = std::max(camera_width, camera_height);
  const int32_t short_side = std::min(camera_width, camera_height);
  // The division needs doubles: as integers 640 / 360 would be 1 and miss the 90 case. 360 x 640
  // (ratio 1.78) gives 90 x 160, and 480 x 320 (exactly 1.5) gives 160 x 120.
  const int32_t small_short =
      static_cast<double>(long_side) / static_cast<double>(short_side) > 1.5 ? 90 : 120;
  *width = camera_width >= camera_height ? kLongSide : small_short;
  *height = camera_width >= camera_height ? small_short : kLongSide;
}

std::string GenerateVideoProfile(int32_t width, int32_t height, int32_t fps) {
  return "UD_" + std::to_string(width) + "_" + std::to_string(height) + "P_" +
         std::to_string(fps);
}
