#include "ua/api/log_impl/log_component/brix_c_sdk/brix_work_queue.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"

struct brix_work_queue {
  std::mutex mutex;
  std::condition_variable pushed;
  std::vector<void*> slots;
  uint64_t written = 0;
  uint64_t read = 0;

  bool Full() const { return written - read == slots.size(); }
  void* Take() {
    if (written == read) return nullptr;
    return slots[read++ % slots.size()];
  }
};

brix_work_queue* brix_work_queue_create(int capacity) {
  if (capacity < 1) return nullptr;
  brix_work_queue* q = new (std::nothrow) brix_work_queue();
  if (!q) return nullptr;
  try {
    q->slots.resize(capacity);
  } catch (const std::bad_alloc&) {
    delete q;
    return nullptr;
  }
  return q;
}

void brix_work_queue_free(brix_work_queue* q) { delete q; }

int64_t brix_work_queue_size(brix_work_queue* q) {
  if (!q) return BRX_ERR_BAD_OPERATION;
  std::lock_guard<std::mutex> lock(q->mutex);
  return static_cast<int64_t>(q->written - q->read);
}

int brix_work_queue_is_full(brix_work_queue* q) {
  if (!q) return 0;
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->Full();
}

int brix_work_queue_is_empty(brix_work_queue* q) {
  if (!q) return 0;
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->written == q->read;
}

int brix_work_queue_push(brix_work_queue* q, void* item) {
  if (!q) return BRX_ERR_BAD_OPERATION;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (q->Full()) return BRX_ERR_QUEUE_FULL;
    q->slots[q->written++ % q->slots.size()] = item;
  }
  q->pushed.notify_one();
  return BRX_OK;
}

void* brix_work_queue_pop(brix_work_queue* q, int timeout_ms) {
  if (!q) return nullptr;
  std::unique_lock<std::mutex> lock(q->mutex);
  if (q->written == q->read) {
    q->pushed.wait_for(lock, std::chrono::milliseconds(timeout_ms));
  }
  return q->Take();
}

void* brix_work_queue_try_pop(brix_work_queue* q) {
  if (!q) return nullptr;
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->Take();
}
