/*
 * Keeps one atomic count of microseconds, which moves only when an Advance method is called, and
 * derives the other time formats from it.
 */
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int64_t kNtpJan1970Seconds = 2208988800;  // Seconds from 1900 to 1970.
constexpr int64_t kMicrosPerSecond = 1000000;

}  // namespace

SimulatedClock::SimulatedClock(int64_t initial_time_us) : time_us_(initial_time_us) {}

int64_t SimulatedClock::TimeInMilliseconds() const {
  // Rounds to the nearest millisecond: 1499 us gives 1, 1500 us gives 2.
  return (time_us_.load() + 500) / 1000;
}

int64_t SimulatedClock::TimeInMicroseconds() const {
  return time_us_.load();
}

NtpTime SimulatedClock::CurrentNtpTime() const {
  // A single load serves both parts, so an advance on another thread cannot pair the seconds of
  // one instant with the fraction of another.
  const int64_t now_us = time_us_.load();
  const int64_t seconds = now_us / kMicrosPerSecond + kNtpJan1970Seconds;
  const int64_t micros = now_us % kMicrosPerSecond;
  // Converts to units of 2^-32 s: 500000 us gives 0x80000000. The shift needs 64 bits, as 999999
  // << 32 does not fit in 32.
  const uint64_t fractions = (static_cast<uint64_t>(micros) << 32) / kMicrosPerSecond;
  return NtpTime(static_cast<uint32_t>(seconds), static_cast<uint32_t>(fractions));
}

int64_t SimulatedClock::CurrentNtpInMilliseconds() const {
  // Rounded, whereas CurrentNtpTime truncates, so the two can differ by a fraction of a
  // millisecond.
  return TimeInMilliseconds() + 1000 * kNtpJan1970Seconds;
}

timeval SimulatedClock::CurrentTimeVal() const {
  const int64_t now_us = time_us_.load();
  timeval value;
  value.tv_sec = static_cast<time_t>(now_us / kMicrosPerSecond);
  value.tv_usec = static_cast<suseconds_t>(now_us % kMicrosPerSecond);
  return value;
}

void SimulatedClock::AdvanceTimeMilliseconds(int64_t milliseconds) {
  AdvanceTimeMicroseconds(1000 * milliseconds);
}

void SimulatedClock::AdvanceTimeMicroseconds(int64_t microseconds) {
  time_us_ += microseconds;
}

}  // namespace webrtc
