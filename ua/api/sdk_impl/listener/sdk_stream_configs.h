#ifndef UA_API_SDK_IMPL_LISTENER_SDK_STREAM_CONFIGS_H_
#define UA_API_SDK_IMPL_LISTENER_SDK_STREAM_CONFIGS_H_

#include <stdint.h>

#include <string>

#include "ua/device_manager/screen_share_settings.h"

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

#endif  // UA_API_SDK_IMPL_LISTENER_SDK_STREAM_CONFIGS_H_
