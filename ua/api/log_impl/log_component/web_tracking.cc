#include "ua/api/log_impl/log_component/web_tracking.h"

#include <curl/curl.h>

#include <set>

#include "ua/api/log_impl/log_component/component_log.h"
#include "ua/api/log_impl/log_component_files.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

constexpr char kProject[] = "kivrtc";
constexpr char kLogStore[] = "client";
constexpr long kConnectTimeoutMs = 5000;
constexpr long kTransferTimeoutMs = 10000;

// Never destroyed: a detached log worker may still report while the process
// exits.
struct Tracking {
  rtc::Mutex lock;
  // A deployment setting: without one, no report leaves the machine.
  std::string endpoint_host RTC_GUARDED_BY(lock);
  std::set<int> reported_codes RTC_GUARDED_BY(lock);
};
Tracking& Process() {
  static Tracking* const tracking = new Tracking;
  return *tracking;
}

size_t DiscardBody(void* bytes, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(static_cast<char*>(bytes),
                                         size * count);
  return size * count;
}

}  // namespace

void SetWebTrackingEndpointHost(const std::string& host) {
  Tracking& tracking = Process();
  rtc::MutexLock lock(&tracking.lock);
  tracking.endpoint_host = host;
}

std::string WebTrackingEndpointHost() {
  Tracking& tracking = Process();
  rtc::MutexLock lock(&tracking.lock);
  return tracking.endpoint_host;
}

std::string WebTrackingUrl(const std::map<std::string, std::string>& fields) {
  std::string url = std::string("http://") + kProject + "." +
                    WebTrackingEndpointHost() + "/logstores/" + kLogStore +
                    "/track?APIVersion=0.6.0";
  for (const auto& field : fields) {
    url += "&" + field.first + "=" + UrlEncode(field.second);
  }
  return url + "&osn=";
}

bool sendWebTracking(const std::map<std::string, std::string>& fields) {
  if (WebTrackingEndpointHost().empty()) return false;
  std::string url = WebTrackingUrl(fields);
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  struct curl_slist* headers = curl_slist_append(
      nullptr, "Content-Type: application/json;charset=UTF-8");
  if (!headers) {
    curl_easy_cleanup(curl);
    return false;
  }
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    componentLog(kComponentLogTag, 3, "Send web tracking failed, url:%s, error: %s",
                 url.c_str(), curl_easy_strerror(code));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return code == CURLE_OK;
}

void reportSendError(int code, const std::string& request_id,
                     const std::string& message, const std::string& session_id,
                     const std::string& key_id) {
  {
    Tracking& tracking = Process();
    rtc::MutexLock lock(&tracking.lock);
    if (!tracking.reported_codes.insert(code).second) return;
  }
  componentLog(kComponentLogTag, 3, "send log error %d, requestId %s, message: %s", code,
               request_id.c_str(), message.c_str());
  sendWebTracking({{"atid", key_id},
                   {"errrqeid", request_id},
                   {"errtype", std::to_string(code)},
                   {"evetid", "70016"},
                   {"sesid", session_id}});
}

void reportUploadFailure(int status, const std::string& message,
                         const std::string& request_id,
                         const std::string& file_path,
                         const std::string& object_name,
                         const std::string& session_id,
                         const std::string& endpoint,
                         const std::string& key_id) {
  sendWebTracking({{"atendpt", endpoint},
                   {"atid", key_id},
                   {"errmsg", message},
                   {"errrqeid", request_id},
                   {"errtype", std::to_string(status)},
                   {"evetid", "70017"},
                   {"sesid", session_id},
                   {"upfile", file_path},
                   {"uppaht", object_name}});
}

void reportUploadError(int error_type, const std::string& message,
                       const std::string& session_id,
                       const std::string& app_id) {
  sendWebTracking({{"apid", app_id},
                   {"errmsg", message},
                   {"errtype", std::to_string(error_type)},
                   {"evetid", "70017"},
                   {"sesid", session_id}});
}

void reportUploadAttempt(const std::string& session_id,
                         const std::string& app_id, int attempt) {
  sendWebTracking({{"apid", app_id},
                   {"evetid", "70018"},
                   {"reqtm", std::to_string(attempt)},
                   {"sesid", session_id}});
}

void ForgetReportedSendErrorsForTesting() {
  Tracking& tracking = Process();
  rtc::MutexLock lock(&tracking.lock);
  tracking.reported_codes.clear();
}
