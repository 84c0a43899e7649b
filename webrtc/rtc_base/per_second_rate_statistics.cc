#include "webrtc/rtc_base/per_second_rate_statistics.h"

#include <limits.h>

namespace webrtc {
namespace {

constexpr int64_t kMinSecondMs = 1001;
constexpr int64_t kMaxSecondMs = 1499;

}  // namespace

PerSecondRateStatistics::PerSecondRateStatistics(int64_t max_window_size_ms,
                                                 float scale)
    : RateStatistics(max_window_size_ms, scale) {}

void PerSecondRateStatistics::Update(size_t count, int64_t now_ms) {
  RateStatistics::Update(count, now_ms);
  if (!second_mark_ms_)
    second_mark_ms_ = now_ms;
  second_total_ += static_cast<int64_t>(count);
  const int64_t elapsed_ms = now_ms - *second_mark_ms_;
  if (elapsed_ms < kMinSecondMs)
    return;
  if (elapsed_ms <= kMaxSecondMs) {
    const double rate =
        static_cast<double>(second_total_) * 1000.0 / elapsed_ms + 0.5;
    // Clamped before the conversion, which would be undefined beyond int.
    last_second_rate_ = rate < INT_MAX ? static_cast<int>(rate) : INT_MAX;
  }
  second_mark_ms_ = now_ms;
  second_total_ = 0;
}

}  // namespace webrtc
