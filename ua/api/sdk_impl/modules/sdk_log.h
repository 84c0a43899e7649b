#ifndef UA_API_SDK_IMPL_MODULES_SDK_LOG_H_
#define UA_API_SDK_IMPL_MODULES_SDK_LOG_H_

#include "webrtc/rtc_base/logging.h"

// The SDK core's log lines: module tag "PAAS_KIVSDK", class tag `cls`.
#define SDK_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "KivSDKInterfaceImpl")
#define SDK_LOG_CLASS(sev, cls) RTC_LOG_TAG(sev, "PAAS_KIVSDK", cls)

// Logs the name with "+++" on entry and "---" on exit.
class ScopedApiTrace {
 public:
  explicit ScopedApiTrace(const char* name) : name_(name) { SDK_LOG(LS_INFO) << name_ << "+++"; }
  ~ScopedApiTrace() { SDK_LOG(LS_INFO) << name_ << "---"; }
  ScopedApiTrace(const ScopedApiTrace&) = delete;
  ScopedApiTrace& operator=(const ScopedApiTrace&) = delete;

 private:
  const char* name_;
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_LOG_H_
