#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"

#include <string.h>

#include <new>

namespace {
constexpr int64_t kDefaultMaxMemorySize = 1073741824;
}  // namespace

brx_http_request_options* brx_http_request_options_create() {
  brx_http_request_options* options =
      new (std::nothrow) brx_http_request_options{
          60, 30, 90, kDefaultMaxMemorySize, 1, brx_str_create(),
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
  brx_list_init(&request->body);
  request->host = brx_str_create();
  request->proto = brx_str_create();
  request->signed_url = brx_str_create();
  request->uri = brx_str_create();
  request->resource = brx_str_create();
  request->headers = brx_table_create(5);
  request->query_params = brx_table_create(5);
  request->read_body = brx_read_body_from_memory;
  if (!request->host || !request->proto || !request->signed_url ||
      !request->uri || !request->resource || !request->headers ||
      !request->query_params) {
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
  brx_buf_list_free(&request->body);
  delete request;
}

brx_http_response* brx_http_response_create() {
  brx_http_response* response = new (std::nothrow) brx_http_response();
  if (!response) return nullptr;
  response->status = -1;
  brx_list_init(&response->body);
  response->headers = brx_table_create(3);
  response->write_body = brx_write_body_to_memory;
  if (!response->headers) {
    brx_http_response_free(response);
    return nullptr;
  }
  return response;
}

void brx_http_response_free(brx_http_response* response) {
  if (!response) return;
  brx_table_free(response->headers);
  brx_buf_list_free(&response->body);
  delete response;
}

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
  if (!b) return 0;
  brx_list_add_tail(&resp->body, b);
  resp->body_len += length;
  return length;
}
