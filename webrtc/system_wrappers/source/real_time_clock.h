#ifndef WEBRTC_SYSTEM_WRAPPERS_SOURCE_REAL_TIME_CLOCK_H_
#define WEBRTC_SYSTEM_WRAPPERS_SOURCE_REAL_TIME_CLOCK_H_

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The clock behind Clock::GetRealTimeClock: monotonic readings from the
// runtime base's clock, NTP readings from CurrentTimeVal.
class RealTimeClock : public Clock {
 public:
  int64_t TimeInMilliseconds() const override;
  int64_t TimeInMicroseconds() const override;
  NtpTime CurrentNtpTime() const override;
  int64_t CurrentNtpInMilliseconds() const override;
  timeval CurrentTimeVal() const override;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_SOURCE_REAL_TIME_CLOCK_H_
