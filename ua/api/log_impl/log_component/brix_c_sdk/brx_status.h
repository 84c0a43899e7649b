#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_STATUS_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_STATUS_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

// Result of one operation: an HTTP status (2xx is success) or a client
// error code, with the service's error code text, message and request id.
struct brx_status {
  int32_t code;
  brx_str* error_code;
  brx_str* error_msg;
  brx_str* req_id;
};

brx_status* brx_status_create();
void brx_status_free(brx_status* s);
brx_status* brx_status_dup(const brx_status* s);
int brx_status_is_ok(const brx_status* s);
// 1 for 5xx and for the client codes worth another attempt.
int brx_status_is_retryable(const brx_status* s);
// Stores `http_code` into `s` (created when missing) and, for a non-2xx
// code, the Code and Message of the body's Error element ("UnknownError"
// when the body is not such XML).
brx_status* brx_status_parse_from_body(const brx_list* body, int http_code,
                                       brx_status* s);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_STATUS_H_
