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

ConfFetcher::Transfer::~Transfer() {
  if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
  if (multi != nullptr) curl_multi_cleanup(multi);
  if (easy != nullptr) curl_easy_cleanup(easy);
}

// The request carries the one header of the configuration service, the JSON
// content type: no User-Agent and no form content type of libcurl's own.
int ConfFetcher::FetchOnce(const AuthInfo& auth, const std::string& profile, Transfer* transfer) {
  RTC_LOG(LS_INFO) << "profile " << profile;
  if (profile.empty()) {
    RTC_LOG_TAG(LS_ERROR, "PASS_KIVSDK_AVConfFetcher") << "[AVCF]Failed to get platform profile!";
    return -1;
  }
  const std::string server = auth.gslb.empty() ? std::string() : auth.gslb.front();
  tid_ = CreateRandomAlnumString(20);
  body_ = profile;
  RTC_LOG(LS_INFO) << "request body is " << body_;
  RTC_LOG(LS_INFO) << "request body cstr is " << body_.c_str();
  const std::string url = BuildRequest(tid_, auth, server);
  if (url.empty()) {
    RTC_LOG_TAG(LS_ERROR, "PASS_KIVSDK_AVConfFetcher") << "[AVCF]No gslb server to connect!";
    return -1;
  }
  CURL* easy = transfer->easy;
  if (easy == nullptr) {
    RTC_LOG_TAG(LS_ERROR, "PASS_KIVSDK_AVConfFetcher") << "[AVCF]Failed to initialize curl!";
    return -1;
  }
  transfer->headers = curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
  if (transfer->headers == nullptr) {
    RTC_LOG_TAG(LS_ERROR, "PASS_KIVSDK_AVConfFetcher")
        << "[AVCF]Failed to initialize content type!";
    return -1;
  }
  const std::string pin = ResolvePin(auth);
  if (!pin.empty()) transfer->resolve = curl_slist_append(nullptr, pin.c_str());
  response_.clear();
  curl_transfer::SetCommonOptions(easy, url, &response_);
  curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, kDnsCacheSeconds);
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  if (transfer->resolve != nullptr) curl_easy_setopt(easy, CURLOPT_RESOLVE, transfer->resolve);
  return 0;
}

bool ConfFetcher::Attempt(Transfer* transfer) {
  curl_multi_add_handle(transfer->multi, transfer->easy);
  bool success = false;
  curl_transfer::RunMultiLoop(
      transfer->multi, kAttemptLimitMs,
      [&](CURLMsg* message) {
        long status = 0;
        if (message->data.result == CURLE_OK)
          curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        RTC_LOG(LS_INFO) << "Fetch AVConfig " << response_;
        success = status == 200 && !response_.empty();
        return true;
      },
      [this] { return stopped_.load(); });
  // A failed (or cut short) transfer leaves the multi handle, so that the
  // next attempt adds it again and starts over.
  if (!success) {
    curl_multi_remove_handle(transfer->multi, transfer->easy);
    response_.clear();
  }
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
  const std::string profile_text = profile ? profile() : std::string();
  bool success = false;
  {
    Transfer transfer;
    transfer.multi = curl_multi_init();
    transfer.easy = curl_easy_init();
    if (transfer.multi == nullptr) {
      RTC_LOG(LS_ERROR) << "multi curl init failed";
      callback(false, Entries());
      return -1;
    }
    if (FetchOnce(auth, profile_text, &transfer) != 0) {
      RTC_LOG(LS_INFO) << "Release All";
      callback(false, Entries());
      RTC_LOG(LS_ERROR) << "init easy curl failed";
      return -1;
    }
    const int attempts = extended_retries ? 3 : 1;
    for (int i = 0; i < attempts && !success && !stopped_; ++i) {
      RTC_LOG(LS_INFO) << "retry times " << i << ", max retry times " << attempts
                       << ", stoping " << stopped_.load();
      success = Attempt(&transfer);
    }
    RTC_LOG(LS_INFO) << "avconfig time cost " << (rtc::TimeUTCMicros() / 1000 - start_ms);
    RTC_LOG(LS_INFO) << "Release All";
  }
  ParseResponse(keyword_values ? keyword_values() : std::map<std::string, std::string>(),
                profile_text, response_);
  callback(success, ParseConfigMap(tid_, response_));
  return 0;
}
