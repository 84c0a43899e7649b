#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_FRAME_SWAP_QUEUE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_FRAME_SWAP_QUEUE_H_

#include <stddef.h>

#include <utility>
#include <vector>

#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// A fixed ring of sample vectors between one producer and one consumer.
// Items are exchanged with the caller's vector, never copied, so a queue
// sized once allocates nothing afterwards. The lock is held for one swap.
template <typename T>
class FrameSwapQueue {
 public:
  explicit FrameSwapQueue(size_t capacity) : items_(capacity) {}
  FrameSwapQueue(const FrameSwapQueue&) = delete;
  FrameSwapQueue& operator=(const FrameSwapQueue&) = delete;

  // Every item becomes item_size zeros; the queue is emptied.
  void Resize(size_t item_size) {
    rtc::CritScope lock(&lock_);
    for (std::vector<T>& item : items_) item.assign(item_size, T());
    ClearLocked();
  }
  // false (nothing swapped) when full.
  bool Insert(std::vector<T>* input) {
    rtc::CritScope lock(&lock_);
    if (count_ == items_.size()) return false;
    std::swap(items_[write_], *input);
    write_ = (write_ + 1) % items_.size();
    ++count_;
    return true;
  }
  // false (nothing swapped) when empty.
  bool Remove(std::vector<T>* output) {
    rtc::CritScope lock(&lock_);
    if (count_ == 0) return false;
    std::swap(items_[read_], *output);
    read_ = (read_ + 1) % items_.size();
    --count_;
    return true;
  }
  void Clear() {
    rtc::CritScope lock(&lock_);
    ClearLocked();
  }
  bool full() const {
    rtc::CritScope lock(&lock_);
    return count_ == items_.size();
  }

 private:
  void ClearLocked() { read_ = write_ = count_ = 0; }

  rtc::CriticalSection lock_;
  std::vector<std::vector<T>> items_;
  size_t write_ = 0;
  size_t read_ = 0;
  size_t count_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_FRAME_SWAP_QUEUE_H_
