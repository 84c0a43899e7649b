#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_DETECTOR_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_DETECTOR_H_

#include <stdint.h>

#include "webrtc/modules/remote_bitrate_estimator/bandwidth_usage.h"

namespace webrtc {

// Compares the delay trend, scaled by the number of samples, with an
// adaptive threshold and decides normal, underusing or overusing. Not locked.
class OveruseDetector {
 public:
  // Reads "WebRTC-AdaptiveBweThreshold" for the adaptation switch and speeds.
  OveruseDetector();
  OveruseDetector(const OveruseDetector&) = delete;
  OveruseDetector& operator=(const OveruseDetector&) = delete;

  // The verdict for `offset` (clamped to [-1, 1]) after `num_of_deltas` samples.
  BandwidthUsage Detect(double offset, double ts_delta_ms, int num_of_deltas, int64_t now_ms);
  BandwidthUsage State() const { return hypothesis_; }
  // The current threshold, within [6, 600].
  double threshold() const { return threshold_; }

 private:
  void UpdateThreshold(double modified_offset, int64_t now_ms);
  void ReadExperimentConstants();

  const bool in_experiment_;
  double k_up_ = 0.0087;
  double k_down_ = 0.039;
  double threshold_ = 12.5;
  int64_t last_update_ms_ = -1;
  double prev_offset_ = 0.0;
  double time_over_using_ = -1.0;
  BandwidthUsage hypothesis_ = BandwidthUsage::kBwNormal;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_DETECTOR_H_
