#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_queue.h"

#include <chrono>

log_producer_queue::log_producer_queue(int capacity) : capacity_(capacity), slots_(capacity) {}

bool log_producer_queue::is_full() {
  rtc::MutexLock lock(&lock_);
  return write_ - read_ == slots_.size();
}

int64_t log_producer_queue::size() {
  rtc::MutexLock lock(&lock_);
  return static_cast<int64_t>(write_ - read_);
}

int log_producer_queue::push(void* item) {
  {
    rtc::MutexLock lock(&lock_);
    if (write_ - read_ == slots_.size()) return -1;
    slots_[write_ % slots_.size()] = item;
    ++write_;
  }
  condition_.notify_one();
  return 0;
}

void* log_producer_queue::try_pop() {
  rtc::MutexLock lock(&lock_);
  if (write_ == read_) return nullptr;
  return slots_[read_++ % slots_.size()];
}

void* log_producer_queue::pop(int timeout_ms) {
  rtc::MutexLock lock(&lock_);
  if (write_ == read_) {
    condition_.wait_for(lock_, std::chrono::milliseconds(timeout_ms));
  }
  if (write_ == read_) return nullptr;
  return slots_[read_++ % slots_.size()];
}
