#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RATE_LIMITER_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RATE_LIMITER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/rate_statistics.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class Clock;

// Admits or refuses sending a packet so that the send rate over a sliding
// window stays under a maximum. Thread safe.
class RateLimiter {
 public:
  // `clock` is borrowed and must outlive the limiter.
  RateLimiter(const Clock* clock, int64_t max_window_ms);
  ~RateLimiter();
  RateLimiter(const RateLimiter&) = delete;
  RateLimiter& operator=(const RateLimiter&) = delete;

  // True, and the packet is counted, when sending `packet_size_bytes` now
  // keeps the rate within the maximum. Before any rate is known every packet
  // passes.
  bool TryUseRate(size_t packet_size_bytes);
  void SetMaxRate(uint32_t max_rate_bps);
  // False, keeping the old window, unless 0 < window <= the maximum window.
  bool SetWindowSize(int64_t window_size_ms);

 private:
  const Clock* const clock_;
  rtc::CriticalSection lock_;
  RateStatistics current_rate_ RTC_GUARDED_BY(lock_);
  int64_t window_size_ms_ RTC_GUARDED_BY(lock_);
  uint32_t max_rate_bps_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RATE_LIMITER_H_
