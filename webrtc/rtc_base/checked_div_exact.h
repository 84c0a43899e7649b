#ifndef WEBRTC_RTC_BASE_CHECKED_DIV_EXACT_H_
#define WEBRTC_RTC_BASE_CHECKED_DIV_EXACT_H_

#include "webrtc/rtc_base/checks.h"

namespace rtc {

// a / b, ending the process when b does not divide a.
template <typename T>
inline T CheckedDivExact(T a, T b) {
  RTC_CHECK(a % b == 0) << a << " is not evenly divisible by " << b;
  return a / b;
}

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_CHECKED_DIV_EXACT_H_
