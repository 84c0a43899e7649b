#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_SENDER_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_SENDER_H_

#include <stdint.h>

#include <memory>

#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_group_builder.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"

struct log_producer_config;
struct log_producer_manager;

constexpr uint32_t kSendParamMagic = 0x1b35487a;
// The text reported with `send_exit_buffered`.
constexpr char kLogProducerExitText[] =
    "producer is being destroyed, producer has no time to send this buffer out";

// One serialised group on its way to the service.
struct log_producer_send_param {
  log_producer_config* config = nullptr;
  log_producer_manager* manager = nullptr;
  std::unique_ptr<log_send_buffer> buffer;
  uint32_t magic = kSendParamMagic;
  uint32_t builder_time = 0;  // seconds: sealing, creation or last restamp
  bool counted = false;       // its packed length is in the buffered bytes
};

// The retry state of one run of the send routine.
struct send_error_state {
  int last_send_error = 0;  // 0 none, 1 network/server, 2 quota, 6 clock
  int32_t last_sleep_ms = 0;
  int64_t first_error_time_ms = 0;
};

// Answer classes of the service's answers.
enum log_send_class {
  LOG_SEND_OK = 0,
  LOG_SEND_NETWORK_ERROR = 1,
  LOG_SEND_QUOTA_EXCEED = 2,
  LOG_SEND_UNAUTHORIZED = 3,
  LOG_SEND_SERVER_ERROR = 4,
  LOG_SEND_DISCARD_ERROR = 5,
  LOG_SEND_TIME_ERROR = 6,
};

log_producer_send_param* create_log_producer_send_param(
    log_producer_config* config, log_producer_manager* manager,
    std::unique_ptr<log_send_buffer> buffer, uint32_t builder_time,
    bool counted);
// Runs the job to its end (sent, given up or cut short by the producer's
// destruction) and frees it.
void log_producer_send_fun(log_producer_send_param* param);
// Classifies one answer, reports it and answers the wait before the next
// attempt in milliseconds, or 0 when the job is finished.
int32_t log_producer_on_send_done(log_producer_send_param* param,
                                  const log_post_result& result,
                                  send_error_state* state);
int log_send_class_of(const log_post_result& result);
// A copy of an LZ4 buffer with every log time set to `now`; null when it
// cannot be made (or for a raw buffer, which is sent unchanged).
std::unique_ptr<log_send_buffer> _rebuild_time(const log_send_buffer& buffer,
                                               int compress_type,
                                               uint32_t now);
// The sender threads' body.
void log_producer_send_thread(log_producer_manager* manager);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_SENDER_H_
