#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_ESTIMATOR_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_ESTIMATOR_H_

#include <stdint.h>

#include <deque>

#include "webrtc/modules/remote_bitrate_estimator/bandwidth_usage.h"

namespace webrtc {

// A two-state Kalman filter estimating the queuing-delay trend (the offset)
// and the per-byte delay (the slope) from group deltas. Not locked.
class OveruseEstimator {
 public:
  OveruseEstimator() = default;
  OveruseEstimator(const OveruseEstimator&) = delete;
  OveruseEstimator& operator=(const OveruseEstimator&) = delete;

  // Folds in one group delta under the detector's current verdict.
  void Update(int64_t t_delta_ms, double ts_delta_ms, int size_delta, BandwidthUsage current_hypothesis);

  double offset() const { return offset_; }
  double var_noise() const { return var_noise_; }
  // Deltas seen so far, at most 1000.
  unsigned int num_of_deltas() const { return num_of_deltas_; }

 private:
  double UpdateMinFramePeriod(double ts_delta_ms);
  void UpdateNoiseEstimate(double residual, double ts_delta_ms);

  uint16_t num_of_deltas_ = 0;
  double slope_ = 8.0 / 512.0;
  double offset_ = 0.0;
  double prev_offset_ = 0.0;
  double e_[2][2] = {{100.0, 0.0}, {0.0, 1e-1}};
  double process_noise_[2] = {1e-13, 1e-3};
  double avg_noise_ = 0.0;
  double var_noise_ = 50.0;
  std::deque<double> ts_delta_hist_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_ESTIMATOR_H_
