#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_CONFIG_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_CONFIG_H_

#include <stdint.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/rtc_base/mutex.h"

// The configuration of one producer. Texts are owned copies (empty: unset),
// changed only through the setters, which ignore a null record, a null text
// or a value out of range. The three credentials sit under one lock so that
// a send never mixes an old and a new set.
struct log_producer_config {
  std::string endpoint;
  // "https://" when the endpoint was given so, else "http://".
  std::string scheme = "http://";
  std::string project;
  std::string logstore;
  std::string topic;
  std::string source;
  std::string net_interface;
  std::vector<std::pair<std::string, std::string>> tags;
  int32_t send_thread_count = 0;
  int32_t package_timeout_ms = 3000;
  int32_t log_count_per_package = 2048;
  int32_t log_bytes_per_package = 3 * 1024 * 1024;
  uint32_t max_buffer_bytes = 64 * 1024 * 1024;
  int32_t connect_timeout_sec = 10;
  int32_t send_timeout_sec = 15;
  int32_t destroy_flusher_wait_sec = 1;
  int32_t destroy_sender_wait_sec = 1;
  int32_t compress_type = 1;
  // Changed while the producer's threads send.
  std::atomic<int32_t> ntp_time_offset{0};

  rtc::Mutex credential_lock;
  std::string access_key_id RTC_GUARDED_BY(credential_lock);
  std::string access_key_secret RTC_GUARDED_BY(credential_lock);
  std::string security_token RTC_GUARDED_BY(credential_lock);
};

// One consistent set of credentials for one request.
struct log_producer_credentials {
  std::string key_id;
  std::string key_secret;
  std::string token;
};

log_producer_config* new_log_producer_config();
void free_log_producer_config(log_producer_config* config);

void log_producer_config_set_endpoint(log_producer_config* config,
                                      const char* endpoint);
void log_producer_config_set_project(log_producer_config* config,
                                     const char* project);
void log_producer_config_set_logstore(log_producer_config* config,
                                      const char* logstore);
void log_producer_config_set_access_id(log_producer_config* config,
                                       const char* access_id);
void log_producer_config_set_access_key(log_producer_config* config,
                                        const char* access_key);
void log_producer_config_set_topic(log_producer_config* config,
                                   const char* topic);
void log_producer_config_set_source(log_producer_config* config,
                                    const char* source);
void log_producer_config_set_net_interface(log_producer_config* config,
                                           const char* net_interface);
void log_producer_config_add_tag(log_producer_config* config, const char* key,
                                 const char* value);
void log_producer_config_set_send_thread_count(log_producer_config* config,
                                               int32_t count);
void log_producer_config_set_packet_timeout(log_producer_config* config,
                                            int32_t ms);
void log_producer_config_set_packet_log_count(log_producer_config* config,
                                              int32_t count);
void log_producer_config_set_packet_log_bytes(log_producer_config* config,
                                              int32_t bytes);
// Counts of 4 GiB and more are held as 2^32 - 1.
void log_producer_config_set_max_buffer_limit(log_producer_config* config,
                                              int64_t bytes);
void log_producer_config_set_connect_timeout_sec(log_producer_config* config,
                                                 int32_t seconds);
void log_producer_config_set_send_timeout_sec(log_producer_config* config,
                                              int32_t seconds);
void log_producer_config_set_destroy_flusher_wait_sec(
    log_producer_config* config, int32_t seconds);
void log_producer_config_set_destroy_sender_wait_sec(
    log_producer_config* config, int32_t seconds);
void log_producer_config_set_compress_type(log_producer_config* config,
                                           int32_t type);
void log_producer_config_set_ntp_time_offset(log_producer_config* config,
                                             int32_t seconds);

// Sets each given credential (null keeps it), under the credential lock.
void log_producer_config_reset_security_token(log_producer_config* config,
                                              const char* key_id,
                                              const char* key_secret,
                                              const char* token);
void log_producer_config_copy_credentials(log_producer_config* config,
                                          log_producer_credentials* out);

// 1 when the record can make a producer; else 0 after one error line.
int log_producer_config_is_valid(log_producer_config* config);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_CONFIG_H_
