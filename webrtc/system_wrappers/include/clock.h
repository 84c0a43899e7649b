#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CLOCK_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CLOCK_H_

#include <stdint.h>
#include <sys/time.h>

#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {

// Monotonic time and NTP wall-clock time for RTP/RTCP.
class Clock {
 public:
  virtual ~Clock() = default;

  virtual int64_t TimeInMilliseconds() const = 0;
  virtual int64_t TimeInMicroseconds() const = 0;
  // The wall clock as NTP seconds and fraction.
  virtual NtpTime CurrentNtpTime() const = 0;
  // The wall clock as NTP milliseconds.
  virtual int64_t CurrentNtpInMilliseconds() const = 0;
  // The wall clock's seconds and microseconds.
  virtual timeval CurrentTimeVal() const = 0;

  // The process-wide real-time clock; never destroyed. Its readings follow
  // the runtime base's clock, so a test clock installed there drives it.
  static Clock* GetRealTimeClock();
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CLOCK_H_
