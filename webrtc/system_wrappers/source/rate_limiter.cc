/*
 * Admits or refuses packets so that, once a rate is measured, that rate plus the packet's own
 * share stays within a maximum. TryUseRate measures, decides and records under one lock, so
 * concurrent callers cannot spend the same remaining budget twice. The setters take that lock too,
 * so a new limit or window applies from the next call.
 */
#include "webrtc/system_wrappers/include/rate_limiter.h"

#include <limits>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

RateLimiter::RateLimiter(const Clock* clock, int64_t max_window_ms)
    : clock_(clock),
      current_rate_(max_window_ms, RateStatistics::kBpsScale),
      window_size_ms_(max_window_ms),
      max_rate_bps_(std::numeric_limits<uint32_t>::max()) {}

RateLimiter::~RateLimiter() = default;

bool RateLimiter::TryUseRate(size_t packet_size_bytes) {
  rtc::CritScope cs(&lock_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  const std::optional<uint32_t> current_rate = current_rate_.Rate(now_ms);
  // With no rate measured yet, the packet is admitted whatever its size and the maximum.
  if (current_rate) {
    // The rate the packet would add over the current window.
    const uint64_t bitrate_addition_bps =
        packet_size_bytes * 8000 / static_cast<uint64_t>(window_size_ms_);
    // At 84000 bps in a 500 ms window, 1000 bytes add 16000 and still fit a maximum of 100000.
    if (*current_rate + bitrate_addition_bps > max_rate_bps_) {
      RTC_LOG(LS_VERBOSE) << "RateLimiter::TryUseRate "
                          << " current_rate " << *current_rate
                          << " bitrate_addition_bps " << bitrate_addition_bps
                          << " max_rate_bps " << max_rate_bps_
                          << " windows_size_ms " << window_size_ms_;
      return false;
    }
  }
  // Only admitted packets are counted, so a refusal leaves the budget unchanged.
  current_rate_.Update(packet_size_bytes, now_ms);
  return true;
}

void RateLimiter::SetMaxRate(uint32_t max_rate_bps) {
  rtc::CritScope cs(&lock_);
  max_rate_bps_ = max_rate_bps;
}

bool RateLimiter::SetWindowSize(int64_t window_size_ms) {
  rtc::CritScope cs(&lock_);
  // A refused window is not kept: TryUseRate divides by it.
  if (!current_rate_.SetWindowSize(window_size_ms,
                                   clock_->TimeInMilliseconds()))
    return false;
  window_size_ms_ = window_size_ms;
  return true;
}

}  // namespace webrtc
