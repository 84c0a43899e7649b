#include "ua/api/stats_impl/stats_web_tracking_sender.h"

#include "ua/base/curl_transfer.h"
#include "ua/base/http_client.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

constexpr int kMaxAttempt = 10;

rtc::Mutex g_settings_mutex;
WebTrackingSettings g_settings RTC_GUARDED_BY(g_settings_mutex);

class SendEventReportTask : public Looper::Task {
 public:
  explicit SendEventReportTask(std::map<std::string, std::string> fields)
      : Looper::Task("Send Event Report"), fields_(std::move(fields)) {}

  void Run() override {
    const WebTrackingSettings settings = GetWebTrackingSettings();
    if (settings.endpoint.empty()) {
      RTC_LOG(LS_WARNING) << "web tracking endpoint not set, drop event report";
      return;
    }
    HttpClient client;
    client.PostJson(StatsWebTrackingSender::TrackUrl(settings, fields_), "", 0);
  }

 private:
  const std::map<std::string, std::string> fields_;
};

}  // namespace

void SetWebTrackingSettings(const WebTrackingSettings& settings) {
  rtc::MutexLock lock(&g_settings_mutex);
  g_settings = settings;
}

WebTrackingSettings GetWebTrackingSettings() {
  rtc::MutexLock lock(&g_settings_mutex);
  return g_settings;
}

StatsWebTrackingSender::StatsWebTrackingSender()
    : looper_(std::make_unique<Looper>("Stats Web Tracking")) {
  handle_.looper = looper_.get();
  RTC_LOG(LS_INFO) << "StatsWebTrackingSender construct";
}

StatsWebTrackingSender::~StatsWebTrackingSender() {
  RTC_LOG(LS_INFO) << "StatsWebTrackingSender destruct";
  looper_->Stop(true);
  handle_.looper = nullptr;
}

void StatsWebTrackingSender::Init() {
  if (!looper_->Start()) {
    RTC_LOG(LS_ERROR) << "Init loop failed for web tracking";
    return;
  }
  initialised_ = true;
}

void StatsWebTrackingSender::Send(const std::map<std::string, std::string>& fields,
                                  int attempt) {
  if (!initialised_) {
    RTC_LOG(LS_ERROR) << "Stats web tracking not init, wrong state";
    return;
  }
  if (fields.empty()) {
    RTC_LOG(LS_ERROR) << "Report stats empty";
    return;
  }
  if (attempt > kMaxAttempt) {
    RTC_LOG(LS_ERROR) << "event try time beyond max time, drop this data";
    return;
  }
  auto task = std::make_shared<SendEventReportTask>(fields);
  if (attempt <= 0) {
    Looper::Post(&handle_, task);
  } else {
    Looper::PostDelayed(&handle_, task, (1u << attempt) * 1000u);
  }
}

std::string StatsWebTrackingSender::TrackUrl(const WebTrackingSettings& settings,
                                             const std::map<std::string, std::string>& fields) {
  std::string url = "http://";
  if (!settings.project.empty()) url += settings.project + ".";
  url += settings.endpoint + "/logstores/" + settings.logstore + "/track?APIVersion=0.6.0";
  for (const auto& [key, value] : fields) {
    url += "&" + curl_transfer::EscapeForUrl(key) + "=" + curl_transfer::EscapeForUrl(value);
  }
  return url;
}
