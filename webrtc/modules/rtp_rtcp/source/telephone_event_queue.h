#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_TELEPHONE_EVENT_QUEUE_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_TELEPHONE_EVENT_QUEUE_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// One telephone event (RFC 4733) asked for by the application.
struct DtmfEvent {
  uint16_t duration_ms = 0;
  uint8_t payload_type = 0;
  uint8_t key = 0;
  uint8_t level = 0;
};

// The telephone events waiting for the audio sender, oldest first, at most
// 20. Added on the API thread, taken on the audio send thread; thread safe.
class TelephoneEventQueue {
 public:
  static constexpr size_t kMaxEvents = 20;

  TelephoneEventQueue();
  ~TelephoneEventQueue();
  TelephoneEventQueue(const TelephoneEventQueue&) = delete;
  TelephoneEventQueue& operator=(const TelephoneEventQueue&) = delete;

  // False, keeping the queue, when 20 events wait already.
  bool AddEvent(const DtmfEvent& event);
  // Moves the oldest event out; false when none waits.
  bool NextEvent(DtmfEvent* event);
  bool HasPendingEvents() const;

 private:
  rtc::CriticalSection lock_;
  std::deque<DtmfEvent> events_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_TELEPHONE_EVENT_QUEUE_H_
