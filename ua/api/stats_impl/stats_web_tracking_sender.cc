/*
 * Sends each report as an HTTP GET whose query string carries the fields, from a looper thread
 * that the sender owns. Send checks a report and queues it; SendNow then builds the URL with
 * TrackUrl and performs the blocking transfer. A failed transfer goes back through Send with the
 * next attempt number, so the chain of retries ends where Send refuses that number. The target is
 * held in one process-wide store behind a mutex and is read afresh for each attempt. Start has to
 * succeed before Send accepts a report.
 */
#include "ua/api/stats_impl/stats_web_tracking_sender.h"

#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ua/base/curl_transfer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

// Highest attempt number still sent. Counting attempt 0, a report gets at most 11 transfers, with
// waits of 2 + 4 + ... + 1024 = 2046 seconds between them.
constexpr int kMaxAttempt = 10;
// Bounds one whole transfer. The transfer blocks the looper thread, so reports queued behind it
// wait this long at worst for each one ahead.
constexpr long kTransferTimeoutMs = 5000;

// The process-wide settings. Never destroyed: a tracking sender's thread
// (the library's life-cycle reporter keeps one to the end) may still read
// them while the process exits.
struct SettingsStore {
  rtc::Mutex mutex;
  WebTrackingSettings settings RTC_GUARDED_BY(mutex);
};
SettingsStore& Settings() {
  // Initialised once, even when several threads make the first call together.
  static SettingsStore* const store = new SettingsStore;
  return *store;
}

// One GET of the URL: false when the transfer failed (no answer, no
// connection, time-out), true for any complete answer.
bool PerformGet(const std::string& url) {
  CURL* easy = curl_easy_init();
  if (!easy) {
    RTC_LOG(LS_ERROR) << "Failed to init curl for web tracking";
    return false;
  }
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
  if (!headers) {
    curl_easy_cleanup(easy);
    RTC_LOG(LS_ERROR) << "Failed to initialize curl content type!";
    return false;
  }
  std::string body;
  curl_transfer::SetCommonOptions(easy, url, &body);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
  const CURLcode result = curl_easy_perform(easy);
  if (result != CURLE_OK) {
    RTC_LOG(LS_ERROR) << "Send web tracking failed, url: " << url
                      << ", content: " << body << " error is: " << curl_easy_strerror(result)
                      << "!";
  }
  // libcurl keeps a pointer to the header list instead of copying it, so the list may be freed
  // only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return result == CURLE_OK;
}

