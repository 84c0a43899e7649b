#ifndef UA_API_LINUX_API_LINUX_ENGINE_LIFECYCLE_REPORTER_H_
#define UA_API_LINUX_API_LINUX_ENGINE_LIFECYCLE_REPORTER_H_

#include <memory>
#include <string>

#include "ua/api/stats_impl/stats_web_tracking_sender.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Where the events go: the application's tracking settings in the
// environment (ApplyWebTrackingEnvironment), read whenever a reporter is made
// (the first report of the process, and the first after a Release).

// Reports four moments of an engine's life as web-tracking events: creation,
// failed creation, join and leave. One reporter per process, shared by every
// engine; each engine's Release ends it and the next report makes a new one.
class LifecycleReporter {
 public:
  static void ReportCreateInstance();
  static void ReportCreateInstanceError();
  // Remembers the ids for later leave reports, then reports the join.
  static void ReportJoinChannel(const std::string& app_id, const std::string& channel_id,
                                const std::string& user_id);
  // Reports the ids of the last join (empty when none since the reporter was made).
  static void ReportLeaveChannel();
  static void Destroy();

  ~LifecycleReporter();

 private:
  LifecycleReporter();
  // The reporter, made on first use.
  static LifecycleReporter* InstanceLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  // Guards the reporter pointer and every report. Constant-initialised and
  // with nothing to destroy, so it serves until the library is unloaded.
  static rtc::Mutex mutex_;
  static LifecycleReporter* instance_ RTC_GUARDED_BY(mutex_);

  void Report(const std::string& event_id, const std::string& message, bool with_ids);

  std::unique_ptr<StatsWebTrackingSender> sender_;
  std::string app_id_;
  std::string channel_id_;
  std::string user_id_;
};

#endif  // UA_API_LINUX_API_LINUX_ENGINE_LIFECYCLE_REPORTER_H_
