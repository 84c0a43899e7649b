/*
 * Keeps a hand-driven time in one atomic nanosecond counter. Each change stores the new time
 * before notifying, so a listener that reads the clock already sees it.
 */
#include "webrtc/rtc_base/fake_clock.h"

#include "webrtc/rtc_base/checks.h"

namespace rtc {

FakeClock::FakeClock(int64_t start_time_nanos)
    : time_nanos_(start_time_nanos) {}

int64_t FakeClock::TimeNanos() const {
  return time_nanos_.load();
}

void FakeClock::SetTimeNanos(int64_t nanos) {
  // Setting the current time again is allowed and still notifies.
  RTC_CHECK_GE(nanos, time_nanos_.load()) << "fake time cannot go backwards";
  time_nanos_.store(nanos);
  NotifyTimeAdvanced();
}

void FakeClock::AdvanceTimeMillis(int64_t milliseconds) {
  AdvanceTimeNanos(milliseconds * kNumNanosecsPerMillisec);
}

void FakeClock::AdvanceTimeMicros(int64_t microseconds) {
  AdvanceTimeNanos(microseconds * kNumNanosecsPerMicrosec);
}

void FakeClock::AdvanceTimeNanos(int64_t nanoseconds) {
  RTC_CHECK_GE(nanoseconds, 0) << "fake time cannot go backwards";
  time_nanos_.fetch_add(nanoseconds);
  NotifyTimeAdvanced();
}

// The base is built first, so the clock has its start time before it is installed.
ScopedFakeClock::ScopedFakeClock(int64_t start_time_nanos)
    : FakeClock(start_time_nanos), previous_(SetClockForTesting(this)) {}

ScopedFakeClock::~ScopedFakeClock() {
  // Nested scopes must end in reverse order, or a clock that is already gone could be put back.
  SetClockForTesting(previous_);
}

}  // namespace rtc
