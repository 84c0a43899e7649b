#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_QUEUE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_QUEUE_H_

#include <stdint.h>

#include <condition_variable>
#include <vector>

#include "webrtc/rtc_base/mutex.h"

// A bounded ring of borrowed pointers with its own lock and condition; it
// never frees what it holds.
class log_producer_queue {
 public:
  explicit log_producer_queue(int capacity);
  log_producer_queue(const log_producer_queue&) = delete;
  log_producer_queue& operator=(const log_producer_queue&) = delete;

  bool is_full();
  int64_t size();
  // 0, or -1 when full.
  int push(void* item);
  // The oldest item or null.
  void* try_pop();
  // When empty, waits once on the condition up to `timeout_ms`; then the
  // oldest item or null.
  void* pop(int timeout_ms);
  int capacity() const { return static_cast<int>(capacity_); }

 private:
  const size_t capacity_;
  rtc::Mutex lock_;
  std::condition_variable_any condition_;
  std::vector<void*> slots_ RTC_GUARDED_BY(lock_);
  uint64_t write_ RTC_GUARDED_BY(lock_) = 0;
  uint64_t read_ RTC_GUARDED_BY(lock_) = 0;
};

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_QUEUE_H_
