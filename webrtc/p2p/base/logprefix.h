#ifndef WEBRTC_P2P_BASE_LOGPREFIX_H_
#define WEBRTC_P2P_BASE_LOGPREFIX_H_

#include "webrtc/rtc_base/logging.h"

// A log line tied to an ICE object: "Jingle:", the object's text form, ": ".
#define RTC_LOG_J(sev, obj) RTC_LOG(sev) << "Jingle:" << (obj)->ToString() << ": "
#define RTC_LOG_JV(sev, obj) RTC_LOG_V(sev) << "Jingle:" << (obj)->ToString() << ": "

#endif  // WEBRTC_P2P_BASE_LOGPREFIX_H_
