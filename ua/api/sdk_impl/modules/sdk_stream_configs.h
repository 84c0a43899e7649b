#ifndef UA_API_SDK_IMPL_MODULES_SDK_STREAM_CONFIGS_H_
#define UA_API_SDK_IMPL_MODULES_SDK_STREAM_CONFIGS_H_

#include <stdint.h>

#include <string>

// The screen-share capture settings of a publish request, handed whole to
// the screen capture. The region members describe a part of the screen entry
// to share; they count only when `use_region` is set.
struct ScreenShareSettings {
  uint64_t source_kind = 0;
  // The screen entry to capture: its id and its title.
  uint64_t source_id = 0;
  std::string source_title;
  bool use_region = false;
  float region_x = -1.0f;
  float region_y = -1.0f;
  float region_width = 0.0f;
  float region_height = 0.0f;
  // The capture frame rate; the device preparation sets it from the screen profile.
  int32_t fps = 5;
};

// The SDK's publish request. Profiles are indexes into the video profile
// table, in the track order large, small, screen, super.
struct SdkPublishConfig {
  static constexpr int kLargeProfile = 0;
  static constexpr int kSmallProfile = 1;
  static constexpr int kScreenProfile = 2;
  static constexpr int kSuperProfile = 3;

  bool camera_large = false;
  bool camera_small = false;
  bool screen_share = false;
  bool camera_super = false;
  int32_t video_profiles[4] = {0, 0, 0, 0};
  bool audio = false;
  ScreenShareSettings screen_settings;
  bool resolution_reverse = false;
};

// The SDK's subscribe request: the remote stream's label and the labels of
// the wanted tracks; an empty label means the track is not wanted.
struct SdkSubscribeConfig {
  std::string stream_label;
  std::string camera_large_label;
  std::string camera_small_label;
  std::string screen_share_label;
  std::string camera_super_label;
  // Carried unchanged; nothing here interprets them.
  uint64_t options[2] = {0, 0};
  std::string audio_label;
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_STREAM_CONFIGS_H_
