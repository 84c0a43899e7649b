#ifndef WEBRTC_RTC_BASE_PER_SECOND_RATE_STATISTICS_H_
#define WEBRTC_RTC_BASE_PER_SECOND_RATE_STATISTICS_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "webrtc/rtc_base/rate_statistics.h"

namespace webrtc {

// RateStatistics that also keeps the rate measured over the last whole
// second: every update at least 1001 ms after the mark closes the second; a
// gap of 1500 ms or more restarts it without changing the reported rate.
class PerSecondRateStatistics : public RateStatistics {
 public:
  PerSecondRateStatistics(int64_t max_window_size_ms, float scale);

  void Update(size_t count, int64_t now_ms);
  // The last per-second rate; 0 before the first complete second.
  std::optional<int> LastSecondRate() const { return last_second_rate_; }

 private:
  int64_t second_total_ = 0;
  std::optional<int64_t> second_mark_ms_;
  int last_second_rate_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_RTC_BASE_PER_SECOND_RATE_STATISTICS_H_
