#ifndef WEBRTC_RTC_BASE_TIMEUTILS_H_
#define WEBRTC_RTC_BASE_TIMEUTILS_H_

// The process-wide time base.
//
// TimeNanos / TimeMicros / TimeMillis / Time32 / TimeAfter read the monotonic
// clock (CLOCK_MONOTONIC). They are the readings for delays, due times and
// time-outs throughout the system, and the ONE seam through which tests
// replace time: while a clock is installed with SetClockForTesting (normally
// through rtc::ScopedFakeClock, fake_clock.h) they read that clock instead.
// SystemTimeNanos / SystemTimeMillis always read the real monotonic clock and
// TimeUTCMicros the real wall clock.
//
// Anything that sleeps until a due time taken from TimeMillis (message
// queues, task queues, loopers, the process thread) must also register a
// TimeAdvancedListener: when a test moves fake time forward, every listener
// is told, and wakes its waiting thread so that it recomputes its wait from
// the new TimeMillis and runs whatever has become due. With that in place a
// 540 s timer fires as soon as a test advances the fake clock by 540 s.

#include <cstdint>
#include <ctime>

namespace rtc {

constexpr int64_t kNumMillisecsPerSec = 1000;
constexpr int64_t kNumMicrosecsPerSec = 1000000;
constexpr int64_t kNumNanosecsPerSec = 1000000000;
constexpr int64_t kNumMicrosecsPerMillisec = 1000;
constexpr int64_t kNumNanosecsPerMillisec = 1000000;
constexpr int64_t kNumNanosecsPerMicrosec = 1000;

// A replacement time source for tests.
class ClockInterface {
 public:
  virtual ~ClockInterface() = default;
  // Monotonic nanoseconds.
  virtual int64_t TimeNanos() const = 0;
};

// Installs `clock` (null: back to the real clock) behind TimeNanos and its
// relatives, tells every TimeAdvancedListener, and returns the clock that was
// installed before. The caller keeps ownership and uninstalls before
// destroying it.
ClockInterface* SetClockForTesting(ClockInterface* clock);
// The installed test clock, or null.
ClockInterface* GetClockForTesting();

// Told whenever the time seen through TimeNanos may have jumped forward (a
// fake clock advanced, or a clock installed or removed).
class TimeAdvancedListener {
 public:
  // Called on the thread that moved the time, under the registry's lock.
  // Must only wake the listener's own waiting thread (for example signal its
  // event or wake its socket server); it must not wait for that thread.
  // Registering or removing listeners from inside the call is allowed.
  virtual void OnTimeAdvanced() = 0;

 protected:
  virtual ~TimeAdvancedListener() = default;
};

// A listener is called from AddTimeAdvancedListener's return until
// RemoveTimeAdvancedListener's return, never after.
void AddTimeAdvancedListener(TimeAdvancedListener* listener);
void RemoveTimeAdvancedListener(TimeAdvancedListener* listener);
// Calls every registered listener; used by fake clocks.
void NotifyTimeAdvanced();

// Real monotonic readings, never replaced by a test clock.
int64_t SystemTimeNanos();
int64_t SystemTimeMillis();

// Monotonic readings (or the test clock's).
int64_t TimeNanos();
int64_t TimeMicros();
int64_t TimeMillis();
// TimeMillis truncated to 32 bits.
uint32_t Time32();
// TimeMillis() + elapsed.
int64_t TimeAfter(int64_t elapsed);
// later - earlier.
inline int64_t TimeDiff(int64_t later, int64_t earlier) {
  return later - earlier;
}

// Wall-clock microseconds since 1970-01-01 UTC.
int64_t TimeUTCMicros();

// Seconds since 1970-01-01 00:00:00 UTC of a broken-down UTC time, or -1 when
// a field is out of range or the date is before 1970.
int64_t TmToSeconds(const std::tm& tm);

// Extends 32-bit timestamps that wrap around to 64 bits.
class TimestampWrapAroundHandler {
 public:
  TimestampWrapAroundHandler();

  // A timestamp from just before the last wrap maps below 2^32 * wraps.
  int64_t Unwrap(uint32_t ts);

 private:
  uint32_t last_ts_;
  int64_t num_wrap_;  // -1 until the first timestamp.
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_TIMEUTILS_H_
