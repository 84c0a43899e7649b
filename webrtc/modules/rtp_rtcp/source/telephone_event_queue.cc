/*
 * Each operation on the deque holds the lock for its whole body, so a size or empty check and the
 * change after it are one step to other threads. A failed take leaves the output event untouched.
 */
#include "webrtc/modules/rtp_rtcp/source/telephone_event_queue.h"

namespace webrtc {

TelephoneEventQueue::TelephoneEventQueue() = default;

TelephoneEventQueue::~TelephoneEventQueue() = default;

bool TelephoneEventQueue::AddEvent(const DtmfEvent& event) {
  rtc::CritScope lock(&lock_);
  if (events_.size() >= kMaxEvents) return false;
  events_.push_back(event);
  return true;
}

bool TelephoneEventQueue::NextEvent(DtmfEvent* event) {
  rtc::CritScope lock(&lock_);
  if (events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

bool TelephoneEventQueue::HasPendingEvents() const {
  rtc::CritScope lock(&lock_);
  return !events_.empty();
}

}  // namespace webrtc
