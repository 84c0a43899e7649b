#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_HTTP_IO_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_HTTP_IO_H_

#include <stdint.h>

#include <atomic>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_file.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

enum brx_body_kind {
  BRX_BODY_MEMORY = 0,
  BRX_BODY_FILE = 1,
};

enum brx_http_method {
  BRX_HTTP_GET = 0,
  BRX_HTTP_HEAD = 1,
  BRX_HTTP_PUT = 2,
  BRX_HTTP_POST = 3,
  BRX_HTTP_DELETE = 4,
};

// Transfer settings of one controller.
struct brx_http_request_options {
  int32_t dns_cache_timeout;  // seconds [60]
  int32_t connect_timeout;    // seconds [30]
  int32_t request_timeout;    // whole transfer, seconds [90]
  int64_t max_memory_size;    // in-memory response body [1 GiB]
  int32_t enable_crc;         // running CRC-64 of bodies [1]
  brx_str* proxy_host;        // host or host:port
  brx_str* proxy_auth;        // user:password
};

// One per logical operation. `abort_flag` is the one field another thread
// writes (1 stops a running upload), so it is atomic.
// The whole-transfer time-out of controllers made from now on (default 90 s).
void brx_http_set_default_request_timeout(int32_t seconds);
int32_t brx_http_default_request_timeout();

struct brx_http_controller {
  brx_http_request_options* options;
  int64_t start_time;
  int64_t first_byte_time;
  int64_t finish_time;
  std::atomic<int32_t> abort_flag;
  int32_t error_code;
  brx_str* reason;
};

struct brx_http_request;
struct brx_http_response;
// Fills `dst` with up to `capacity` body bytes; count copied or a negative
// error.
using brx_read_body_fn = int64_t (*)(brx_http_request* req, char* dst,
                                     int64_t capacity);
// Stores `length` body bytes; count stored or a negative error.
using brx_write_body_fn = int64_t (*)(brx_http_response* resp,
                                      const char* bytes, int64_t length);
using brx_progress_fn = void (*)(int64_t done, int64_t total);

struct brx_http_request {
  brx_str* host;
  brx_str* proto;  // "http://", "https://" or empty for "http://"
  brx_str* signed_url;
  int32_t method;
  brx_str* uri;       // path after the host's "/", not yet escaped
  brx_str* resource;  // canonical resource for signing
  brx_table* headers;
  brx_table* query_params;
  brx_list body;
  int64_t body_len;  // bytes to send
  brx_str* file_path;
  brx_file_buf* file_buf;  // closed with the request when still attached
  brx_read_body_fn read_body;
  int32_t body_kind;
  brx_progress_fn progress;
  uint64_t crc64;       // running CRC-64 of the sent bytes
  int64_t consumed;     // bytes sent so far
};

struct brx_http_response {
  int32_t status;  // -1 until known
  brx_table* headers;
  brx_list body;
  int64_t body_len;  // bytes stored so far
  int64_t content_length;
  brx_str* file_path;
  brx_file_buf* file_buf;  // closed with the response when still attached
  brx_write_body_fn write_body;
  int32_t body_kind;
  brx_progress_fn progress;
  uint64_t crc64;  // running CRC-64 of the stored bytes
};

brx_http_request_options* brx_http_request_options_create();
void brx_http_request_options_free(brx_http_request_options* options);
brx_http_controller* brx_http_controller_create();
void brx_http_controller_free(brx_http_controller* controller);
brx_http_request* brx_http_request_create();
void brx_http_request_free(brx_http_request* request);
brx_http_response* brx_http_response_create();
void brx_http_response_free(brx_http_response* response);

// Default body callbacks: the request's memory body list is read in order
// (drained buffers are freed), the response body is appended to memory.
int64_t brx_read_body_from_memory(brx_http_request* req, char* dst,
                                  int64_t capacity);
int64_t brx_write_body_to_memory(brx_http_response* resp, const char* bytes,
                                 int64_t length);
// File bodies: the request's window is read between its position and end;
// the response's file is opened ("wb+") at the first write.
int64_t brx_read_body_from_file(brx_http_request* req, char* dst,
                                int64_t capacity);
int64_t brx_write_http_body_file(brx_http_response* resp, const char* bytes,
                                 int64_t length);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_HTTP_IO_H_
