#ifndef UA_API_SDK_IMPL_MODULES_SDK_AUDIO_DEVICE_EVENTS_H_
#define UA_API_SDK_IMPL_MODULES_SDK_AUDIO_DEVICE_EVENTS_H_

#include <stdint.h>

#include <functional>

#include "ua/provider/modules/audio_device_monitor.h"

// What an audio device event means to the application: an OnError code
// (0 for none) and an error line to log (null for none).
struct AudioDeviceEventDecision {
  int32_t code = 0;
  const char* log = nullptr;
};

// Failed starts (event types 1 and 2 with a negative status) by their error
// code, capture anomalies (type 4, status 3) and playout anomalies (type 4,
// status 6); `has_record_permission` is asked only for a capture anomaly of
// error 1.
AudioDeviceEventDecision DecideAudioDeviceEvent(const AudioDeviceEventInfo& event,
                                                const std::function<bool()>& has_record_permission);

#endif  // UA_API_SDK_IMPL_MODULES_SDK_AUDIO_DEVICE_EVENTS_H_
