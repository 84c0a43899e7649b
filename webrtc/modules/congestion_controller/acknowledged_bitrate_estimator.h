#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_ACKNOWLEDGED_BITRATE_ESTIMATOR_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_ACKNOWLEDGED_BITRATE_ESTIMATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"

namespace webrtc {

// The bitrate the receiver acknowledged, smoothed by a Kalman-style filter,
// inflated by the loss in the old mode, with a decaying maximum. Not locked.
class AcknowledgedBitrateEstimator {
 public:
  explicit AcknowledgedBitrateEstimator(bool enable_new_gcc);
  AcknowledgedBitrateEstimator(const AcknowledgedBitrateEstimator&) = delete;
  AcknowledgedBitrateEstimator& operator=(const AcknowledgedBitrateEstimator&) = delete;

  // Takes the records that have a send time; `loss` inflates samples in the old mode.
  void ProcessFeedbackBatch(const std::vector<SentPacketFeedback>& records, float loss);
  std::optional<uint32_t> bitrate_bps() const;
  std::optional<uint32_t> max_bitrate_bps() const;

 private:
  void Update(int64_t arrival_time_ms, size_t payload_size);
  std::optional<float> UpdateWindow(int64_t arrival_time_ms, size_t payload_size);

  const bool enable_new_gcc_;
  uint32_t sum_ = 0;
  int64_t current_window_ms_ = 0;
  int64_t prev_arrival_time_ms_ = -1;
  float bitrate_estimate_ = -1.0f;
  float bitrate_estimate_var_ = 50.0f;
  float loss_ = 0.0f;
  float max_bitrate_estimate_ = -1.0f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_ACKNOWLEDGED_BITRATE_ESTIMATOR_H_
