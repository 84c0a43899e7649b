#ifndef UA_RECORDER_RECORDER_LOG_H_
#define UA_RECORDER_RECORDER_LOG_H_

#include "webrtc/rtc_base/logging.h"

// The recorders' log lines: module tag "PAAS_KIVSDK", class tag `cls`.
#define RECORDER_LOG(sev, cls) RTC_LOG_TAG(sev, "PAAS_KIVSDK", cls)

#endif  // UA_RECORDER_RECORDER_LOG_H_
