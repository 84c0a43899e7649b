/*
 * Builds, copies and frees the service configuration, and turns its proxy settings into the text
 * form that the HTTP options take. A config owns seven separately created strings, so it must come
 * from brix_config_create and end in brix_config_free. A brix_request_options starts empty, and
 * whatever config and controller are put into it are released with it.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"

brix_config* brix_config_create() {
  brix_config* config = new (std::nothrow) brix_config{
      brx_str_create(), brx_str_create(), brx_str_create(), brx_str_create(),
      0, brx_str_create(), 0, brx_str_create(), brx_str_create(), 0};
  if (!config) return nullptr;
  if (!config->endpoint || !config->access_key_id ||
      !config->access_key_secret || !config->sts_token ||
      !config->proxy_host || !config->proxy_user || !config->proxy_passwd) {
    // Some strings may exist and others not, so the shared free routine gives back whatever was
    // created.
    brix_config_free(config);
    return nullptr;
  }
  return config;
}

void brix_config_free(brix_config* config) {
  if (!config) return;
  brx_str_free(config->endpoint);
  brx_str_free(config->access_key_id);
  brx_str_free(config->access_key_secret);
  brx_str_free(config->sts_token);
  brx_str_free(config->proxy_host);
  brx_str_free(config->proxy_user);
  brx_str_free(config->proxy_passwd);
  delete config;
}

// Writes into the strings `to` already holds and leaves its pointers alone, so both configs must
// be fully created and each still frees its own.
void brix_config_copy(brix_config* to, const brix_config* from) {
  if (!to || !from) return;
  brx_str_copy(to->endpoint, from->endpoint);
  brx_str_copy(to->access_key_id, from->access_key_id);
  brx_str_copy(to->access_key_secret, from->access_key_secret);
  brx_str_copy(to->sts_token, from->sts_token);
  to->is_cname = from->is_cname;
  brx_str_copy(to->proxy_host, from->proxy_host);
  to->proxy_port = from->proxy_port;
  brx_str_copy(to->proxy_user, from->proxy_user);
  brx_str_copy(to->proxy_passwd, from->proxy_passwd);
  to->clock_offset = from->clock_offset;
}

void brix_config_apply_proxy(const brix_config* config,
                             brx_http_request_options* options) {
  if (!config || !options || brx_str_is_empty(config->proxy_host)) return;
  // Port 0 means no port is given: "proxy" with 8080 becomes "proxy:8080", with 0 just "proxy".
  char* host =
      config->proxy_port
          ? brx_format("%s:%d", config->proxy_host->data, config->proxy_port)
          : brx_format("%s", config->proxy_host->data);
  brx_str_set(options->proxy_host, host);
  free(host);
  // Both user and password must be set; otherwise proxy_auth keeps the value it had.
  if (!brx_str_is_empty(config->proxy_user) &&
      !brx_str_is_empty(config->proxy_passwd)) {
    char* auth = brx_format("%s:%s", config->proxy_user->data,
                            config->proxy_passwd->data);
    brx_str_set(options->proxy_auth, auth);
    free(auth);
  }
}

brix_request_options* brix_request_options_create() {
  return new (std::nothrow) brix_request_options{nullptr, nullptr};
}

void brix_request_options_free(brix_request_options* options) {
  if (!options) return;
  brix_config_free(options->config);
  brx_http_controller_free(options->ctl);
  delete options;
}
