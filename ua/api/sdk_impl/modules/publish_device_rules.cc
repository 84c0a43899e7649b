#include "ua/api/sdk_impl/modules/publish_device_rules.h"

#include <algorithm>

namespace {

void RaiseTo(const VideoCaptureConfig& profile, VideoCaptureConfig* config, bool size_too) {
  config->fps = std::max(config->fps, profile.fps);
  if (!size_too) return;
  config->width = std::max(config->width, profile.width);
  config->height = std::max(config->height, profile.height);
}

}  // namespace

VideoCaptureConfig GetPublishCaptureConfig(const SdkPublishConfig& config,
                                           bool high_definition_preview) {
  VideoCaptureConfig capture;
  const bool camera_flags[3] = {config.camera_large, config.camera_small, config.camera_super};
  const int32_t camera_profiles[3] = {config.video_profiles[SdkPublishConfig::kLargeProfile],
                                      config.video_profiles[SdkPublishConfig::kSmallProfile],
                                      config.video_profiles[SdkPublishConfig::kSuperProfile]};
  if (high_definition_preview) {
    for (int i = 0; i < 3; ++i) {
      if (camera_flags[i]) RaiseTo(GetVideoConfigByProfile(camera_profiles[i]), &capture, false);
    }
    return capture;
  }
  int32_t seed_profile;
  if (config.camera_large) {
    seed_profile = config.video_profiles[SdkPublishConfig::kLargeProfile];
  } else if (config.camera_small) {
    seed_profile = config.video_profiles[SdkPublishConfig::kSmallProfile];
  } else if (config.screen_share) {
    seed_profile = config.video_profiles[SdkPublishConfig::kScreenProfile];
  } else if (config.camera_super) {
    seed_profile = config.video_profiles[SdkPublishConfig::kSuperProfile];
  } else {
    return capture;
  }
  const VideoCaptureConfig seed = GetVideoConfigByProfile(seed_profile);
  capture.width = seed.width;
  capture.height = seed.height;
  capture.fps = seed.fps;
  // The screen track can seed but is never visited here.
  for (int i = 0; i < 3; ++i) {
    if (camera_flags[i]) RaiseTo(GetVideoConfigByProfile(camera_profiles[i]), &capture, true);
  }
  return capture;
}

bool IsAudioOnlyPublish(const SdkPublishConfig& config) {
  return !config.camera_large && !config.camera_small && !config.camera_super &&
         !config.screen_share;
}

bool DropsSmallStreamForSingleStream(const SdkPublishConfig& config, int32_t publish_mode) {
  return publish_mode == 0 && !config.camera_super && !config.screen_share &&
         config.camera_large && config.camera_small;
}
