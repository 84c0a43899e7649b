// Strings to sign and signed URLs from arbitrary headers, parameters and
// resources: lines of "h name=value", "q name=value" or "r resource".
#include <stdint.h>

#include <string>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  brx_http_request* req = brx_http_request_create();
  brix_request_options* options = brix_request_options_create();
  options->config = brix_config_create();
  brx_str_set(options->config->access_key_id, "id");
  brx_str_set(options->config->access_key_secret, "secret");
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() < 2) continue;
    std::string rest = line.substr(2);
    size_t eq = rest.find('=');
    std::string name = rest.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : rest.substr(eq + 1);
    if (line[0] == 'h') brx_table_add(req->headers, name.c_str(), value.c_str());
    if (line[0] == 'q') {
      brx_table_add(req->query_params, name.c_str(), value.c_str());
    }
    if (line[0] == 'r') brx_str_set(req->resource, rest.c_str());
    if (line[0] == 'u') brx_str_set(req->uri, rest.c_str());
    if (line[0] == 'm') req->method = static_cast<unsigned char>(line[1]) % 6;
  }
  brix_sign_request(req, options->config);
  brx_str url = {0, nullptr};
  brix_make_signed_url(options, req, "1700000000", &url);
  brx_str_clear(&url);
  brix_make_live_channel_url(options, req, "1", "p.m3u8", req->headers, &url);
  brx_str_clear(&url);
  brix_request_options_free(options);
  brx_http_request_free(req);
  return 0;
}
