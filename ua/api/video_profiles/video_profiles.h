#ifndef UA_API_VIDEO_PROFILES_VIDEO_PROFILES_H_
#define UA_API_VIDEO_PROFILES_VIDEO_PROFILES_H_

#include <stdint.h>

// The camera capture configuration of the SDK. Sizes are portrait: `width`
// is the smaller side for the landscape sizes of the profile table.
struct VideoCaptureConfig {
  int32_t camera_position = 1;
  // Owned by the camera operations.
  bool camera_flags[3] = {true, false, false};
  bool high_definition_preview = true;
  int32_t width = 720;
  int32_t height = 1280;
  int32_t fps = 15;
  int32_t reserved = 0;
};

// A size asked of a video source; 0 x 0 sets no limit.
struct VideoSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Number of entries of the video profile table (profiles 0 to 23).
constexpr int32_t kVideoProfileCount = 24;

// Whether `profile` names an entry of the table (negative ones do not).
bool IsKnownVideoProfile(int32_t profile);

// The default capture configuration with the profile's size and frame rate;
// a profile outside the table gives the default (720 x 1280 at 15 fps).
VideoCaptureConfig GetVideoConfigByProfile(int32_t profile);

// The profile's size as a source resolution request (720 x 1280 outside the table).
VideoSize GetVideoSizeByProfile(int32_t profile);

// Screen-share variants: profile 0 captures at 5 fps with no size limit;
// every other profile follows the camera table.
int32_t GetScreenFrameRateByProfile(int32_t profile);
VideoSize GetScreenResolutionByProfile(int32_t profile);

#endif  // UA_API_VIDEO_PROFILES_VIDEO_PROFILES_H_
