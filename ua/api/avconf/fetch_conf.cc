#include "ua/api/avconf/fetch_conf.h"

#include "ua/api/avconf/conf_json.h"
#include "ua/api/avconf/sdk_exp_parser.h"
#include "ua/base/curl_transfer.h"
#include "ua/base/http_utils.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr int64_t kAttemptLimitMs = 10000;
constexpr long kDnsCacheSeconds = 7200;

// The "data" object of an answer with "code" 0 (an integral number within
// 32 bits); null otherwise.
const Json::Value* AcceptedData(const Json::Value& root) {
  if (!root.isObject()) return nullptr;
  const Json::Value& code = root["code"];
  const Json::Value& data = root["data"];
  if (!code.isInt() || code.asInt() != 0 || !data.isObject()) return nullptr;
  return &data;
}

// The resolve-list entry pinning the first resolved allocation host to its
// first address; empty when there is none.
std::string ResolvePin(const AuthInfo& auth) {
  if (auth.gslbAddresses.empty()) return std::string();
  const auto& first = *auth.gslbAddresses.begin();
  if (first.second.empty()) return std::string();
  std::string pin = curl_transfer::PinnedResolveEntry(first.first, first.second.front());
  RTC_LOG_TAG(LS_INFO, "PASS_KIVSDK_AVConfFetcher")
      << "[AVCF]HTTP VISIT ADD RESOLE post:" << pin.find(':');
  return pin;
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
bool ConfFetcher::PostOnce(const std::string& url, const std::string& pin,
                           const std::string& body, std::string* response) {
  response->clear();
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
  curl_slist* resolve = pin.empty() ? nullptr : curl_slist_append(nullptr, pin.c_str());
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
    if (resolve != nullptr) curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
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
  curl_slist_free_all(resolve);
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
  ParseConfJson(response, &root);
  const Json::Value* data = AcceptedData(root);
  if (data == nullptr || !(*data)["tid"].isString() || (*data)["tid"].asString() != tid)
    return entries;
  for (const char* key : {"config", "user_specified", "user_specifed_group"}) {
    if (data->isMember(key)) entries[key] = CompactConfJson((*data)[key]);
  }
  return entries;
}

void ConfFetcher::ParseResponse(const std::map<std::string, std::string>& keyword_values,
                                const std::string& profile, const std::string& response) {
  for (const auto& [field, value] : keyword_values) ExpParser::SetKeywordValue(field, value);
  Json::Value root;
  if (ParseConfObject(profile, &root)) {
    for (const char* keyword : {"OST", "BRD", "MDL"}) {
      const std::string field = ExpParser::KeywordField(keyword);
      if (root[field].isString()) ExpParser::SetKeywordValue(field, root[field].asString());
    }
  }
  root = Json::Value();
  ParseConfJson(response, &root);
  const Json::Value* data = AcceptedData(root);
  if (data == nullptr) return;
  const std::string appid = ExpParser::KeywordField("AID");
  if ((*data)[appid].isString()) ExpParser::SetKeywordValue(appid, (*data)[appid].asString());
  const Json::Value& group = (*data)["user_specifed_group"];
  const std::string groupid = ExpParser::KeywordField("GID");
  if (group.isObject() && group[groupid].isString())
    ExpParser::SetKeywordValue(groupid, group[groupid].asString());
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
  const std::string pin = ResolvePin(auth);
  const int attempts = extended_retries ? 3 : 1;
  bool success = false;
  std::string response;
  for (int i = 0; i < attempts && !success && !stopped_; ++i) {
    RTC_LOG(LS_INFO) << "retry times " << i << ", max retry times " << attempts
                     << ", stoping " << stopped_.load();
    success = PostOnce(url, pin, body, &response);
  }
  RTC_LOG(LS_INFO) << "avconfig time cost " << (rtc::TimeUTCMicros() / 1000 - start_ms);
  RTC_LOG(LS_INFO) << "Release All";
  ParseResponse(keyword_values ? keyword_values() : std::map<std::string, std::string>(), body,
                response);
  callback(success, ParseConfigMap(tid, response));
  return 0;
}
