#ifndef WEBRTC_API_MEDIA_EXTENSION_RING_BUFFER_H_
#define WEBRTC_API_MEDIA_EXTENSION_RING_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/rtc_base/mutex.h"

// One media-extension message as the RTP senders carry it: 8 data bytes
// (zero after the first |length|), the message length and how many packets
// are to carry a copy.
struct MediaExtensionRecord {
  uint8_t data[8];
  uint32_t length;
  uint32_t repeat_count;
};

// The process-wide queue of media-extension records between the provider,
// which writes them, and the RTP senders, which take one per packet. Every
// operation holds the queue's lock.
class MediaExtensionRingBuffer {
 public:
  static constexpr size_t kCapacity = 128;

  static MediaExtensionRingBuffer* Instance();

  MediaExtensionRingBuffer(const MediaExtensionRingBuffer&) = delete;
  MediaExtensionRingBuffer& operator=(const MediaExtensionRingBuffer&) = delete;

  // Queues repeat-count copies of |record|: 0, -2 for no record or a repeat
  // count of 0 (nothing queued), -3 when the ring filled up first (the
  // copies queued so far stay).
  int Write(const MediaExtensionRecord* record);
  // Takes the oldest record: 1, or 0 when the ring is empty.
  int Read(MediaExtensionRecord* record);
  // Discards every queued record.
  void ReadToEnd();

 private:
  MediaExtensionRingBuffer() = default;

  rtc::Mutex mutex_;
  MediaExtensionRecord ring_[kCapacity] RTC_GUARDED_BY(mutex_) = {};
  size_t read_ RTC_GUARDED_BY(mutex_) = 0;
  size_t count_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // WEBRTC_API_MEDIA_EXTENSION_RING_BUFFER_H_
