#include "webrtc/api/media_extension_ring_buffer.h"

#include "webrtc/rtc_base/logging.h"

MediaExtensionRingBuffer* MediaExtensionRingBuffer::Instance() {
  static MediaExtensionRingBuffer* instance = new MediaExtensionRingBuffer();
  return instance;
}

int MediaExtensionRingBuffer::Write(const MediaExtensionRecord* record) {
  if (!record || record->repeat_count == 0)
    return -2;
  rtc::MutexLock lock(&mutex_);
  for (uint32_t i = 0; i < record->repeat_count; ++i) {
    if (count_ == kCapacity) {
      RTC_LOG(LS_WARNING) << "MediaExtension ring buffer full.";
      RTC_LOG(LS_WARNING)
          << "MediaExtension_WriteBuffer write count is 0, ringbuffer full.";
      return -3;
    }
    ring_[(read_ + count_) % kCapacity] = *record;
    ++count_;
  }
  return 0;
}

int MediaExtensionRingBuffer::Read(MediaExtensionRecord* record) {
  rtc::MutexLock lock(&mutex_);
  if (count_ == 0)
    return 0;
  *record = ring_[read_];
  read_ = (read_ + 1) % kCapacity;
  --count_;
  return 1;
}

void MediaExtensionRingBuffer::ReadToEnd() {
  rtc::MutexLock lock(&mutex_);
  const size_t discarded = count_;
  read_ = (read_ + count_) % kCapacity;
  count_ = 0;
  RTC_LOG(LS_INFO) << "ReadToEnd" << " left element count: " << discarded;
}
