#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"

#include <sys/time.h>

#include <map>
#include <mutex>

#include "ua/api/stats_impl/stats_web_tracking_sender.h"

namespace {

// Lives as long as the library; guards the reporter pointer and every report.
std::mutex& ReporterMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

LifecycleReporter* g_reporter = nullptr;

std::string WallClockMsText() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return std::to_string(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000);
}

}  // namespace

LifecycleReporter::LifecycleReporter() : sender_(std::make_unique<StatsWebTrackingSender>()) {
  sender_->Init();
}

LifecycleReporter::~LifecycleReporter() = default;

LifecycleReporter* LifecycleReporter::InstanceLocked() {
  if (g_reporter == nullptr) g_reporter = new LifecycleReporter();
  return g_reporter;
}

void LifecycleReporter::Destroy() {
  std::lock_guard<std::mutex> lock(ReporterMutex());
  delete g_reporter;
  g_reporter = nullptr;
}

void LifecycleReporter::ReportCreateInstance() {
  std::lock_guard<std::mutex> lock(ReporterMutex());
  InstanceLocked()->Report("1000000", "CreateInstance", false);
}

void LifecycleReporter::ReportCreateInstanceError() {
  std::lock_guard<std::mutex> lock(ReporterMutex());
  InstanceLocked()->Report("1000001", "CreateInstanceError", false);
}

void LifecycleReporter::ReportJoinChannel(const std::string& app_id,
                                          const std::string& channel_id,
                                          const std::string& user_id) {
  std::lock_guard<std::mutex> lock(ReporterMutex());
  LifecycleReporter* reporter = InstanceLocked();
  reporter->app_id_ = app_id;
  reporter->channel_id_ = channel_id;
  reporter->user_id_ = user_id;
  reporter->Report("1000002", "JoinChannel", true);
}

void LifecycleReporter::ReportLeaveChannel() {
  std::lock_guard<std::mutex> lock(ReporterMutex());
  InstanceLocked()->Report("1000003", "LeaveChannel", true);
}

void LifecycleReporter::Report(const std::string& event_id, const std::string& message,
                               bool with_ids) {
  std::map<std::string, std::string> fields = {
      {"evetid", event_id}, {"msg", message}, {"tm", WallClockMsText()}};
  if (with_ids) {
    fields["appid"] = app_id_;
    fields["channel"] = channel_id_;
    fields["userid"] = user_id_;
  }
  sender_->Send(fields, 0);
}
