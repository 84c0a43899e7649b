#ifndef WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_PERIODIC_TIMER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_PERIODIC_TIMER_H_

#include <stdint.h>

#include <algorithm>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// A period on a clock, started at construction: due once the period has
// passed since the last run, counted from the clock's 10 ms grid point at or
// before it, so that the process thread's modules (the RTP modules' 10 ms
// passes among them) fall due together and it wakes once for all of them.
class VCMPeriodicTimer {
 public:
  VCMPeriodicTimer(Clock* clock, int64_t period_ms)
      : clock_(clock), period_ms_(period_ms), last_run_ms_(OnGrid(clock->TimeInMilliseconds())) {}

  int64_t TimeUntilRun() const {
    return std::max<int64_t>(period_ms_ + last_run_ms_ - clock_->TimeInMilliseconds(), 0);
  }
  bool Due() const { return TimeUntilRun() == 0; }
  void MarkRun() { last_run_ms_ = OnGrid(clock_->TimeInMilliseconds()); }

 private:
  static constexpr int64_t kGridMs = 10;
  static int64_t OnGrid(int64_t ms) { return ms - ms % kGridMs; }

  Clock* const clock_;
  const int64_t period_ms_;
  int64_t last_run_ms_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_PERIODIC_TIMER_H_
