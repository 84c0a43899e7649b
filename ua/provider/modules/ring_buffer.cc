/*
 * Keeps the held bytes in one contiguous run, starting at read_offset_ and length_ bytes long,
 * inside storage that only grows. Writes append behind the run and move it to the front when the
 * tail is too short; reads advance the offset. Both public reads go through Read, which holds back
 * data until the start threshold is passed once.
 */
#include "ua/provider/modules/ring_buffer.h"

#include <string.h>

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

int RingBuffer::WriteBuffer(const void* bytes, int32_t length) {
  if (length < 0 || (length > 0 && !bytes)) return -1;
  rtc::MutexLock hold(&mutex_);
  // Sized by the largest write; a length whose 64-fold exceeds 32 bits is
  // refused rather than wrapped.
  const int64_t wanted = int64_t{length} * kWritesHeld;
  // The largest accepted length is 33554431, whose 64-fold is 2147483584; one byte more gives
  // 2147483648 and is refused.
  if (wanted > INT32_MAX) {
    refused_bytes_ += length;
    return -1;
  }
  if (wanted > capacity_) {
    std::unique_ptr<uint8_t[]> grown(new uint8_t[wanted]);
    if (length_ > 0) memcpy(grown.get(), storage_.get() + read_offset_, length_);
    storage_ = std::move(grown);
    read_offset_ = 0;
    capacity_ = static_cast<int32_t>(wanted);
  }
  // Compared with the bytes held, not with the room behind them, as the run can still be moved.
  if (int64_t{length_} + length > capacity_) {
    refused_bytes_ += length;
    if (refusal_count_ >= kRefusalsPerLine - 1) {
      refusal_count_ = 0;
      RTC_LOG(LS_INFO) << "WriteBuffer::reset buffer, len_ = " << length_ << ", len = " << length
                       << ", max_ = " << capacity_;
    } else {
      ++refusal_count_;
    }
    return -1;
  }
  // With capacity 640, offset 300 and 330 held, a write of 20 would end at 650, so the run moves
  // to the front and ends at 350. Old and new place can overlap, hence memmove.
  if (int64_t{read_offset_} + length_ + length > capacity_) {
    memmove(storage_.get(), storage_.get() + read_offset_, length_);
    read_offset_ = 0;
  }
  if (length > 0) memcpy(storage_.get() + read_offset_ + length_, bytes, length);
  length_ += length;
  return 0;
}

int RingBuffer::ReadBuffer(void* destination, int32_t length) {
  rtc::MutexLock hold(&mutex_);
  return Read(destination, length, capacity_ / 2, false, 0);
}

int RingBuffer::ReadBufferWithDelay(void* destination, int32_t length, uint32_t delay) {
  rtc::MutexLock hold(&mutex_);
  return Read(destination, length, std::min<int64_t>(capacity_ / 2, delay), true, delay);
}

int RingBuffer::Read(void* destination, int32_t length, int64_t threshold, bool delayed,
                     uint32_t delay) {
  if (length <= 0 || !destination) return 0;
  const int64_t now = rtc::SystemTimeMillis();
  if (last_read_log_ms_ == 0) {
    last_read_log_ms_ = now;
  } else if (now - last_read_log_ms_ >= 5000) {
    if (delayed) RTC_LOG(LS_INFO) << "ReadBufferWithDelay len:" << length;
    last_read_log_ms_ = now;
  }
  if (waiting_) {
    // The zeros consume nothing: the held bytes stay for the first read past the threshold.
    if (length_ <= threshold) {
      memset(destination, 0, length);
      return length;
    }
    waiting_ = false;
    if (delayed) {
      RTC_LOG(LS_INFO) << "ReadBufferWithDelay len_:" << length_ << ", len:" << length
                       << ", delay_len:" << threshold << ", delay:" << delay;
    }
  }
  if (length_ <= 0) {
    memset(destination, 0, length);
    return length;
  }
  const int32_t copied = std::min(length, length_);
  memcpy(destination, storage_.get() + read_offset_, copied);
  read_offset_ += copied;
  length_ -= copied;
  if (length_ == 0) read_offset_ = 0;
  return copied;
}

int32_t RingBuffer::Length() {
  rtc::MutexLock hold(&mutex_);
  return length_;
}

void RingBuffer::Clear() {
  rtc::MutexLock hold(&mutex_);
  // Storage and capacity stay, so the threshold of ReadBuffer does too.
  length_ = 0;
  read_offset_ = 0;
}

void RingBuffer::KeepNewest(int32_t bytes) {
  rtc::MutexLock hold(&mutex_);
  if (bytes < 0 || length_ <= bytes) return;
  // Rounded down, so up to 3 bytes more than asked remain: 960 held and 322 wanted drops 636, not
  // 638, and leaves 324.
  const int32_t dropped = (length_ - bytes) & ~int32_t{3};
  read_offset_ += dropped;
  length_ -= dropped;
  if (length_ == 0) read_offset_ = 0;
}

int64_t RingBuffer::RefusedBytes() {
  rtc::MutexLock hold(&mutex_);
  return refused_bytes_;
}
