#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_CLIENT_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_CLIENT_H_

#include <stddef.h>

#include <condition_variable>

#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_define.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_config.h"
#include "webrtc/rtc_base/mutex.h"

struct log_producer_manager;

// What a user of the log-producer client holds: the client is valid from
// creation until destruction starts; calls on it then answer `invalid`.
struct log_producer_client {
  rtc::Mutex users_lock;
  std::condition_variable_any users_left;
  bool valid RTC_GUARDED_BY(users_lock) = false;
  // The calls using the manager now: the destruction clears `valid` and
  // waits for none to be left, so no call outlives the manager.
  int users RTC_GUARDED_BY(users_lock) = 0;
  log_producer_manager* manager = nullptr;
  log_producer_config* config = nullptr;
};

struct log_producer {
  log_producer_client* root_client = nullptr;
};

// Takes `config` (freed with the producer); no producer for an invalid one.
log_producer* create_log_producer(log_producer_config* config,
                                  log_producer_send_done_callback callback,
                                  void* user_param);
// Drains within the configured wait; what is left is reported with
// `send_exit_buffered`.
void destroy_log_producer(log_producer* producer);
log_producer_client* get_log_producer_client(log_producer* producer);

// `count` texts follow, key and value alternately; count / 2 pairs form one
// log.
log_producer_result log_producer_client_add_log(log_producer_client* client,
                                                int count, ...);
log_producer_result log_producer_client_add_log_arrays(
    log_producer_client* client, int pair_count, const char* const* keys,
    const size_t* key_lengths, const char* const* values,
    const size_t* value_lengths, int flush);
// Sends an already serialised (and, with compress type 1, compressed) group
// at once on this thread with the full retries; `ok` whatever the outcome,
// which reaches the callback.
log_producer_result log_producer_client_send_raw(log_producer_client* client,
                                                 size_t raw_length,
                                                 size_t packed_length,
                                                 const unsigned char* bytes);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_CLIENT_H_
