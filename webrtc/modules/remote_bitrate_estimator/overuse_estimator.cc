#include "webrtc/modules/remote_bitrate_estimator/overuse_estimator.h"

#include <algorithm>
#include <cmath>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kMinFramePeriodHistoryLength = 60;
constexpr uint16_t kMaxNumDeltas = 1000;

}  // namespace

void OveruseEstimator::Update(int64_t t_delta_ms, double ts_delta_ms, int size_delta,
                              BandwidthUsage current_hypothesis) {
  const double min_frame_period = UpdateMinFramePeriod(ts_delta_ms);
  const double t_ts_delta = t_delta_ms - ts_delta_ms;
  const double fs_delta = size_delta;
  num_of_deltas_ = std::min<uint16_t>(num_of_deltas_ + 1, kMaxNumDeltas);

  e_[0][0] += process_noise_[0];
  e_[1][1] += process_noise_[1];
  if ((current_hypothesis == BandwidthUsage::kBwOverusing && offset_ < prev_offset_) ||
      (current_hypothesis == BandwidthUsage::kBwUnderusing && offset_ > prev_offset_)) {
    e_[1][1] += 10 * process_noise_[1];
  }

  const double h[2] = {fs_delta, 1.0};
  const double eh[2] = {e_[0][0] * h[0] + e_[0][1] * h[1], e_[1][0] * h[0] + e_[1][1] * h[1]};
  const double residual = t_ts_delta - slope_ * h[0] - offset_;
  if (current_hypothesis == BandwidthUsage::kBwNormal) {
    const double max_residual = 3.0 * std::sqrt(var_noise_);
    // Large outliers would drag the noise estimate: they count as three deviations.
    const double bounded = std::fabs(residual) < max_residual ? residual : (residual < 0 ? -max_residual : max_residual);
    UpdateNoiseEstimate(bounded, min_frame_period);
  }

  const double denominator = var_noise_ + h[0] * eh[0] + h[1] * eh[1];
  const double k[2] = {eh[0] / denominator, eh[1] / denominator};
  const double ikh[2][2] = {{1.0 - k[0] * h[0], -k[0] * h[1]}, {-k[1] * h[0], 1.0 - k[1] * h[1]}};
  const double e00 = e_[0][0];
  const double e01 = e_[0][1];
  e_[0][0] = e00 * ikh[0][0] + e_[1][0] * ikh[0][1];
  e_[1][0] = e00 * ikh[1][0] + e_[1][0] * ikh[1][1];
  e_[0][1] = e01 * ikh[0][0] + e_[1][1] * ikh[0][1];
  e_[1][1] = e01 * ikh[1][0] + e_[1][1] * ikh[1][1];

  const bool positive_semi_definite =
      e_[0][0] + e_[1][1] >= 0 && e_[0][0] * e_[1][1] - e_[0][1] * e_[1][0] >= 0 && e_[0][0] >= 0;
  if (!positive_semi_definite) {
    RTC_LOG(LS_ERROR) << "The over-use estimator's covariance matrix is no longer semi-definite.";
  }

  slope_ = slope_ + k[0] * residual;
  prev_offset_ = offset_;
  offset_ = offset_ + k[1] * residual;
}

double OveruseEstimator::UpdateMinFramePeriod(double ts_delta_ms) {
  double min_frame_period = ts_delta_ms;
  if (ts_delta_hist_.size() >= kMinFramePeriodHistoryLength) ts_delta_hist_.pop_front();
  for (double old_delta : ts_delta_hist_) min_frame_period = std::min(old_delta, min_frame_period);
  ts_delta_hist_.push_back(ts_delta_ms);
  return min_frame_period;
}

void OveruseEstimator::UpdateNoiseEstimate(double residual, double ts_delta_ms) {
  const double alpha = num_of_deltas_ > 10 * 30 ? 0.002 : 0.01;
  const double beta = std::pow(1 - alpha, ts_delta_ms * 30.0 / 1000.0);
  avg_noise_ = beta * avg_noise_ + (1 - beta) * residual;
  var_noise_ = beta * var_noise_ + (1 - beta) * (avg_noise_ - residual) * (avg_noise_ - residual);
  if (var_noise_ < 1) var_noise_ = 1;
}

}  // namespace webrtc
