#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_config.h"

#include <string.h>

#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"

namespace {

void SetText(log_producer_config* config, std::string log_producer_config::*field,
             const char* text) {
  if (config && text) config->*field = text;
}

void SetAtLeast(log_producer_config* config, int32_t log_producer_config::*field,
                int32_t value, int32_t minimum) {
  if (config && value >= minimum) config->*field = value;
}

bool StartsWith(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

log_producer_config* new_log_producer_config() {
  return new log_producer_config;
}

void free_log_producer_config(log_producer_config* config) { delete config; }

void log_producer_config_set_endpoint(log_producer_config* config,
                                      const char* endpoint) {
  if (!config || !endpoint) return;
  // Exact, case-sensitive: "HTTPS://" stays part of the host text. The
  // scheme is kept, so that an endpoint given with https is not sent the
  // token over plain http.
  config->scheme = "http://";
  if (StartsWith(endpoint, "http://")) {
    endpoint += strlen("http://");
  } else if (StartsWith(endpoint, "https://")) {
    endpoint += strlen("https://");
    config->scheme = "https://";
  }
  config->endpoint = endpoint;
}

void log_producer_config_set_project(log_producer_config* config,
                                     const char* project) {
  SetText(config, &log_producer_config::project, project);
}

void log_producer_config_set_logstore(log_producer_config* config,
                                      const char* logstore) {
  SetText(config, &log_producer_config::logstore, logstore);
}

void log_producer_config_set_access_id(log_producer_config* config,
                                       const char* access_id) {
  if (!config || !access_id) return;
  rtc::MutexLock lock(&config->credential_lock);
  config->access_key_id = access_id;
}

void log_producer_config_set_access_key(log_producer_config* config,
                                        const char* access_key) {
  if (!config || !access_key) return;
  rtc::MutexLock lock(&config->credential_lock);
  config->access_key_secret = access_key;
}

void log_producer_config_set_topic(log_producer_config* config,
                                   const char* topic) {
  SetText(config, &log_producer_config::topic, topic);
}

void log_producer_config_set_source(log_producer_config* config,
                                    const char* source) {
  SetText(config, &log_producer_config::source, source);
}

void log_producer_config_set_net_interface(log_producer_config* config,
                                           const char* net_interface) {
  SetText(config, &log_producer_config::net_interface, net_interface);
}

void log_producer_config_add_tag(log_producer_config* config, const char* key,
                                 const char* value) {
  if (!config || !key || !value) return;
  // Room for 4 pairs first, doubled when full.
  if (config->tags.size() == config->tags.capacity()) {
    config->tags.reserve(config->tags.empty() ? 4 : 2 * config->tags.size());
  }
  config->tags.emplace_back(key, value);
}

void log_producer_config_set_send_thread_count(log_producer_config* config,
                                               int32_t count) {
  SetAtLeast(config, &log_producer_config::send_thread_count, count, 0);
}

void log_producer_config_set_packet_timeout(log_producer_config* config,
                                            int32_t ms) {
  SetAtLeast(config, &log_producer_config::package_timeout_ms, ms, 0);
}

void log_producer_config_set_packet_log_count(log_producer_config* config,
                                              int32_t count) {
  SetAtLeast(config, &log_producer_config::log_count_per_package, count, 0);
}

void log_producer_config_set_packet_log_bytes(log_producer_config* config,
                                              int32_t bytes) {
  SetAtLeast(config, &log_producer_config::log_bytes_per_package, bytes, 0);
}

void log_producer_config_set_max_buffer_limit(log_producer_config* config,
                                              int64_t bytes) {
  if (!config || bytes < 0) return;
  // Cut to 32 bits, 4 GiB would become 0 and drop every add: clamp instead.
  config->max_buffer_bytes =
      bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

void log_producer_config_set_connect_timeout_sec(log_producer_config* config,
                                                 int32_t seconds) {
  SetAtLeast(config, &log_producer_config::connect_timeout_sec, seconds, 1);
}

void log_producer_config_set_send_timeout_sec(log_producer_config* config,
                                              int32_t seconds) {
  SetAtLeast(config, &log_producer_config::send_timeout_sec, seconds, 1);
}

void log_producer_config_set_destroy_flusher_wait_sec(
    log_producer_config* config, int32_t seconds) {
  SetAtLeast(config, &log_producer_config::destroy_flusher_wait_sec, seconds,
             1);
}

void log_producer_config_set_destroy_sender_wait_sec(
    log_producer_config* config, int32_t seconds) {
  SetAtLeast(config, &log_producer_config::destroy_sender_wait_sec, seconds, 1);
}

void log_producer_config_set_compress_type(log_producer_config* config,
                                           int32_t type) {
  if (config && (type == 0 || type == 1)) config->compress_type = type;
}

void log_producer_config_set_ntp_time_offset(log_producer_config* config,
                                             int32_t seconds) {
  if (config) config->ntp_time_offset = seconds;
}

void log_producer_config_reset_security_token(log_producer_config* config,
                                              const char* key_id,
                                              const char* key_secret,
                                              const char* token) {
  if (!config) return;
  rtc::MutexLock lock(&config->credential_lock);
  if (key_id) config->access_key_id = key_id;
  if (key_secret) config->access_key_secret = key_secret;
  if (token) config->security_token = token;
}

void log_producer_config_copy_credentials(log_producer_config* config,
                                          log_producer_credentials* out) {
  rtc::MutexLock lock(&config->credential_lock);
  out->key_id = config->access_key_id;
  out->key_secret = config->access_key_secret;
  out->token = config->security_token;
}

int log_producer_config_is_valid(log_producer_config* config) {
  if (!config) {
    aos_error_log("invalid producer config");
    return 0;
  }
  if (config->endpoint.empty() || config->project.empty() ||
      config->logstore.empty()) {
    aos_error_log("invalid producer config destination params");
    return 0;
  }
  bool authority;
  {
    rtc::MutexLock lock(&config->credential_lock);
    authority = !config->access_key_secret.empty() &&
                !config->access_key_id.empty();
  }
  if (!authority) {
    aos_error_log("invalid producer config authority params");
    return 0;
  }
  if (config->package_timeout_ms < 0 || config->log_count_per_package < 0 ||
      config->log_bytes_per_package < 0) {
    aos_error_log("invalid producer config log merge and buffer params");
    return 0;
  }
  return 1;
}
