#include "ua/base/http_dns.h"

#include <curl/curl.h>
#include <json/json.h>

#include <cstdlib>
#include <memory>

#include <sstream>

#include "ua/base/curl_transfer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace {

constexpr int kServiceCount = 4;
constexpr long kQueryTimeoutMs = 10000;

rtc::Mutex g_dns_mutex;
HttpDnsSettings g_dns_settings RTC_GUARDED_BY(g_dns_mutex);

struct DnsRequest {
  CURL* easy = nullptr;
  curl_slist* resolve = nullptr;
  std::string url;
  std::string body;
};

}  // namespace

void SetHttpDnsSettings(const HttpDnsSettings& settings) {
  rtc::MutexLock lock(&g_dns_mutex);
  g_dns_settings = settings;
}

HttpDnsSettings GetHttpDnsSettings() {
  rtc::MutexLock lock(&g_dns_mutex);
  return g_dns_settings;
}

int AppendHttpDnsAddresses(const std::string& answer, std::vector<std::string>* addresses) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  Json::Value root;
  std::string errors;
  std::istringstream in(answer);
  if (!Json::parseFromStream(builder, in, &root, &errors)) return 0;
  if (!root.isObject() || !root.isMember("ips") || !root["ips"].isArray()) return 0;
  int appended = 0;
  for (const Json::Value& ip : root["ips"]) {
    if (!ip.isString()) continue;
    addresses->push_back(ip.asString());
    ++appended;
  }
  return appended;
}

std::string HttpClient::QueryHttpDns(const std::string& host,
                                     const std::string& custom_address) {
  if (host.empty()) return std::string();
  const HttpDnsSettings settings = GetHttpDnsSettings();
  if (settings.service_addresses.size() < kServiceCount) {
    RTC_LOG_TAG(LS_ERROR, curl_transfer::kLogTag) << "[HTTP] httpdns needs " << kServiceCount
                            << " service addresses, has " << settings.service_addresses.size();
    return std::string();
  }
  int order[kServiceCount] = {0, 1, 2, 3};
  for (int i = 1; i < kServiceCount; ++i) {
    int j = rand() % (i + 1);
    std::swap(order[i], order[j]);
  }

  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return std::string();
  DnsRequest requests[kServiceCount];
  for (int k = 0; k < kServiceCount; ++k) {
    DnsRequest& request = requests[k];
    const std::string& service = settings.service_addresses[order[k]];
    request.easy = curl_easy_init();
    if (request.easy == nullptr) continue;
    request.url = "http://" + service + "/" + settings.account +
                  "/d?host=" + curl_transfer::EscapeForUrl(host);
    RTC_LOG_TAG(LS_INFO, curl_transfer::kLogTag) << "[HTTP] Visiting " << request.url << ", custom name2ips "
                           << custom_address;
    if (!custom_address.empty()) {
      request.resolve = curl_slist_append(
          nullptr, curl_transfer::PinnedResolveEntry(request.url, custom_address).c_str());
      curl_easy_setopt(request.easy, CURLOPT_RESOLVE, request.resolve);
    }
    curl_transfer::SetCommonOptions(request.easy, request.url, &request.body);
    // The queries carry no secret: their transfers are always traced.
    curl_easy_setopt(request.easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(request.easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(request.easy, CURLOPT_TIMEOUT_MS, kQueryTimeoutMs);
    curl_easy_setopt(request.easy, CURLOPT_USERAGENT, curl_transfer::UserAgent());
    curl_multi_add_handle(multi, request.easy);
  }

  auto number_of = [&](CURL* easy) {
    for (int k = 0; k < kServiceCount; ++k) {
      if (requests[k].easy == easy) return k;
    }
    return -1;
  };
  std::string result;
  curl_transfer::RunMultiLoop(
      multi, kQueryTimeoutMs,
      [&](CURLMsg* message) {
        const int k = number_of(message->easy_handle);
        const std::string url = k < 0 ? std::string("N/A") : requests[k].url;
        if (message->data.result != CURLE_OK || k < 0) {
          long os_error = 0;
          curl_easy_getinfo(message->easy_handle, CURLINFO_OS_ERRNO, &os_error);
          RTC_LOG_TAG(LS_INFO, curl_transfer::kLogTag) << "[HTTP] httpdns oserr " << os_error << " "
                                 << " cerr " << curl_easy_strerror(message->data.result)
                                 << " w.r.t. " << " # " << k << " " << url;
          return false;
        }
        long status = 0;
        double connect_s = 0, total_s = 0;
        curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(message->easy_handle, CURLINFO_CONNECT_TIME, &connect_s);
        curl_easy_getinfo(message->easy_handle, CURLINFO_TOTAL_TIME, &total_s);
        RTC_LOG_TAG(LS_INFO, curl_transfer::kLogTag) << "[HTTP] httpdns conn_tm " << connect_s << "s total_tm "
                               << total_s << "s, requesting " << "#" << k << " " << url
                               << ", resp " << requests[k].body;
        // The first valid answer wins, not the first completion: an error page
        // or an answer without addresses waits for the other services.
        std::vector<std::string> probe;
        if (status >= 200 && status < 300 &&
            AppendHttpDnsAddresses(requests[k].body, &probe) > 0) {
          result = requests[k].body;
          return true;
        }
        RTC_LOG_TAG(LS_WARNING, curl_transfer::kLogTag) << "[HTTP] httpdns answer #" << k << " status " << status
                                  << " holds no address, waiting for the others";
        return false;
      },
      [] { return false; });

  for (DnsRequest& request : requests) {
    if (request.easy == nullptr) continue;
    curl_multi_remove_handle(multi, request.easy);
    curl_easy_cleanup(request.easy);
    curl_slist_free_all(request.resolve);
  }
  curl_multi_cleanup(multi);
  return result;
}

HttpDns::HttpDns() = default;
HttpDns::~HttpDns() = default;

bool HttpDns::Resolve(const std::string& host, std::vector<std::string>* addresses) {
  if (host.empty()) return false;
  size_t slashes = host.find("//");
  const std::string name = slashes == std::string::npos ? host : host.substr(slashes + 2);
  const std::string answer = QueryHttpDns(name, std::string());
  if (answer.empty()) return false;
  return AppendHttpDnsAddresses(answer, addresses) > 0;
}
