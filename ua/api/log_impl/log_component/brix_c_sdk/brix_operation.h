#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_OPERATION_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_OPERATION_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

// The one road of every single-request operation: set-up, body, signing and
// sending, hand-over of the answer, the CRC-64 comparison, clean-up.

enum brix_crc_check {
  BRIX_CHECK_NONE = 0,
  BRIX_CHECK_SENT = 1,      // the request's running CRC-64
  BRIX_CHECK_RECEIVED = 2,  // the response's, unless ranged or processed
};

struct brix_operation {
  int method = BRX_HTTP_GET;
  const char* bucket = nullptr;
  const char* key = nullptr;  // null: a bucket request
  const char* signed_url = nullptr;  // set: a pre-signed URL request
  brx_table* params = nullptr;
  brx_table* headers = nullptr;  // must be given
  brx_progress_fn progress = nullptr;
  uint64_t init_crc = 0;
  // At most one body.
  brx_list* buffers = nullptr;
  const char* filename = nullptr;
  const brix_upload_file* file_range = nullptr;
  // Set: the answer goes to this file's ".tmp", renamed on success.
  const char* download_file = nullptr;
  brix_crc_check check = BRIX_CHECK_NONE;
  brx_table* resp_headers = nullptr;
  brx_list* resp_body = nullptr;
};

brx_status* brix_run_operation(const brix_request_options* options,
                               const brix_operation& op);

// Runs `op` with the caller's tables or new ones (room for `room` added
// entries), freeing only what it made; `prepare` adds to them first.
using brix_prepare_fn = void (*)(brix_operation* op, const void* context);
brx_status* brix_run_operation_with_tables(const brix_request_options* options,
                                           brix_operation op,
                                           brx_table* headers,
                                           brx_table* params, int room,
                                           brix_prepare_fn prepare = nullptr,
                                           const void* context = nullptr);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_OPERATION_H_
