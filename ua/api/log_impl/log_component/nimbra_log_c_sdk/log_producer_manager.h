#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_MANAGER_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_MANAGER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_define.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_group_builder.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_config.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_queue.h"
#include "webrtc/rtc_base/mutex.h"

struct log_producer_send_param;

// Behind one producer: adds go into the open log group under the manager
// lock; sealed groups wait in the log-group queue (Q slots) for the flusher
// thread, which serialises each into a send job in its ring (2Q slots) and
// hands the jobs to the sender threads, or sends them itself when there are
// none. Lock order: the manager lock, then a queue's lock.
struct log_producer_manager {
  log_producer_config* config = nullptr;
  std::atomic<bool> shutdown{false};
  rtc::Mutex lock;
  std::condition_variable_any condition;
  // Bytes held: open and sealed groups by byte count, send jobs by packed
  // length; changed under `lock`.
  std::atomic<uint32_t> buffered_bytes{0};
  int queue_capacity = 0;  // Q
  std::unique_ptr<log_producer_queue> loggroup_queue;
  // The flusher's ring of send jobs; the counts are read at destruction.
  std::vector<log_producer_send_param*> send_ring;
  std::atomic<uint64_t> ring_write{0};
  std::atomic<uint64_t> ring_read{0};
  std::unique_ptr<log_producer_queue> sender_queue;  // with sender threads
  std::vector<std::thread> sender_threads;
  std::thread flush_thread;
  log_group_builder* builder RTC_GUARDED_BY(lock) = nullptr;
  int64_t first_log_time RTC_GUARDED_BY(lock) = 0;  // seconds
  std::string source;
  std::string pack_prefix;
  uint64_t pack_index = 0;  // flusher thread only
  log_producer_send_done_callback send_done = nullptr;
  void* user_param = nullptr;
};

// Q for a configuration: max_buffer_bytes / (log_bytes_per_package + 1) + 10,
// within 32 .. 1024.
int log_producer_queue_slots(const log_producer_config* config);
// The first 8 bytes of MD5(logstore) as 16 upper-case hex digits.
std::string log_producer_pack_prefix(const std::string& logstore);

log_producer_manager* create_log_producer_manager(log_producer_config* config);
// Drains within the configured wait, stops the threads and frees all;
// whatever could not be sent is reported with `send_exit_buffered`.
void destroy_log_producer_manager(log_producer_manager* manager);
log_producer_result log_producer_manager_add_log(
    log_producer_manager* manager, int pair_count, const char* const* keys,
    const size_t* key_lengths, const char* const* values,
    const size_t* value_lengths, int flush);

// The flusher's time-based sealing: seals the open group once it is older
// than the package time-out in whole seconds (strictly).
void _try_flush_loggroup(log_producer_manager* manager);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_MANAGER_H_
