/*
 * Implements the real-time clock: millisecond and microsecond readings come from the rtc time
 * functions, while NTP times are built from CurrentTimeVal, so a subclass that overrides it
 * changes both NTP results.
 */
#include "webrtc/system_wrappers/include/clock.h"

#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/source/real_time_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kNtpJan1970 = 2208988800u;  // Seconds from 1900 to 1970.
constexpr double kMagicNtpFractionalUnit = 4294967296.0;

// NTP seconds and the fraction of a second of a wall-clock reading.
void ToNtp(const timeval& time, uint32_t* seconds, double* fraction) {
  *seconds = static_cast<uint32_t>(time.tv_sec) + kNtpJan1970;
  *fraction = time.tv_usec / 1e6;
  // A microsecond part of a full second carries over: 1000000 gives fraction 0 and one more
  // second.
  if (*fraction >= 1) {
    *fraction -= 1;
    ++*seconds;
  } else if (*fraction < -1) {
    *fraction += 1;
    --*seconds;
  }
}

}  // namespace

int64_t RealTimeClock::TimeInMilliseconds() const {
  return rtc::TimeMillis();
}

int64_t RealTimeClock::TimeInMicroseconds() const {
  return rtc::TimeMicros();
}

NtpTime RealTimeClock::CurrentNtpTime() const {
  uint32_t seconds;
  double fraction;
  ToNtp(CurrentTimeVal(), &seconds, &fraction);
  // Adding 0.5 rounds to the nearest 2^-32 second: 1 microsecond is 4294.97 units and becomes
  // 4295.
  return NtpTime(seconds, static_cast<uint32_t>(fraction * kMagicNtpFractionalUnit + 0.5));
}

int64_t RealTimeClock::CurrentNtpInMilliseconds() const {
  uint32_t seconds;
  double fraction;
  ToNtp(CurrentTimeVal(), &seconds, &fraction);
  // Seconds are widened first because 2208988800 * 1000 does not fit in 32 bits.
  return 1000 * static_cast<int64_t>(seconds) + static_cast<int64_t>(1000.0 * fraction + 0.5);
}

timeval RealTimeClock::CurrentTimeVal() const {
  timeval now;
  gettimeofday(&now, nullptr);
  return now;
}

Clock* Clock::GetRealTimeClock() {
  static Clock* const clock = new RealTimeClock();
  return clock;
}

}  // namespace webrtc
