#ifndef WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_PERIODIC_TIMER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_PERIODIC_TIMER_H_

#include <stdint.h>

#include <algorithm>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// A period on a clock, started at construction: due once the period has
// passed since the last run.
class VCMPeriodicTimer {
 public:
  VCMPeriodicTimer(Clock* clock, int64_t period_ms)
      : clock_(clock), period_ms_(period_ms), last_run_ms_(clock->TimeInMilliseconds()) {}

  int64_t TimeUntilRun() const {
    return std::max<int64_t>(period_ms_ + last_run_ms_ - clock_->TimeInMilliseconds(), 0);
  }
  bool Due() const { return TimeUntilRun() == 0; }
  void MarkRun() { last_run_ms_ = clock_->TimeInMilliseconds(); }

 private:
  Clock* const clock_;
  const int64_t period_ms_;
  int64_t last_run_ms_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_PERIODIC_TIMER_H_
