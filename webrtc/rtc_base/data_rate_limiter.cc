/*
 * Tracks spending against a budget per period; only Use moves to a new period, CanUse just looks.
 */
#include "webrtc/rtc_base/data_rate_limiter.h"

namespace rtc {

DataRateLimiter::DataRateLimiter(size_t max, double period)
    : max_per_period_(max),
      period_length_(period),
      used_in_period_(0),
      period_end_(period) {}

DataRateLimiter::~DataRateLimiter() = default;

bool DataRateLimiter::CanUse(size_t desired, double time) const {
  return (time > period_end_ && desired <= max_per_period_) ||
         used_in_period_ + desired <= max_per_period_;
}

void DataRateLimiter::Use(size_t used, double time) {
  if (time > period_end_) {
    // Counted from this use, not from the old end: length 1.0 and time 5.3 give 6.3.
    period_end_ = time + period_length_;
    used_in_period_ = 0;
  }
  used_in_period_ += used;
}

}  // namespace rtc
