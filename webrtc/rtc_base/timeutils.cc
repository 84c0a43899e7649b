/*
 * Reads the monotonic and wall clocks and lets a test clock stand in for the monotonic one. Delay
 * readings go through TimeNanos, which picks the installed clock or the real one on each call. A
 * locked registry of listeners is told when that clock is swapped, so that sleeping threads can
 * recompute their waits. The date conversion and the timestamp unwrapping do not touch this shared
 * state.
 */
#include "webrtc/rtc_base/timeutils.h"

#include <sys/time.h>

#include <atomic>
#include <vector>

#include "webrtc/rtc_base/criticalsection.h"

namespace rtc {
namespace {

std::atomic<ClockInterface*> g_clock{nullptr};

// Created on first use and never destroyed: queues on other threads may
// still unregister while the process exits.
CriticalSection& ListenerLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}

std::vector<TimeAdvancedListener*>& Listeners() {
  static auto* listeners = new std::vector<TimeAdvancedListener*>();
  return *listeners;
}

}  // namespace

ClockInterface* SetClockForTesting(ClockInterface* clock) {
  ClockInterface* previous = g_clock.exchange(clock);
  // The exchange comes first so that a thread woken here already reads the new clock.
  NotifyTimeAdvanced();
  return previous;
}

ClockInterface* GetClockForTesting() {
  return g_clock.load();
}

void AddTimeAdvancedListener(TimeAdvancedListener* listener) {
  CritScope lock(&ListenerLock());
  Listeners().push_back(listener);
}

// Drops one registration and ignores an unknown listener; one added twice needs two removals.
void RemoveTimeAdvancedListener(TimeAdvancedListener* listener) {
  CritScope lock(&ListenerLock());
  std::vector<TimeAdvancedListener*>& listeners = Listeners();
  for (auto it = listeners.begin(); it != listeners.end(); ++it) {
    if (*it == listener) {
      listeners.erase(it);
      return;
    }
  }
}

void NotifyTimeAdvanced() {
  // Held during the calls, so a removal on another thread returns only after a running pass has
  // ended. A listener that adds or removes from inside its call takes this lock again on the same
  // thread, so the lock has to be re-entrant.
  CritScope lock(&ListenerLock());
  // Indexed on purpose: a listener may add or remove listeners.
  std::vector<TimeAdvancedListener*>& listeners = Listeners();
  for (size_t i = 0; i < listeners.size(); ++i)
    listeners[i]->OnTimeAdvanced();
}

int64_t SystemTimeNanos() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNumNanosecsPerSec + ts.tv_nsec;
}

int64_t SystemTimeMillis() {
  return SystemTimeNanos() / kNumNanosecsPerMillisec;
}

int64_t TimeNanos() {
  ClockInterface* clock = g_clock.load(std::memory_order_acquire);
  return clock ? clock->TimeNanos() : SystemTimeNanos();
}

int64_t TimeMicros() {
  return TimeNanos() / kNumNanosecsPerMicrosec;
}

int64_t TimeMillis() {
  return TimeNanos() / kNumNanosecsPerMillisec;
}

// Wraps to 0 after 2^32 ms, about 49.7 days of clock time.
uint32_t Time32() {
  return static_cast<uint32_t>(TimeMillis());
}

int64_t TimeAfter(int64_t elapsed) {
  return TimeMillis() + elapsed;
}

int64_t TimeUTCMicros() {
  timeval time;
  gettimeofday(&time, nullptr);
  return static_cast<int64_t>(time.tv_sec) * kNumMicrosecsPerSec +
         time.tv_usec;
}

int64_t TmToSeconds(const std::tm& tm) {
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30,
                                     31, 31, 30, 31, 30, 31};
  static const int kCumulativeDays[12] = {0,   31,  59,  90,  120, 151,
                                          181, 212, 243, 273, 304, 334};
  const int year = tm.tm_year + 1900;
  const int month = tm.tm_mon;
  const int day = tm.tm_mday - 1;  // Zero-based.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);

  if (tm.tm_year < 70 || month < 0 || month > 11 || day < 0 ||
      tm.tm_sec < 0 || tm.tm_sec > 59 || tm.tm_min < 0 || tm.tm_min > 59 ||
      tm.tm_hour < 0 || tm.tm_hour > 23 ||
      day >= kMonthDays[month] + (leap && month == 1 ? 1 : 0)) {
    return -1;
  }

  // Leap days since 1970 (492 = 1968 / 4, 19 = 1900 / 100, 4 = 1600 / 400),
  // less this year's when its February 29 is still to come.
  int64_t days = day + kCumulativeDays[month] + (year / 4 - 492) -
                 (year / 100 - 19) + (year / 400 - 4) -
                 (leap && month <= 1 ? 1 : 0);
  // For 2000-03-01 the sum so far is 59 + 8 - 1 + 1 = 67 days; 30 * 365 more make 11017, or
  // 951868800 seconds.
  days += static_cast<int64_t>(year - 1970) * 365;
  return ((days * 24 + tm.tm_hour) * 60 + tm.tm_min) * 60 + tm.tm_sec;
}

TimestampWrapAroundHandler::TimestampWrapAroundHandler()
    : last_ts_(0), num_wrap_(-1) {}

int64_t TimestampWrapAroundHandler::Unwrap(uint32_t ts) {
  constexpr int64_t kWrap = int64_t{1} << 32;
  if (num_wrap_ == -1) {
    last_ts_ = ts;
    num_wrap_ = 0;
    return ts;
  }

  if (ts < last_ts_) {
    // A backward step counts as a wrap only from 0xF0000000 or above to 0x0FFFFFFE or below:
    // 0xFFFFFFF0 then 0x10 gives 2^32 + 0x10. Other backward steps stay in the current cycle.
    if (ts <= 0x0FFFFFFE && last_ts_ >= 0xF0000000)
      ++num_wrap_;
  } else if (ts - last_ts_ > 0xF0000000) {
    // From before the last wrap; not remembered.
    return ts + (num_wrap_ - 1) * kWrap;
  }

  // If the late timestamp above were stored here too, the next normal one would count a second
  // wrap.
  last_ts_ = ts;
  return ts + num_wrap_ * kWrap;
}

}  // namespace rtc
