#include "ua/api/avconf/fetch_conf.h"

#include <memory>

#include <json/json.h>

#include "ua/base/curl_transfer.h"
#include "ua/base/http_utils.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr int64_t kAttemptLimitMs = 10000;
constexpr long kDnsCacheSeconds = 7200;

bool ParseObject(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), root, &errors) &&
         root->isObject();
}

bool IsZeroCode(const Json::Value& code) {
  if (code.isInt()) return code.asInt() == 0;
  return code.isDouble() && code.asDouble() == 0.0;
}

}  // namespace

ConfFetcher::ConfFetcher() = default;

ConfFetcher::~ConfFetcher() { RTC_LOG(LS_INFO) << "~ConfFetcher"; }

int ConfFetcher::Stop() {
  stopped_ = true;
  return 0;
}

// The request carries the one header of the configuration service, the JSON
// content type: no User-Agent and no form content type of libcurl's own.
bool ConfFetcher::PostOnce(const std::string& url, const std::string& body,
                           std::string* response) {
  response->clear();
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
  bool success = false;
  if (multi == nullptr || easy == nullptr || headers == nullptr) {
    RTC_LOG_TAG(LS_ERROR, "PASS_KIVSDK_AVConfFetcher")
        << (headers == nullptr ? "[AVCF]Failed to initialize content type!"
                               : "[AVCF]Failed to initialize curl!");
  } else {
    curl_transfer::SetCommonOptions(easy, url, response);
    curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, kDnsCacheSeconds);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_multi_add_handle(multi, easy);
    curl_transfer::RunMultiLoop(
        multi, kAttemptLimitMs,
        [&](CURLMsg* message) {
          long status = 0;
          if (message->data.result == CURLE_OK)
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
          RTC_LOG(LS_INFO) << "Fetch AVConfig " << *response;
          success = status == 200 && !response->empty();
          return true;
        },
        [this] { return stopped_.load(); });
    curl_multi_remove_handle(multi, easy);
  }
  curl_slist_free_all(headers);
  if (easy != nullptr) curl_easy_cleanup(easy);
  if (multi != nullptr) curl_multi_cleanup(multi);
  if (!success) response->clear();
  return success;
}

std::string ConfFetcher::BuildRequest(const std::string& tid, const AuthInfo& auth,
                                      const std::string& server) {
  if (server.empty()) return std::string();
  std::map<std::string, std::string> query = {
      {"appid", auth.appid},     {"nonce", auth.nonce},
      {"room", auth.channel},    {"session", auth.session},
      {"tid", tid},              {"timestamp", std::to_string(auth.timestamp)},
      {"token", auth.token},     {"userid", auth.user_id}};
  if (auth.generate_session) query["tokensid"] = "false";
  return BuildQueryString(server + "/gslb/v1/adapt", query);
}

ConfFetcher::Entries ConfFetcher::ParseConfigMap(const std::string& tid,
                                                 const std::string& response) {
  Entries entries;
  Json::Value root;
  if (!ParseObject(response, &root) || !root.isMember("code") || !IsZeroCode(root["code"]))
    return entries;
  const Json::Value& data = root["data"];
  if (!data.isObject() || !data["tid"].isString() || data["tid"].asString() != tid)
    return entries;
  Json::FastWriter writer;
  for (const char* key : {"config", "user_specified", "user_specifed_group"}) {
    if (data.isMember(key)) entries[key] = writer.write(data[key]);
  }
  return entries;
}

int ConfFetcher::FetchWithRetry(
    const AuthInfo& auth, bool extended_retries,
    const std::function<std::map<std::string, std::string>()>& keyword_values,
    const std::function<std::string()>& profile, const ResultCallback& callback) {
  stopped_ = false;
  const int64_t start_ms = rtc::TimeUTCMicros() / 1000;
  const std::string body = profile ? profile() : std::string();
  const std::string server = auth.gslb.empty() ? std::string() : auth.gslb.front();
  const std::string tid = CreateRandomAlnumString(20);
  const std::string url = BuildRequest(tid, auth, server);
  if (body.empty() || url.empty()) {
    RTC_LOG_TAG(LS_ERROR, "PASS_KIVSDK_AVConfFetcher")
        << (body.empty() ? "[AVCF]Failed to get platform profile!"
                         : "[AVCF]No gslb server to connect!");
    RTC_LOG(LS_INFO) << "Release All";
    callback(false, Entries());
    RTC_LOG(LS_ERROR) << "init easy curl failed";
    return -1;
  }
  // Keyword values feed the experiment expressions, which come with the
  // remote configuration stack; the provider is asked all the same.
  if (keyword_values) keyword_values();

  const int attempts = extended_retries ? 3 : 1;
  bool success = false;
  std::string response;
  for (int i = 0; i < attempts && !success && !stopped_; ++i) {
    RTC_LOG(LS_INFO) << "retry times " << i << ", max retry times " << attempts
                     << ", stoping " << stopped_.load();
    success = PostOnce(url, body, &response);
  }
  RTC_LOG(LS_INFO) << "avconfig time cost " << (rtc::TimeUTCMicros() / 1000 - start_ms);
  RTC_LOG(LS_INFO) << "Release All";
  callback(success, ParseConfigMap(tid, response));
  return 0;
}
