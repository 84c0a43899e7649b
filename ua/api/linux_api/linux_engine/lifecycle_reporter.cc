#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"

#include <stdlib.h>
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

const char* EnvironmentText(const char* name) {
  const char* value = getenv(name);
  return value != nullptr ? value : "";
}

// The application's tracking settings, when it gave any in the environment.
void ApplyWebTrackingEnvironment() {
  if (getenv(kWebTrackingEndpointVariable) == nullptr &&
      getenv(kWebTrackingProjectVariable) == nullptr &&
      getenv(kWebTrackingLogstoreVariable) == nullptr) {
    return;
  }
  SetWebTrackingSettings({EnvironmentText(kWebTrackingProjectVariable),
                          EnvironmentText(kWebTrackingEndpointVariable),
                          EnvironmentText(kWebTrackingLogstoreVariable)});
}

}  // namespace

const char kWebTrackingEndpointVariable[] = "KIV_RTC_WEB_TRACKING_ENDPOINT";
const char kWebTrackingProjectVariable[] = "KIV_RTC_WEB_TRACKING_PROJECT";
const char kWebTrackingLogstoreVariable[] = "KIV_RTC_WEB_TRACKING_LOGSTORE";

LifecycleReporter::LifecycleReporter() : sender_(std::make_unique<StatsWebTrackingSender>()) {
  sender_->Init();
}

LifecycleReporter::~LifecycleReporter() = default;

LifecycleReporter* LifecycleReporter::InstanceLocked() {
  if (g_reporter == nullptr) {
    ApplyWebTrackingEnvironment();
    g_reporter = new LifecycleReporter();
  }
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
