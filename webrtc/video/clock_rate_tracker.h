#ifndef WEBRTC_VIDEO_CLOCK_RATE_TRACKER_H_
#define WEBRTC_VIDEO_CLOCK_RATE_TRACKER_H_

#include "webrtc/rtc_base/ratetracker.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// A rate tracker of 10 buckets of 100 ms on the statistics' own clock.
class ClockRateTracker : public rtc::RateTracker {
 public:
  explicit ClockRateTracker(const Clock* clock) : rtc::RateTracker(100, 10), clock_(clock) {}

 private:
  int64_t Time() const override { return clock_->TimeInMilliseconds(); }

  const Clock* const clock_;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_CLOCK_RATE_TRACKER_H_
