#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_CONFIG_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_CONFIG_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

// Service configuration shared by the requests of one operation.
struct brix_config {
  brx_str* endpoint;
  brx_str* access_key_id;
  brx_str* access_key_secret;
  brx_str* sts_token;
  int32_t is_cname;  // nonzero: the endpoint host already names the bucket
  brx_str* proxy_host;
  int32_t proxy_port;
  brx_str* proxy_user;
  brx_str* proxy_passwd;
  int32_t clock_offset;  // seconds added to the local clock for "Date"
};

// The configuration and controller of one operation; freeing it frees both.
struct brix_request_options {
  brix_config* config;
  brx_http_controller* ctl;
};

brix_config* brix_config_create();
void brix_config_free(brix_config* config);
void brix_config_copy(brix_config* to, const brix_config* from);
// Writes the proxy as host[:port] and user:password into `options`.
void brix_config_apply_proxy(const brix_config* config,
                             brx_http_request_options* options);
brix_request_options* brix_request_options_create();
void brix_request_options_free(brix_request_options* options);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_CONFIG_H_
