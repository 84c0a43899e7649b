/*
 * Turns group delay deltas into a delay trend. Update sums and smooths the deltas, keeps a sliding
 * window of points, and refits the line through them once the window is full.
 */
#include "webrtc/modules/congestion_controller/trendline_estimator.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr unsigned int kMaxNumDeltas = 1000;

// The least-squares slope of the points; none when every x is the same.
bool LinearFitSlope(const std::deque<std::pair<double, double>>& points, double* slope) {
  // Needs at least one point, as the averages divide by the count. Points (0,0), (10,1), (20,2)
  // give 20 / 200 = 0.1.
  double sum_x = 0;
  double sum_y = 0;
  for (const auto& point : points) {
    sum_x += point.first;
    sum_y += point.second;
  }
  const double x_avg = sum_x / points.size();
  const double y_avg = sum_y / points.size();
  double numerator = 0;
  double denominator = 0;
  for (const auto& point : points) {
    numerator += (point.first - x_avg) * (point.second - y_avg);
    denominator += (point.first - x_avg) * (point.first - x_avg);
  }
  // *slope is left untouched here, so Update keeps the previous trend.
  if (denominator == 0) return false;
  *slope = numerator / denominator;
  return true;
}

}  // namespace

TrendlineEstimator::TrendlineEstimator(size_t window_size, double smoothing_coef, double threshold_gain)
    : window_size_(window_size), smoothing_coef_(smoothing_coef), threshold_gain_(threshold_gain) {}

double TrendlineEstimator::Update(int64_t arrival_time_ms, double recv_delta_ms, double send_delta_ms) {
  const double delta_ms = recv_delta_ms - send_delta_ms;
  num_of_deltas_ = std::min(num_of_deltas_ + 1, kMaxNumDeltas);
  if (first_arrival_time_ms_ == -1) first_arrival_time_ms_ = arrival_time_ms;
  accumulated_delay_ += delta_ms;
  // With a coefficient of 0.9 and two deltas of 1 ms, the sum goes 1, 2 and the smoothed value
  // 0.1, 0.29.
  smoothed_delay_ = smoothing_coef_ * smoothed_delay_ + (1 - smoothing_coef_) * accumulated_delay_;
  delay_hist_.emplace_back(static_cast<double>(arrival_time_ms - first_arrival_time_ms_), smoothed_delay_);
  if (delay_hist_.size() > window_size_) delay_hist_.pop_front();
  // Until the window first fills, the trend stays 0.
  if (delay_hist_.size() == window_size_) LinearFitSlope(delay_hist_, &trendline_);
  RTC_LOG(LS_VERBOSE) << "#BWE delay_trend accumulated_delay_  " << accumulated_delay_ << " smoothed_delay_ "
                      << smoothed_delay_;
  return accumulated_delay_;
}

}  // namespace webrtc
