/*
 * Builds and frees the option, controller, request and response records of an HTTP transfer, and
 * supplies the callbacks that move body bytes. A new request reads its body from a list of memory
 * buffers and a new response collects its body in one; the file variants have the same signatures
 * and can take their place. When an allocation fails, a create function hands the partly built
 * record to the matching free function, so a member added to one has to be added to the other.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"

#include <string.h>

#include <atomic>
#include <new>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {
constexpr int64_t kDefaultMaxMemorySize = 1073741824;
// Atomic because it is shared by the whole process and may change while other threads create
// options. Options that already exist keep the value they were created with.
std::atomic<int32_t> default_request_timeout{90};
}  // namespace

void brx_http_set_default_request_timeout(int32_t seconds) {
  default_request_timeout.store(seconds);
}

int32_t brx_http_default_request_timeout() {
  return default_request_timeout.load();
}

brx_http_request_options* brx_http_request_options_create() {
  brx_http_request_options* options =
      new (std::nothrow) brx_http_request_options{
          // These values are matched to members by position, so their order has to follow the
          // struct.
          60, 30, default_request_timeout.load(), kDefaultMaxMemorySize, 1, brx_str_create(),
          brx_str_create()};
  if (!options) return nullptr;
  if (!options->proxy_host || !options->proxy_auth) {
    brx_http_request_options_free(options);
    return nullptr;
  }
  return options;
}

void brx_http_request_options_free(brx_http_request_options* options) {
  if (!options) return;
  brx_str_free(options->proxy_host);
  brx_str_free(options->proxy_auth);
  delete options;
}

brx_http_controller* brx_http_controller_create() {
  brx_http_controller* controller = new (std::nothrow) brx_http_controller();
  if (!controller) return nullptr;
  controller->options = brx_http_request_options_create();
  controller->reason = brx_str_create();
  if (!controller->options || !controller->reason) {
    brx_http_controller_free(controller);
    return nullptr;
  }
  return controller;
}

void brx_http_controller_free(brx_http_controller* controller) {
  if (!controller) return;
  brx_http_request_options_free(controller->options);
  brx_str_free(controller->reason);
  delete controller;
}

brx_http_request* brx_http_request_create() {
  brx_http_request* request = new (std::nothrow) brx_http_request();
  if (!request) return nullptr;
  // Has to come before the failure path below: brx_http_request_free walks this list, and a head
  // that does not point to itself would not count as empty.
  brx_list_init(&request->body);
  request->host = brx_str_create();
  request->proto = brx_str_create();
  request->signed_url = brx_str_create();
  request->uri = brx_str_create();
  request->resource = brx_str_create();
  request->headers = brx_table_create(5);
  request->query_params = brx_table_create(5);
  request->read_body = brx_read_body_from_memory;
  request->file_path = brx_str_create();
  if (!request->host || !request->proto || !request->signed_url ||
      !request->uri || !request->resource || !request->headers ||
      !request->query_params || !request->file_path) {
    brx_http_request_free(request);
    return nullptr;
  }
  return request;
}

void brx_http_request_free(brx_http_request* request) {
  if (!request) return;
  brx_str_free(request->host);
  brx_str_free(request->proto);
  brx_str_free(request->signed_url);
  brx_str_free(request->uri);
  brx_str_free(request->resource);
  brx_table_free(request->headers);
  brx_table_free(request->query_params);
  // Buffers that the body reader has used up are already unlinked and freed, so this releases just
  // what is left.
  brx_buf_list_free(&request->body);
  brx_str_free(request->file_path);
  if (request->file_buf) brx_file_buf_free(request->file_buf);
  delete request;
}

brx_http_response* brx_http_response_create() {
  brx_http_response* response = new (std::nothrow) brx_http_response();
  if (!response) return nullptr;
  // Lies outside the range of HTTP status codes, so it cannot be mistaken for a received one.
  response->status = -1;
  brx_list_init(&response->body);
  response->headers = brx_table_create(3);
  response->write_body = brx_write_body_to_memory;
  response->file_path = brx_str_create();
  if (!response->headers || !response->file_path) {
    brx_http_response_free(response);
    return nullptr;
  }
  return response;
}

void brx_http_response_free(brx_http_response* response) {
  if (!response) return;
  brx_table_free(response->headers);
  brx_buf_list_free(&response->body);
  brx_str_free(response->file_path);
  // This also closes a file opened by brx_write_http_body_file, because that window owns its
  // handle.
  if (response->file_buf) brx_file_buf_free(response->file_buf);
  delete response;
}

// Reading consumes the body. With buffers of 5 and 3 bytes and a capacity of 6, the first call
// copies 5 and 1 bytes and frees the first buffer, the next returns the remaining 2, and the one
// after returns 0.
int64_t brx_read_body_from_memory(brx_http_request* req, char* dst,
                                  int64_t capacity) {
  int64_t copied = 0;
  while (copied < capacity && !brx_list_is_empty(&req->body)) {
    brx_buf* b = reinterpret_cast<brx_buf*>(req->body.next);
    int64_t take = b->last - b->pos;
    if (take > capacity - copied) take = capacity - copied;
    memcpy(dst + copied, b->pos, take);
    b->pos += take;
    copied += take;
    // Holds for an empty buffer too, which is dropped here instead of keeping the loop going
    // forever.
    if (b->pos == b->last) {
      brx_list_unlink(b);
      brx_buf_free(b);
    }
  }
  return copied;
}

int64_t brx_write_body_to_memory(brx_http_response* resp, const char* bytes,
                                 int64_t length) {
  if (!bytes || length <= 0) return 0;
  brx_buf* b = brx_buf_create_copy(bytes, length);
  // A failed copy gives the same 0 as empty input, and body_len stays as it was.
  if (!b) return 0;
  brx_list_add_tail(&resp->body, b);
  resp->body_len += length;
  return length;
}

int64_t brx_read_body_from_file(brx_http_request* req, char* dst,
                                int64_t capacity) {
  brx_file_buf* fb = req->file_buf;
  if (!fb || !fb->file) return BRX_ERR_BAD_ARGUMENT;
  // A window of [10, 25) read with a capacity of 10 gives 10 bytes, then 5, then 0, even if the
  // file goes on after 25.
  int64_t left = fb->file_last - fb->file_pos;
  if (left <= 0) return 0;
  size_t n = fread(dst, 1, left < capacity ? left : capacity, fb->file);
  // Moves on by what was really read, so a short read keeps file_pos level with the handle.
  fb->file_pos += n;
  return static_cast<int64_t>(n);
}

int64_t brx_write_http_body_file(brx_http_response* resp, const char* bytes,
                                 int64_t length) {
  // The file is opened at the first chunk, so a response without body data creates none. Opening
  // empties an existing file, and later chunks follow through the same handle.
  if (!resp->file_buf) {
    if (brx_str_is_empty(resp->file_path)) {
      BRX_LOG(BRX_LOG_ERROR, "resp body file arg NULL.");
      return BRX_ERR_BAD_ARGUMENT;
    }
    resp->file_buf = brx_file_buf_create();
    if (!resp->file_buf) return BRX_ERR_NO_MEMORY;
    BRX_LOG(BRX_LOG_TRACE, "open file %s.", resp->file_path->data);
    int result = brx_open_file_for_write(resp->file_path->data, resp->file_buf);
    if (result != BRX_OK) return result;
  }
  if (brx_file_write(resp->file_buf->file, bytes, length) != BRX_OK) {
    return BRX_ERR_FILE_WRITE;
  }
  // Both totals grow only after a complete write. file_pos stays at 0, so the window spans what
  // has been written.
  resp->file_buf->file_last += length;
  resp->body_len += length;
  return length;
}
