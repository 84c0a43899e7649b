#ifndef UA_API_SDK_IMPL_LISTENER_NETWORK_QUALITY_INFO_H_
#define UA_API_SDK_IMPL_LISTENER_NETWORK_QUALITY_INFO_H_

#include <stdint.h>

#include <string>

// Quality levels: 0 best, 1 to 4 increasingly worse, 5 network down.
constexpr int32_t kQualityNetworkDown = 5;

// One user's uplink and downlink quality levels.
struct NetworkQualityInfo {
  std::string user_id;
  int32_t upQuality = 0;
  int32_t downQuality = 0;
};

// One user's device and application flags, as its status text carries them.
struct UserStatusInfo {
  std::string user_id;
  bool mic_open = false;
  bool mic_interrupted = false;
  bool camera_open = false;
  bool audio_disabled = false;
  bool video_disabled = false;
  bool in_background = false;
};

#endif  // UA_API_SDK_IMPL_LISTENER_NETWORK_QUALITY_INFO_H_
