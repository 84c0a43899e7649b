#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_QUEUE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_QUEUE_H_

#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <vector>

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
  int capacity() const { return static_cast<int>(slots_.size()); }

 private:
  std::mutex lock_;
  std::condition_variable condition_;
  std::vector<void*> slots_;
  uint64_t write_ = 0;
  uint64_t read_ = 0;
};

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_QUEUE_H_
