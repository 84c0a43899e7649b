#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"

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
