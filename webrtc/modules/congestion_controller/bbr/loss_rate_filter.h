#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_LOSS_RATE_FILTER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_LOSS_RATE_FILTER_H_

#include <cstdint>

namespace webrtc {

// The loss ratio over blocks of at least 20 expected packets, refreshed at
// most once a second; between refreshes the last ratio holds.
class LossRateFilter {
 public:
  LossRateFilter() = default;

  // Adds one feedback's counts at `feedback_time_ms`.
  void UpdateWithLossStatus(int64_t feedback_time_ms, int packets_expected, int packets_lost);
  // The last ratio, 0 before the first refresh.
  double GetLossRate() const { return loss_rate_estimate_; }

 private:
  static constexpr int kMinPacketsPerEstimate = 20;
  static constexpr int64_t kUpdateIntervalMs = 1000;

  int lost_packets_since_last_loss_update_ = 0;
  int expected_packets_since_last_loss_update_ = 0;
  double loss_rate_estimate_ = 0.0;
  int64_t next_loss_update_ms_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_LOSS_RATE_FILTER_H_
