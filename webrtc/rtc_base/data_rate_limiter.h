#ifndef WEBRTC_RTC_BASE_DATA_RATE_LIMITER_H_
#define WEBRTC_RTC_BASE_DATA_RATE_LIMITER_H_

#include <stddef.h>

namespace rtc {

// A budget of `max` units per period of fixed length. Times are in whatever
// unit the caller chooses, the same for the period and every call.
class DataRateLimiter {
 public:
  DataRateLimiter(size_t max, double period);
  virtual ~DataRateLimiter();

  // True when `desired` fits the current period's budget, or a new period
  // has begun by `time` and it fits a whole budget.
  bool CanUse(size_t desired, double time) const;
  // Spends `used`, starting a new period when `time` is past the current one.
  void Use(size_t used, double time);

  size_t used_in_period() const { return used_in_period_; }
  size_t max_per_period() const { return max_per_period_; }

 private:
  size_t max_per_period_;
  double period_length_;
  size_t used_in_period_;
  double period_end_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_DATA_RATE_LIMITER_H_
