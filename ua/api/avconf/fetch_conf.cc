#include "ua/api/avconf/fetch_conf.h"

#include <memory>

#include <json/json.h>

#include "ua/base/http_utils.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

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
  std::lock_guard<std::mutex> hold(mutex_);
  stopped_ = true;
  http_.SetAbort();
  return 0;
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
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopped_ = false;
  }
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
  for (int i = 0; i < attempts && !success; ++i) {
    bool stopping;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping = stopped_;
    }
    if (stopping) break;
    RTC_LOG(LS_INFO) << "retry times " << i << ", max retry times " << attempts
                     << ", stoping " << stopping;
    http_.PostMulti("avconf", url, body,
                    [&](const std::string&, int32_t code, const std::string& answer) {
                      RTC_LOG(LS_INFO) << "Fetch AVConfig " << answer;
                      success = code == 200 && !answer.empty();
                      response = success ? answer : std::string();
                    });
  }
  RTC_LOG(LS_INFO) << "avconfig time cost " << (rtc::TimeUTCMicros() / 1000 - start_ms);
  RTC_LOG(LS_INFO) << "Release All";
  callback(success, ParseConfigMap(tid, response));
  return 0;
}
