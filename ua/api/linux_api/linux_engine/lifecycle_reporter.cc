/*
 * Turns each static report call into one tracking event sent through a shared reporter that is
 * made on demand. The call takes the mutex, fetches the instance and hands Report an event id and
 * text; Report adds the time and, for join and leave, the ids kept in the instance. The mutex
 * stays held until Send returns, so events reach the sender one at a time.
 */
#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"

#include <sys/time.h>

#include <map>

#include "ua/api/stats_impl/stats_web_tracking_sender.h"

namespace {

std::string WallClockMsText() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  // Widened to 64 bits before the multiplication so the product cannot overflow a 32-bit time_t; 5
  // s and 123456 us give 5000 + 123 = "5123".
  return std::to_string(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000);
}

}  // namespace

LifecycleReporter::LifecycleReporter() : sender_(std::make_unique<StatsWebTrackingSender>()) {
  sender_->Start();
}

LifecycleReporter::~LifecycleReporter() = default;

rtc::Mutex LifecycleReporter::mutex_;
LifecycleReporter* LifecycleReporter::instance_ = nullptr;

LifecycleReporter* LifecycleReporter::InstanceLocked() {
  if (instance_ == nullptr) {
    // Must precede the constructor, which starts the sender at once.
    ApplyWebTrackingEnvironment();
    instance_ = new LifecycleReporter();
  }
  return instance_;
}

void LifecycleReporter::Destroy() {
  rtc::MutexLock lock(&mutex_);
  // Deleting null does nothing, so a call with no reporter, or a second call, is harmless.
  delete instance_;
  instance_ = nullptr;
}

void LifecycleReporter::ReportCreateInstance() {
  rtc::MutexLock lock(&mutex_);
  InstanceLocked()->Report("1000000", "CreateInstance", false);
}

void LifecycleReporter::ReportCreateInstanceError() {
  rtc::MutexLock lock(&mutex_);
  InstanceLocked()->Report("1000001", "CreateInstanceError", false);
}

void LifecycleReporter::ReportJoinChannel(const std::string& app_id,
                                          const std::string& channel_id,
                                          const std::string& user_id) {
  rtc::MutexLock lock(&mutex_);
  LifecycleReporter* reporter = InstanceLocked();
  // Stored before Report runs, because it reads the ids from these members.
  reporter->app_id_ = app_id;
  reporter->channel_id_ = channel_id;
  reporter->user_id_ = user_id;
  reporter->Report("1000002", "JoinChannel", true);
}

void LifecycleReporter::ReportLeaveChannel() {
  rtc::MutexLock lock(&mutex_);
  InstanceLocked()->Report("1000003", "LeaveChannel", true);
}

void LifecycleReporter::Report(const std::string& event_id, const std::string& message,
                               bool with_ids) {
  std::map<std::string, std::string> fields = {
      {"evetid", event_id}, {"msg", message}, {"tm", WallClockMsText()}};
  // Without ids the three keys are absent, not empty.
  if (with_ids) {
    fields["appid"] = app_id_;
    fields["channel"] = channel_id_;
    fields["userid"] = user_id_;
  }
  sender_->Send(fields, 0);
}
