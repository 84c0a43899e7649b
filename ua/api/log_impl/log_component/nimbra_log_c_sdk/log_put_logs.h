#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PUT_LOGS_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PUT_LOGS_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_group_builder.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_config.h"

// One PutLogs request: a POST of a serialised log group to
// <scheme><project>.<endpoint>/logstores/<logstore>/shards/lb, signed
// "LOG <key id>:<Base64 HMAC-SHA1 of the string to sign>".

struct log_put_target {
  std::string endpoint;
  std::string project;
  std::string logstore;
  std::string scheme = "http://";
};

// The request's address.
std::string log_put_url(const log_put_target& target);

struct log_put_settings {
  std::string net_interface;
  int32_t connect_timeout_sec = 10;
  int32_t send_timeout_sec = 15;
  int32_t compress_type = 1;
  int32_t ntp_time_offset = 0;
};

// The answer: the HTTP status, or minus the transfer's error code, -2 when
// the status could not be read, 0 when no transfer could be set up; the body
// (with the transfer's error text appended on a failure) and the answer's
// "x-log-" header lines as received; empty texts mean none.
struct log_post_result {
  int status = 0;
  std::string body;
  std::string log_headers;
};

// The request's header lines in their order and its string to sign.
struct log_put_request {
  std::vector<std::string> headers;
  std::string string_to_sign;
};

// "%a, %d %b %Y %H:%M:%S GMT" of `seconds` since 1970, English names.
std::string log_put_date(int64_t seconds);
// Headers and string to sign of one request made at `now_sec`.
log_put_request build_put_logs_request(const log_put_target& target,
                                       const log_producer_credentials& creds,
                                       const log_send_buffer& buffer,
                                       const log_put_settings& settings,
                                       int64_t now_sec);
// Base64 of HMAC-SHA1 of `text` under `secret`: 28 characters.
std::string log_put_signature(const std::string& secret,
                              const std::string& text);

log_post_result post_logs_from_lz4buf(const log_put_target& target,
                                      const log_producer_credentials& creds,
                                      const log_send_buffer& buffer,
                                      const log_put_settings& settings);

// Starts (0) and stops the HTTP library for the process; once each, before
// the first producer and after the last. -1 after an error line.
int vesk_log_init();
void vesk_log_destroy();

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PUT_LOGS_H_