const char* EnvironmentText(const char* name) {
  const char* value = getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

const char kWebTrackingEndpointVariable[] = "KIV_RTC_WEB_TRACKING_ENDPOINT";
const char kWebTrackingProjectVariable[] = "KIV_RTC_WEB_TRACKING_PROJECT";
const char kWebTrackingLogstoreVariable[] = "KIV_RTC_WEB_TRACKING_LOGSTORE";

void ApplyWebTrackingEnvironment() {
  // One variable that is present, even with an empty value, replaces all three settings; absent
  // ones then become empty strings, not the defaults of WebTrackingSettings.
  if (getenv(kWebTrackingEndpointVariable) == nullptr &&
      getenv(kWebTrackingProjectVariable) == nullptr &&
      getenv(kWebTrackingLogstoreVariable) == nullptr) {
    return;
  }
  // Filled by position: project comes before endpoint, unlike the order of the checks above.
  SetWebTrackingSettings({EnvironmentText(kWebTrackingProjectVariable),
                          EnvironmentText(kWebTrackingEndpointVariable),
                          EnvironmentText(kWebTrackingLogstoreVariable)});
}

void SetWebTrackingSettings(const WebTrackingSettings& settings) {
  SettingsStore& store = Settings();
  rtc::MutexLock lock(&store.mutex);
  store.settings = settings;
}

WebTrackingSettings GetWebTrackingSettings() {
  SettingsStore& store = Settings();
  rtc::MutexLock lock(&store.mutex);
  // The copy is made before the lock is released, so the three strings belong to the same update.
  return store.settings;
}

StatsWebTrackingSender::StatsWebTrackingSender()
    : looper_(std::make_unique<Looper>("Stats Web Tracking")) {
  handle_.looper = looper_.get();
  RTC_LOG(LS_INFO) << "StatsWebTrackingSender construct";
}

StatsWebTrackingSender::~StatsWebTrackingSender() {
  RTC_LOG(LS_INFO) << "StatsWebTrackingSender destruct";
  // Waiting retries are dropped unsent; a running attempt finishes first.
  Looper::Clear(&handle_);
  looper_->Stop(true);
  handle_.looper = nullptr;
}

bool StatsWebTrackingSender::Start() {
  if (!looper_->Start()) {
    RTC_LOG(LS_ERROR) << "Init loop failed for web tracking";
    return false;
  }
  // Set only once the looper runs; until then Send refuses every report.
  started_ = true;
  return true;
}

void StatsWebTrackingSender::Send(const std::map<std::string, std::string>& fields, int attempt) {
  if (!started_) {
    RTC_LOG(LS_ERROR) << "Stats web tracking not init, wrong state";
    return;
  }
  if (fields.empty()) {
    RTC_LOG(LS_ERROR) << "Report stats empty";
    return;
  }
  // A failed attempt 10 calls Send with 11 and ends here, which is what stops the retries.
  if (attempt > kMaxAttempt) {
    RTC_LOG(LS_ERROR) << "event try time beyond max time, drop this data";
    return;
  }
  // The closure copies the fields, because the caller's map may be gone when the task runs. It
  // holds a bare `this`, which is why the destructor clears the handle and stops the looper before
  // the members go.
  auto task = Looper::ClosureTask::Make("Send Event Report",
                                        [this, fields, attempt] { SendNow(fields, attempt); });
  if (attempt <= 0) {
    Looper::Post(&handle_, task);
    return;
  }
  // Attempt 1 waits 2000 ms, attempt 3 waits 8000 ms and attempt 10 waits 1024000 ms. The checks
  // above keep the shift between 1 and 10, so the product fits 32 bits.
  const uint32_t delay_ms = (1u << attempt) * 1000u;
  Looper::PostDelayed(&handle_, task, delay_ms);
  RTC_LOG(LS_VERBOSE) << "web tracking attempt " << attempt << " queued in " << delay_ms << " ms";
}

void StatsWebTrackingSender::SendNow(const std::map<std::string, std::string>& fields,
                                     int attempt) {
  // Read per attempt, so a retry goes to the endpoint set by then, and clearing the endpoint ends
  // a pending chain of retries.
  const WebTrackingSettings settings = GetWebTrackingSettings();
  if (settings.endpoint.empty()) {
    RTC_LOG(LS_WARNING) << "web tracking endpoint not set, drop event report";
    return;
  }
  const std::string url = TrackUrl(settings, fields);
  RTC_LOG(LS_INFO) << "Send web tracking, url: " << url << " retry time: " << attempt;
  printf("[debug] Send Web Tracking Url: %s, retry time %d \n", url.c_str(), attempt);
  fflush(stdout);
  // Send only queues the next attempt, so retries do not nest on the stack and other reports can
  // run during the wait.
  if (!PerformGet(url)) Send(fields, attempt + 1);
}

std::string StatsWebTrackingSender::TrackUrl(const WebTrackingSettings& settings,
                                             const std::map<std::string, std::string>& fields) {
  std::string endpoint = settings.endpoint;
  std::string url = "http://";
  for (const char* scheme : {"http://", "https://"}) {
    // A prefix test: an endpoint shorter than the scheme does not match. The scheme is cut off
    // here so that the project can be placed between it and the host.
    if (endpoint.compare(0, strlen(scheme), scheme) == 0) {
      url = scheme;
      endpoint.erase(0, strlen(scheme));
    }
  }
  if (!settings.project.empty()) url += settings.project + ".";
  url += endpoint + "/logstores/" + settings.logstore + "/track?APIVersion=0.6.0";
  // The map iterates in key order, so equal fields give the same URL whatever order they were
  // added in.
  for (const auto& [key, value] : fields) {
    url += "&" + curl_transfer::EscapeForUrl(key) + "=" + curl_transfer::EscapeForUrl(value);
  }
  return url;
}
