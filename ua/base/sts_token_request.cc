#include "ua/base/sts_token_request.h"

#include <curl/curl.h>
#include <json/json.h>

#include <memory>

#include "ua/base/curl_transfer.h"
#include "ua/base/sts_utils.h"
#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/messagedigest.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr char kModuleTag[] = "PAAS_KIVSDK";
constexpr char kLogTag[] = "StsToken";
constexpr long kTimeoutMs = 5000;
constexpr char kLogProject[] = "kiv-rtc-sz";
constexpr char kLogStore[] = "client";

// The process's settings, made once and never destroyed.
struct ProcessSettings {
  rtc::Mutex lock;
  StsSettings settings RTC_GUARDED_BY(lock);
};
ProcessSettings& Process() {
  static ProcessSettings* const process = new ProcessSettings;
  return *process;
}

#define STS_LOG_ERROR RTC_LOG_TAG(LS_ERROR, kModuleTag, kLogTag)

bool ParseJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), value, &errors) &&
         value->isObject();
}

bool HasStrings(const Json::Value& value, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (!value.isMember(name) || !value[name].isString()) return false;
  }
  return true;
}

// The texts of one kind of request.
struct Kind {
  const char* action;
  const char* member;
  const char* request_failed;
  const char* response_failed;
  const char* decode_failed;
  const char* result_failed;
};

constexpr Kind kVesk = {"AssumeVeskRole", "VeskAuthResult", "Request vesk sts token failed",
                        "Parse vesk sts token response result failed",
                        "Decode vesk auth result failed", "Parse vesk token response result failed"};
constexpr Kind kBrix = {"AssumeBrixRole", "BrixAuthResult", "Request brix sts token failed",
                        "Parse brix sts token response result failed",
                        "Decode brix auth result failed", "Parse brix response result failed"};

// Sends the request of `kind` and parses its answer down to the inner JSON
// object, which must hold `required` as strings.
bool RequestAnswer(const Kind& kind, const std::string& client_id,
                   std::initializer_list<const char*> required, Json::Value* answer) {
  std::map<std::string, std::string> params;
  params["Action"] = kind.action;
  BuildStsRequestParams(client_id, &params);
  std::string response;
  if (!SendStsRequest(BuildStsRequestUrl(GetStsSettings().service_url, params), &response)) {
    STS_LOG_ERROR << kind.request_failed;
    return false;
  }
  Json::Value outer;
  if (!ParseJson(response, &outer) || !HasStrings(outer, {kind.member})) {
    STS_LOG_ERROR << kind.response_failed;
    return false;
  }
  const std::string encoded = outer[kind.member].asString();
  std::string decoded;
  rtc::Base64::DecodeFromArray(encoded.data(), encoded.size(), rtc::Base64::DO_STRICT, &decoded,
                               nullptr);
  if (decoded.empty()) {
    STS_LOG_ERROR << kind.decode_failed;
    return false;
  }
  if (!ParseJson(decoded, answer) || !HasStrings(*answer, required)) {
    STS_LOG_ERROR << kind.result_failed;
    return false;
  }
  return true;
}

}  // namespace

void SetStsSettings(const StsSettings& settings) {
  ProcessSettings& process = Process();
  rtc::MutexLock lock(&process.lock);
  process.settings = settings;
}

StsSettings GetStsSettings() {
  ProcessSettings& process = Process();
  rtc::MutexLock lock(&process.lock);
  return process.settings;
}

bool RequestVeskStsToken(const std::string& client_id, VeskStsInfo* info) {
  Json::Value answer;
  if (!RequestAnswer(kVesk, client_id,
                     {"SecurityToken", "AccessKeyId", "AccessKeySecret", "Expiration"}, &answer)) {
    return false;
  }
  info->access_key_id = answer["AccessKeyId"].asString();
  info->access_key_secret = answer["AccessKeySecret"].asString();
  info->security_token = answer["SecurityToken"].asString();
  info->expiration = ParseExpirationTime(answer["Expiration"].asString());
  info->region_endpoint = GetStsSettings().log_endpoint;
  info->project = kLogProject;
  info->log_store_stats = kLogStore;
  return true;
}

bool RequestBrixStsToken(const std::string& client_id, BrixStsInfo* info) {
  Json::Value answer;
  if (!RequestAnswer(kBrix, client_id,
                     {"SecurityToken", "AccessKeyId", "AccessKeySecret", "Expiration", "Endpoint",
                      "BucketName"},
                     &answer)) {
    return false;
  }
  info->access_key_id = answer["AccessKeyId"].asString();
  info->access_key_secret = answer["AccessKeySecret"].asString();
  info->security_token = answer["SecurityToken"].asString();
  info->region_endpoint = answer["Endpoint"].asString();
  info->bucket_name = answer["BucketName"].asString();
  info->expiration = ParseExpirationTime(answer["Expiration"].asString());
  return true;
}

void BuildStsRequestParams(const std::string& client_id,
                           std::map<std::string, std::string>* params) {
  const std::string auth_timestamp = std::to_string(rtc::TimeUTCMicros() / 1000);
  std::map<std::string, std::string>& p = *params;
  p["Source"] = "CLIENT";
  p["BusinessType"] = "RTC";
  p["AppVersion"] = "1.0";
  p["Version"] = "2017-03-14";
  p["AuthTimestamp"] = auth_timestamp;
  p["ClientId"] = client_id;
  p["TerminalType"] = "";
  p["DeviceModel"] = "";
  p["AuthInfo"] = rtc::ComputeDigest(
      "md5", client_id + "|" + GetStsSettings().client_auth_constant + "|" + auth_timestamp);
  p["Format"] = "JSON";
  p["SignatureMethod"] = "HMAC-SHA1";
  p["SignatureVersion"] = "1.0";
  p["Timestamp"] = FormatUtcTimestamp(0);
  p["SignatureNonce"] = GenerateNonce(64);
}

std::string BuildStsRequestUrl(const std::string& service_url,
                               const std::map<std::string, std::string>& params) {
  std::string url = service_url + "?";
  for (const auto& param : params) url += "&" + param.first + "=" + param.second;
  return url;
}

bool SendStsRequest(const std::string& url, std::string* response) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    STS_LOG_ERROR << "Failed to init curl for STS request";
    return false;
  }
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
  if (headers == nullptr) {
    STS_LOG_ERROR << "Failed to initialize curl content type!";
    curl_easy_cleanup(easy);
    return false;
  }
  curl_transfer::SetCommonOptions(easy, url, response);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kTimeoutMs);
  const CURLcode code = curl_easy_perform(easy);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  if (code != CURLE_OK) {
    STS_LOG_ERROR << "Send request failed, url: " << curl_transfer::LoggedUrl(url)
                  << " error is: " << curl_easy_strerror(code) << "!";
    return false;
  }
  return true;
}
