#ifndef UA_PROVIDER_MODULES_STREAM_CONFIG_CHECKS_H_
#define UA_PROVIDER_MODULES_STREAM_CONFIG_CHECKS_H_

#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/subscribe_config.h"

// 0 when |config| is a valid publish request, else -1 with one warning naming
// the first fault.
int CheckPublishConfig(const PublishConfig& config);
// The same for a subscribe request.
int CheckSubscribeConfig(const SubscribeConfig& config);
// Whether an audio track is enabled, looking no further than the first entry
// without audio tracks.
bool IsPublishAudioEnabled(const PublishConfig& config);

#endif  // UA_PROVIDER_MODULES_STREAM_CONFIG_CHECKS_H_
