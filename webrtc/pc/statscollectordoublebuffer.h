#ifndef WEBRTC_PC_STATSCOLLECTORDOUBLEBUFFER_H_
#define WEBRTC_PC_STATSCOLLECTORDOUBLEBUFFER_H_

#include <stdint.h>

#include <optional>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// The latest value one thread hands to another: the writer fills the slot
// the index does not name and then moves the index to it; the reader copies
// the slot the index names. The index is -1 until the first write.
//
// A short lock covers each write and each read: without it a reader still
// copying a slot races with the writer filling that slot again one write
// later, which the index alone cannot prevent.
template <class T>
class StatsDoubleBuffer {
 public:
  StatsDoubleBuffer() = default;
  StatsDoubleBuffer(const StatsDoubleBuffer&) = delete;
  StatsDoubleBuffer& operator=(const StatsDoubleBuffer&) = delete;

  void Write(const T& value) {
    rtc::MutexLock lock(&mutex_);
    const int next = (index_ == 0 || index_ == 1) ? 1 - index_ : 0;
    slots_[next] = value;
    index_ = next;
  }
  // A copy of the latest value, or none before the first write.
  std::optional<T> Read() const {
    rtc::MutexLock lock(&mutex_);
    if (index_ != 0 && index_ != 1)
      return std::nullopt;
    return slots_[index_];
  }
  bool empty() const {
    rtc::MutexLock lock(&mutex_);
    return index_ != 0 && index_ != 1;
  }

 private:
  mutable rtc::Mutex mutex_;
  int32_t index_ RTC_GUARDED_BY(mutex_) = -1;
  T slots_[2] RTC_GUARDED_BY(mutex_);
};

}  // namespace webrtc

#endif  // WEBRTC_PC_STATSCOLLECTORDOUBLEBUFFER_H_
