#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_DEFINE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_DEFINE_H_

#include <stddef.h>

// Every outcome of the log-producer client; the values reach callbacks and
// error reports, so they are fixed. 2 is never produced.
typedef int log_producer_result;

constexpr log_producer_result LOG_PRODUCER_OK = 0;
constexpr log_producer_result LOG_PRODUCER_INVALID = 1;
constexpr log_producer_result LOG_PRODUCER_DROP_ERROR = 3;
constexpr log_producer_result LOG_PRODUCER_SEND_NETWORK_ERROR = 4;
constexpr log_producer_result LOG_PRODUCER_SEND_QUOTA_ERROR = 5;
constexpr log_producer_result LOG_PRODUCER_SEND_UNAUTHORIZED = 6;
constexpr log_producer_result LOG_PRODUCER_SEND_SERVER_ERROR = 7;
constexpr log_producer_result LOG_PRODUCER_SEND_DISCARD_ERROR = 8;
constexpr log_producer_result LOG_PRODUCER_SEND_TIME_ERROR = 9;
constexpr log_producer_result LOG_PRODUCER_SEND_EXIT_BUFFERED = 10;

int log_producer_result_is_ok(log_producer_result result);

// Called after every attempt and for every buffer given up: log store,
// result, raw and packed length, the answer's "x-log-" header lines, the
// answer body or error text, the packed bytes (each null when absent), and
// the user data. The texts and bytes live only during the call.
typedef void (*log_producer_send_done_callback)(
    const char* config_name, log_producer_result result, size_t log_bytes,
    size_t compressed_bytes, const char* req_id, const char* error_message,
    const unsigned char* raw_buffer, void* user_param);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_DEFINE_H_
