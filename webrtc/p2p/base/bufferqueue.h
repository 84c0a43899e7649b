#ifndef WEBRTC_P2P_BASE_BUFFERQUEUE_H_
#define WEBRTC_P2P_BASE_BUFFERQUEUE_H_

#include <stddef.h>

#include <deque>
#include <memory>
#include <vector>

#include "webrtc/rtc_base/buffer.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace rtc {

// A first-in first-out queue of whole packets, at most `capacity` of them.
// Buffers that have been read are kept and reused, so steady traffic
// allocates nothing. Any thread may call any operation.
class BufferQueue {
 public:
  // A new buffer holds at least `default_size` bytes.
  BufferQueue(size_t capacity, size_t default_size);
  BufferQueue(const BufferQueue&) = delete;
  BufferQueue& operator=(const BufferQueue&) = delete;
  virtual ~BufferQueue();

  // True when the whole packet was queued; false, with nothing queued, when
  // the queue is full. `bytes_written` may be null.
  bool WriteBack(const void* data, size_t bytes, size_t* bytes_written);
  // True when the front packet was taken: its first min(bytes, its size)
  // bytes are copied and the rest of it is dropped. False when empty.
  // `bytes_read` may be null.
  bool ReadFront(void* data, size_t bytes, size_t* bytes_read);
  // Drops every queued packet.
  void Clear();

 private:
  const size_t capacity_;
  const size_t default_size_;
  CriticalSection crit_;
  std::deque<std::unique_ptr<Buffer>> queue_ RTC_GUARDED_BY(crit_);
  // Used as a stack: the last buffer freed is the first reused.
  std::vector<std::unique_ptr<Buffer>> free_list_ RTC_GUARDED_BY(crit_);
};

}  // namespace rtc

#endif  // WEBRTC_P2P_BASE_BUFFERQUEUE_H_
