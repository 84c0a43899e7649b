#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_TRENDLINE_ESTIMATOR_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_TRENDLINE_ESTIMATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <utility>

namespace webrtc {

// Fits a least-squares line through the smoothed accumulated delay of the
// last `window_size` groups; its slope is the delay trend. Not locked.
class TrendlineEstimator {
 public:
  TrendlineEstimator(size_t window_size, double smoothing_coef, double threshold_gain);
  TrendlineEstimator(const TrendlineEstimator&) = delete;
  TrendlineEstimator& operator=(const TrendlineEstimator&) = delete;

  // Adds one group delta; returns the accumulated delay.
  double Update(int64_t arrival_time_ms, double recv_delta_ms, double send_delta_ms);

  // The delay trend scaled by the threshold gain, as the overuse detector takes it.
  double trendline_slope() const { return trendline_ * threshold_gain_; }
  unsigned int num_of_deltas() const { return num_of_deltas_; }

 private:
  const size_t window_size_;
  const double smoothing_coef_;
  const double threshold_gain_;
  unsigned int num_of_deltas_ = 0;
  int64_t first_arrival_time_ms_ = -1;
  double accumulated_delay_ = 0;
  double smoothed_delay_ = 0;
  std::deque<std::pair<double, double>> delay_hist_;
  double trendline_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_TRENDLINE_ESTIMATOR_H_
