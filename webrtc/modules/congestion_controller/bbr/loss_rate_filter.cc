/*
 * Sums lost and expected packets across feedbacks and turns the sums into a ratio when enough
 * packets and time have gathered.
 */
#include "webrtc/modules/congestion_controller/bbr/loss_rate_filter.h"

namespace webrtc {
namespace {
// Counts are 32-bit; a hostile feedback stream must not overflow them.
int SaturatingAdd(int a, int b) {
  // Widened to 64 bits first, since a signed int overflow would be undefined.
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int>(sum);
}
}  // namespace

void LossRateFilter::UpdateWithLossStatus(int64_t feedback_time_ms, int packets_expected, int packets_lost) {
  lost_packets_since_last_loss_update_ = SaturatingAdd(lost_packets_since_last_loss_update_, packets_lost);
  expected_packets_since_last_loss_update_ = SaturatingAdd(expected_packets_since_last_loss_update_, packets_expected);
  // Both conditions must hold, otherwise the counts keep growing. With 3 lost of 30 expected at
  // 5000 ms the ratio becomes 0.1, and the next refresh waits until 6000 ms.
  if (feedback_time_ms >= next_loss_update_ms_ && expected_packets_since_last_loss_update_ >= kMinPacketsPerEstimate) {
    loss_rate_estimate_ =
        static_cast<double>(lost_packets_since_last_loss_update_) / expected_packets_since_last_loss_update_;
    next_loss_update_ms_ = feedback_time_ms + kUpdateIntervalMs;
    lost_packets_since_last_loss_update_ = 0;
    expected_packets_since_last_loss_update_ = 0;
  }
}

}  // namespace webrtc
