#ifndef UA_API_SDK_IMPL_MODULES_PUBLISH_DEVICE_RULES_H_
#define UA_API_SDK_IMPL_MODULES_PUBLISH_DEVICE_RULES_H_

#include <stdint.h>

#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"
#include "ua/api/video_profiles/video_profiles.h"

// The rules by which a publish request sizes the local devices.

// The camera capture configuration a publish needs. With high-definition
// preview on: 720 x 1280, the frame rate raised to the highest camera track's.
// Otherwise the first set track (large, small, screen, super) seeds the size
// and rate, which the set camera tracks then raise member by member.
VideoCaptureConfig GetPublishCaptureConfig(const SdkPublishConfig& config,
                                           bool high_definition_preview);

// True when none of the four video tracks is set.
bool IsAudioOnlyPublish(const SdkPublishConfig& config);

// Whether the 1v1 single-stream rule drops the small camera track: publish
// mode 0, large and small set, neither screen nor super.
bool DropsSmallStreamForSingleStream(const SdkPublishConfig& config, int32_t publish_mode);

#endif  // UA_API_SDK_IMPL_MODULES_PUBLISH_DEVICE_RULES_H_
