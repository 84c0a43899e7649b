#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"

#include <curl/curl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_md5.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_clock.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/base/sha1.h"

namespace {

constexpr char kUserAgent[] = "log-c-lite_0.1.0";
constexpr char kApiVersion[] = "x-log-apiversion:0.6.0";
constexpr char kCompressType[] = "x-log-compresstype:lz4";
constexpr char kSignatureMethod[] = "x-log-signaturemethod:hmac-sha1";
constexpr char kContentType[] = "application/x-protobuf";
constexpr char kTokenHeader[] = "x-zcs-security-token:";
constexpr int kDefaultSendTimeoutSec = 15;

// The answer comes from outside: of its body and of its "x-log-" header
// lines only the first kMaxAnswerBytes each are kept, the rest is read and
// dropped.
constexpr size_t kMaxAnswerBytes = 64 * 1024;

void AppendBounded(std::string* out, const char* bytes, size_t length) {
  if (out->size() >= kMaxAnswerBytes) return;
  out->append(bytes, std::min(length, kMaxAnswerBytes - out->size()));
}

size_t CollectBody(void* bytes, size_t size, size_t count, void* out) {
  AppendBounded(static_cast<std::string*>(out), static_cast<char*>(bytes),
                size * count);
  return size * count;
}

size_t CollectLogHeader(void* bytes, size_t size, size_t count, void* out) {
  size_t length = size * count;
  auto* headers = static_cast<std::string*>(out);
  // Whole lines only: a line that does not fit any more is dropped.
  if (length > 6 && memcmp(bytes, "x-log-", 6) == 0 &&
      headers->size() + length <= kMaxAnswerBytes) {
    headers->append(static_cast<char*>(bytes), length);
  }
  return length;
}

}  // namespace

std::string log_put_url(const log_put_target& target) {
  return target.scheme + target.project + "." + target.endpoint +
         "/logstores/" + target.logstore + "/shards/lb";
}

std::string log_put_date(int64_t seconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed",
                                      "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  time_t t = static_cast<time_t>(seconds);
  struct tm utc;
  gmtime_r(&t, &utc);
  char text[64];
  snprintf(text, sizeof(text), "%s, %02d %s %d %02d:%02d:%02d GMT",
           kDays[utc.tm_wday], utc.tm_mday, kMonths[utc.tm_mon],
           utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string log_put_signature(const std::string& secret,
                              const std::string& text) {
  uint8_t mac[kSha1DigestSize];
  hmac_sha1_bits(mac, reinterpret_cast<const uint8_t*>(secret.data()),
                 static_cast<uint32_t>(secret.size() * 8),
                 reinterpret_cast<const uint8_t*>(text.data()),
                 static_cast<uint32_t>(text.size() * 8));
  char encoded[40];
  int length = brx_base64_encode(mac, kSha1DigestSize, encoded);
  return std::string(encoded, length);
}

log_put_request build_put_logs_request(const log_put_target& target,
                                       const log_producer_credentials& creds,
                                       const log_send_buffer& buffer,
                                       const log_put_settings& settings,
                                       int64_t now_sec) {
  std::string date = log_put_date(now_sec + settings.ntp_time_offset);
  char md5[33];
  brx_md5_hex(buffer.data.data(), buffer.packed_length, md5);
  bool lz4 = settings.compress_type == 1;
  bool token = !creds.token.empty();
  std::string raw_size = std::to_string(buffer.raw_length);
  std::string resource = "/logstores/" + target.logstore + "/shards/lb";

  log_put_request request;
  std::string& sign = request.string_to_sign;
  sign = std::string("POST\n") + md5 + "\n" + kContentType + "\n" + date + "\n";
  if (token) sign += kTokenHeader + creds.token + "\n";
  sign += std::string(kApiVersion) + "\n";
  sign += "x-log-bodyrawsize:" + raw_size + "\n";
  if (lz4) sign += std::string(kCompressType) + "\n";
  sign += std::string(kSignatureMethod) + "\n" + resource;

  std::vector<std::string>& h = request.headers;
  h.push_back(std::string("Content-Type:") + kContentType);
  h.push_back(kApiVersion);
  if (lz4) h.push_back(kCompressType);
  if (token) h.push_back(kTokenHeader + creds.token);
  h.push_back(kSignatureMethod);
  h.push_back("Date:" + date);
  h.push_back(std::string("Content-MD5:") + md5);
  h.push_back("Content-Length:" + std::to_string(buffer.packed_length));
  h.push_back("x-log-bodyrawsize:" + raw_size);
  h.push_back("Host:" + target.project + "." + target.endpoint);
  h.push_back("Authorization:LOG " + creds.key_id + ":" +
              log_put_signature(creds.key_secret, sign));
  return request;
}

log_post_result post_logs_from_lz4buf(const log_put_target& target,
                                      const log_producer_credentials& creds,
                                      const log_send_buffer& buffer,
                                      const log_put_settings& settings) {
  log_post_result result;
  log_put_request request = build_put_logs_request(
      target, creds, buffer, settings, log_producer_now_sec());
  CURL* curl = curl_easy_init();
  if (!curl) return result;
  struct curl_slist* headers = nullptr;
  for (const std::string& line : request.headers) {
    headers = curl_slist_append(headers, line.c_str());
  }
  std::string url = log_put_url(target);
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, buffer.data.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(buffer.packed_length));
  curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(curl, CURLOPT_NETRC, CURL_NETRC_IGNORED);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT,
                   static_cast<long>(settings.send_timeout_sec > 0
                                         ? settings.send_timeout_sec
                                         : kDefaultSendTimeoutSec));
  if (!settings.net_interface.empty()) {
    curl_easy_setopt(curl, CURLOPT_INTERFACE, settings.net_interface.c_str());
  }
  if (settings.connect_timeout_sec > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(settings.connect_timeout_sec));
  }
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectLogHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.log_headers);

  CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    result.status = -static_cast<int>(code);
    result.body += error[0] ? error : curl_easy_strerror(code);
  } else {
    long status = 0;
    CURLcode info = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (info != CURLE_OK) {
      printf("get info result : %s \n", curl_easy_strerror(info));
      result.status = -2;
    } else {
      result.status = static_cast<int>(status);
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}

int vesk_log_init() {
  CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
  if (code != CURLE_OK) {
    aos_error_log("curl_global_init failure, code:%d %s.\n", code,
                  curl_easy_strerror(code));
    return -1;
  }
  return 0;
}

void vesk_log_destroy() { curl_global_cleanup(); }
