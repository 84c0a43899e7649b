/*
 * Translates a profile number into a capture size and frame rate through three parallel tables.
 * GetVideoConfigByProfile makes the bounds check and the lookup, and the other getters take their
 * values from it, except that the screen variants answer profile 0 themselves.
 */
#include "ua/api/video_profiles/video_profiles.h"

namespace {

// The same index in all three tables describes one profile: entry 18 is 900 x 1600 at 20 fps. An
// entry left out at the end would compile and read as 0.
const int32_t kProfileWidths[kVideoProfileCount] = {
    480, 180, 180, 180, 240, 360, 360, 360, 360, 480, 480, 720,
    720, 720, 720, 1080, 1080, 480, 900, 360, 480, 480, 540, 540};
const int32_t kProfileHeights[kVideoProfileCount] = {
    640, 240, 320, 320, 320, 480, 480, 640, 640, 640, 640, 960,
    960, 1280, 1280, 1920, 1920, 640, 1600, 640, 840, 840, 960, 960};
const int32_t kProfileFrameRates[kVideoProfileCount] = {
    15, 15, 15, 30, 15, 15, 30, 15, 30, 15, 30, 15,
    30, 15, 30, 15, 30, 15, 20, 15, 15, 15, 15, 15};

constexpr int32_t kScreenProfileZeroFrameRate = 5;

}  // namespace

bool IsKnownVideoProfile(int32_t profile) {
  // The cast turns -1 into 4294967295, so one comparison rejects negative numbers as well as those
  // from 24 up.
  return static_cast<uint32_t>(profile) < static_cast<uint32_t>(kVideoProfileCount);
}

VideoCaptureConfig GetVideoConfigByProfile(int32_t profile) {
  VideoCaptureConfig config;
  if (IsKnownVideoProfile(profile)) {
    config.width = kProfileWidths[profile];
    config.height = kProfileHeights[profile];
    config.fps = kProfileFrameRates[profile];
  }
  return config;
}

VideoSize GetVideoSizeByProfile(int32_t profile) {
  const VideoCaptureConfig config = GetVideoConfigByProfile(profile);
  return VideoSize{config.width, config.height};
}

int32_t GetScreenFrameRateByProfile(int32_t profile) {
  if (profile == 0) return kScreenProfileZeroFrameRate;
  return GetVideoConfigByProfile(profile).fps;
}

VideoSize GetScreenResolutionByProfile(int32_t profile) {
  if (profile == 0) return VideoSize{0, 0};
  return GetVideoSizeByProfile(profile);
}
