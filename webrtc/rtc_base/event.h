#ifndef WEBRTC_RTC_BASE_EVENT_H_
#define WEBRTC_RTC_BASE_EVENT_H_

#include <pthread.h>

namespace rtc {

// Waitable flag. A manual-reset event stays signalled until Reset; an
// automatic-reset event is consumed by the one waiter that returns true.
// Timed waits run on the monotonic clock, so a step of the wall clock neither
// shortens nor lengthens them. They wait in real time even while a fake clock
// drives rtc::TimeMillis.
class Event {
 public:
  static const int kForever = -1;

  Event(bool manual_reset, bool initially_signaled);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event();

  // Signals the event and wakes every waiter.
  void Set();
  void Reset();
  // Waits up to `milliseconds` (kForever: without limit); true when the event
  // was signalled, false on time-out.
  bool Wait(int milliseconds);

 private:
  pthread_mutex_t event_mutex_;
  pthread_cond_t event_cond_;
  const bool is_manual_reset_;
  bool event_status_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_EVENT_H_
