#include "ua/base/http_client.h"

#include <curl/curl.h>

#include "ua/base/curl_transfer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace {

constexpr long kPostJsonTimeoutMs = 15000;
constexpr long kPostMultiTimeoutMs = 10000;
constexpr long kMaxRedirects = 5;
constexpr CURLcode kTooManyRedirects = CURLE_TOO_MANY_REDIRECTS;  // 47

rtc::Mutex g_settings_mutex;
HttpClientSettings g_settings RTC_GUARDED_BY(g_settings_mutex);

}  // namespace

void SetHttpClientSettings(const HttpClientSettings& settings) {
  rtc::MutexLock lock(&g_settings_mutex);
  g_settings = settings;
}

HttpClientSettings GetHttpClientSettings() {
  rtc::MutexLock lock(&g_settings_mutex);
  return g_settings;
}

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

void HttpClient::SetAbort() { abort_ = true; }

std::string HttpClient::PostJson(const std::string& url, const std::string& pinned_address,
                                 uint8_t retries) {
  std::string body;
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    RTC_LOG_TAG(LS_ERROR, curl_transfer::kLogTag) << "[HTTP] Failed to initialize curl!";
    return body;
  }
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
  if (headers == nullptr) {
    curl_easy_cleanup(easy);
    RTC_LOG_TAG(LS_ERROR, curl_transfer::kLogTag) << "[HTTP] Failed to initialize content type!";
    return body;
  }
  curl_slist* resolve = nullptr;
  if (!pinned_address.empty()) {
    const std::string entry = curl_transfer::PinnedResolveEntry(url, pinned_address);
    RTC_LOG_TAG(LS_VERBOSE, curl_transfer::kLogTag) << "[HTTP] HTTP VISIT ADD RESOLE post:" << entry.size();
    resolve = curl_slist_append(nullptr, entry.c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
  }
  curl_transfer::SetCommonOptions(easy, url, &body);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);

  const std::string logged_url = curl_transfer::LoggedUrl(url);
  for (int attempt = 0; attempt <= retries; ++attempt) {
    RTC_LOG_TAG(LS_INFO, curl_transfer::kLogTag) << "[HTTP] Visiting " << logged_url << ",address_ip:"
                           << pinned_address;
    RTC_LOG_TAG(LS_INFO, curl_transfer::kLogTag) << "[HTTP] Current Fetch AVConf TimeOut: " << kPostJsonTimeoutMs
                           << "  retryTimes: " << attempt;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kPostJsonTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kPostJsonTimeoutMs);
    const CURLcode result = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK && status < 400) {
      RTC_LOG_TAG(LS_INFO, curl_transfer::kLogTag) << "[HTTP] Got avconf response ";
      break;
    }
    body.clear();
    // An error status is a failure too: its page must never pass for the payload.
    RTC_LOG_TAG(LS_WARNING, curl_transfer::kLogTag) << "[HTTP] Visit " << logged_url << " failed, error is "
                              << (result == CURLE_OK ? "HTTP status " + std::to_string(status)
                                                     : std::string(curl_easy_strerror(result)))
                              << "!";
  }
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
  curl_easy_cleanup(easy);
  return body;
}

void HttpClient::PostMulti(const std::string& tag, const std::string& url,
                           const std::string& body, const ResultCallback& callback) {
  if (url.empty() || body.empty()) {
    callback(tag, 0, std::string());
    return;
  }
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    RTC_LOG(LS_ERROR) << "error multi_handle is nullptr";
    callback(tag, 0, std::string());
    return;
  }
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    RTC_LOG(LS_ERROR) << "error curl_handle is nullptr";
    curl_multi_cleanup(multi);
    callback(tag, 0, std::string());
    return;
  }
  const std::string logged_url = curl_transfer::LoggedUrl(url);
  RTC_LOG(LS_INFO) << "request url " << logged_url;

  std::string response;
  curl_transfer::SetCommonOptions(easy, url, &response);
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kPostMultiTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, curl_transfer::UserAgent());
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_multi_add_handle(multi, easy);

  int32_t code = 0;
  curl_transfer::RunMultiLoop(
      multi, kPostMultiTimeoutMs,
      [&](CURLMsg* message) {
        if (message->data.result == kTooManyRedirects) {
          code = 302;
          RTC_LOG(LS_INFO) << "too many redirects, please retry again";
          return true;
        }
        if (message->data.result == CURLE_OK) {
          long status = 0;
          double connect_s = 0, total_s = 0;
          curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
          curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME, &connect_s);
          curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME, &total_s);
          code = static_cast<int32_t>(status);
          // Bodies may carry credentials: only their size is logged.
          RTC_LOG(LS_INFO)
              << "httpdns conn_tm " << connect_s << "s total_tm " << total_s
              << "s, requesting " << ", resp " << response.size() << " bytes";
          return true;
        }
        long os_error = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
        RTC_LOG(LS_INFO) << "httpdns oserr " << os_error << ", curl result "
                                        << static_cast<int>(message->data.result);
        return false;
      },
      [this] { return abort_.load(); });

  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  RTC_LOG(LS_INFO) << "resp is " << response.size() << " bytes";
  callback(tag, code, response);
}
