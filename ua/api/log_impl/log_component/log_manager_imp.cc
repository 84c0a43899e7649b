/*
 * Answers each request for a log manager with null and logs a warning on the first call only, so
 * callers must manage without one.
 */
#include "ua/api/log_impl/log_component/log_manager_imp.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

LogManagerImp* LogUtilImp::CreateLogManager(const std::string&, const std::string&,
                                            const std::string&, const std::string&) {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) {
    RTC_LOG(LS_WARNING)
        << "LogUtilImp::CreateLogManager not available yet: no log producer manager "
           "in this build";
  }
  return nullptr;
}
