#ifndef UA_PROVIDER_MODULES_RING_BUFFER_H_
#define UA_PROVIDER_MODULES_RING_BUFFER_H_

#include <stdint.h>

#include <memory>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// A byte FIFO between a producer and the voice engine. Its capacity follows
// the largest write (64 writes of that size); readers get zeros until more
// than a start threshold has gathered, then it streams for good. Every
// operation takes the FIFO's own lock; any thread.
class RingBuffer {
 public:
  RingBuffer() = default;
  virtual ~RingBuffer() = default;
  RingBuffer(const RingBuffer&) = delete;
  RingBuffer& operator=(const RingBuffer&) = delete;

  // 0 after appending `length` bytes; -1 when they do not fit (nothing
  // appended, the bytes counted as refused).
  int WriteBuffer(const void* bytes, int32_t length);
  // The bytes delivered: `length` zeros while waiting or empty, else the
  // bytes copied (at most what is held; the rest of `destination` untouched).
  int ReadBuffer(void* destination, int32_t length);
  // As ReadBuffer, with a start threshold of min(capacity / 2, delay).
  int ReadBufferWithDelay(void* destination, int32_t length, uint32_t delay);
  int32_t Length();
  // Empties it; the start wait is not restored.
  void Clear();
  // Drops the oldest bytes beyond the newest |bytes| (in whole 4-byte
  // groups, so 16-bit samples of one or two channels stay aligned); the
  // start wait is not touched.
  void KeepNewest(int32_t bytes);
  // Bytes of refused writes since construction.
  int64_t RefusedBytes();

 private:
  int Read(void* destination, int32_t length, int64_t threshold, bool delayed, uint32_t delay)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  // One line per kRefusalsPerLine refused writes.
  static constexpr int kRefusalsPerLine = 52;
  static constexpr int kWritesHeld = 64;

  rtc::Mutex mutex_;
  std::unique_ptr<uint8_t[]> storage_ RTC_GUARDED_BY(mutex_);
  int32_t length_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t read_offset_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t capacity_ RTC_GUARDED_BY(mutex_) = 0;
  bool waiting_ RTC_GUARDED_BY(mutex_) = true;
  int64_t last_read_log_ms_ RTC_GUARDED_BY(mutex_) = 0;
  int refusal_count_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t refused_bytes_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // UA_PROVIDER_MODULES_RING_BUFFER_H_
