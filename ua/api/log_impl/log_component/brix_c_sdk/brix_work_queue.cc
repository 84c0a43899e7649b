/*
 * Passes pointers between threads in first-in, first-out order through a fixed ring. Pushers fail
 * at once when it is full, while poppers may wait on a condition variable that each successful
 * push signals. The queue never owns the items.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_work_queue.h"

#include <chrono>
#include <condition_variable>
#include <new>
#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "webrtc/rtc_base/mutex.h"

struct brix_work_queue {
  explicit brix_work_queue(int capacity) : slots(capacity) {}

  rtc::Mutex mutex;
  // The _any variant can wait on rtc::Mutex directly; std::condition_variable accepts only a
  // std::unique_lock<std::mutex>.
  std::condition_variable_any pushed;
  std::vector<void*> slots RTC_GUARDED_BY(mutex);
  // Both counters only grow, and a slot is the counter modulo the capacity. With capacity 3,
  // written 5 and read 3, two items sit in slots 0 and 1 and the next push goes to slot 2.
  uint64_t written RTC_GUARDED_BY(mutex) = 0;
  uint64_t read RTC_GUARDED_BY(mutex) = 0;

  bool Full() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex) { return written - read == slots.size(); }
  void* Take() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    if (written == read) return nullptr;
    return slots[read++ % slots.size()];
  }
};

brix_work_queue* brix_work_queue_create(int capacity) {
  if (capacity < 1) return nullptr;
  try {
    return new brix_work_queue(capacity);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Items still queued are not freed, and no thread may be using or waiting on the queue.
void brix_work_queue_free(brix_work_queue* q) { delete q; }

int64_t brix_work_queue_size(brix_work_queue* q) {
  if (!q) return BRX_ERR_BAD_OPERATION;
  rtc::MutexLock lock(&q->mutex);
  return static_cast<int64_t>(q->written - q->read);
}

int brix_work_queue_is_full(brix_work_queue* q) {
  if (!q) return 0;
  rtc::MutexLock lock(&q->mutex);
  return q->Full();
}

int brix_work_queue_is_empty(brix_work_queue* q) {
  if (!q) return 0;
  rtc::MutexLock lock(&q->mutex);
  return q->written == q->read;
}

int brix_work_queue_push(brix_work_queue* q, void* item) {
  if (!q) return BRX_ERR_BAD_OPERATION;
  {
    rtc::MutexLock lock(&q->mutex);
    if (q->Full()) return BRX_ERR_QUEUE_FULL;
    q->slots[q->written++ % q->slots.size()] = item;
  }
  // Signalled after the lock is released, so the woken thread need not block on it.
  q->pushed.notify_one();
  return BRX_OK;
}

void* brix_work_queue_pop(brix_work_queue* q, int timeout_ms) {
  if (!q) return nullptr;
  rtc::MutexLock lock(&q->mutex);
  if (q->written == q->read) {
    // The wait releases the mutex so that a push can get in. Take then checks for emptiness again,
    // since the wait may time out or another thread may take the item first; null is returned in
    // those cases.
    q->pushed.wait_for(q->mutex, std::chrono::milliseconds(timeout_ms));
  }
  return q->Take();
}

void* brix_work_queue_try_pop(brix_work_queue* q) {
  if (!q) return nullptr;
  rtc::MutexLock lock(&q->mutex);
  return q->Take();
}
