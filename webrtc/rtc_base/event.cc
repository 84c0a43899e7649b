#include "webrtc/rtc_base/event.h"

#include <errno.h>
#include <time.h>

#include "webrtc/rtc_base/checks.h"

namespace rtc {

Event::Event(bool manual_reset, bool initially_signaled)
    : is_manual_reset_(manual_reset), event_status_(initially_signaled) {
  RTC_CHECK(pthread_mutex_init(&event_mutex_, nullptr) == 0);
  pthread_condattr_t cond_attr;
  pthread_condattr_init(&cond_attr);
  // The deadline is on the monotonic clock: a wall-clock step must not
  // change how long a timed wait lasts.
  pthread_condattr_setclock(&cond_attr, CLOCK_MONOTONIC);
  RTC_CHECK(pthread_cond_init(&event_cond_, &cond_attr) == 0);
  pthread_condattr_destroy(&cond_attr);
}

Event::~Event() {
  pthread_mutex_destroy(&event_mutex_);
  pthread_cond_destroy(&event_cond_);
}

void Event::Set() {
  pthread_mutex_lock(&event_mutex_);
  event_status_ = true;
  pthread_cond_broadcast(&event_cond_);
  pthread_mutex_unlock(&event_mutex_);
}

void Event::Reset() {
  pthread_mutex_lock(&event_mutex_);
  event_status_ = false;
  pthread_mutex_unlock(&event_mutex_);
}

bool Event::Wait(int milliseconds) {
  timespec deadline;
  if (milliseconds != kForever) {
    if (milliseconds < 0)
      milliseconds = 0;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
  }

  pthread_mutex_lock(&event_mutex_);
  int error = 0;
  // A time-out of 0 only reads the flag: a timed wait on a deadline already
  // reached still puts the thread to sleep for a moment.
  while (!event_status_ && error == 0 && milliseconds != 0) {
    if (milliseconds == kForever)
      error = pthread_cond_wait(&event_cond_, &event_mutex_);
    else
      error = pthread_cond_timedwait(&event_cond_, &event_mutex_, &deadline);
  }
  // A Set racing with the time-out still counts as signalled.
  const bool signaled = event_status_;
  if (signaled && !is_manual_reset_)
    event_status_ = false;
  pthread_mutex_unlock(&event_mutex_);
  return signaled;
}

}  // namespace rtc
