/*
 * Keeps a ring of the latest measurements and derives from it a high or low state that changes
 * only when enough of the window agrees. AddMeasurement updates the sum and the counts step by
 * step; Variance reads the window, HighShare the whole history of states.
 */
#include "webrtc/video/quality_threshold.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

QualityThreshold::QualityThreshold(int32_t low_threshold, int32_t high_threshold, float fraction,
                                   int32_t max_measurements)
    : buffer_(new int32_t[max_measurements > 0 ? max_measurements : 1]()),
      max_measurements_(max_measurements),
      fraction_(fraction),
      low_threshold_(low_threshold),
      high_threshold_(high_threshold),
      missing_measurements_(max_measurements) {
  // Above one half, high and low cannot both reach the majority.
  RTC_CHECK_GT(fraction, 0.5f);
  RTC_CHECK_GT(max_measurements, 1);
  RTC_CHECK_LT(low_threshold, high_threshold);
}

void QualityThreshold::AddMeasurement(int32_t measurement) {
  const bool window_full = missing_measurements_ == 0;
  // A slot not yet filled holds no measurement, so nothing is taken off the counts for it.
  const int32_t previous = window_full ? buffer_[write_position_] : 0;
  buffer_[write_position_] = measurement;
  write_position_ = (write_position_ + 1) % max_measurements_;
  sum_ += static_cast<int64_t>(measurement) - previous;

  if (window_full) {
    if (previous <= low_threshold_) {
      --low_count_;
    } else if (previous >= high_threshold_) {
      --high_count_;
    }
  }
  if (measurement <= low_threshold_) {
    ++low_count_;
  } else if (measurement >= high_threshold_) {
    ++high_count_;
  }

  // Based on the full window even while it fills: with 8 and 0.75, six high values set the state
  // early. With no majority the old state stays.
  const float majority = static_cast<float>(max_measurements_) * fraction_;
  if (static_cast<float>(high_count_) >= majority) {
    state_ = true;
  } else if (static_cast<float>(low_count_) >= majority) {
    state_ = false;
  }

  if (missing_measurements_ > 0) --missing_measurements_;
  if (state_) {
    ++known_states_;
    if (*state_) ++high_states_;
  }
}

std::optional<double> QualityThreshold::Variance() const {
  if (missing_measurements_ > 0) return std::nullopt;
  const double mean = static_cast<double>(sum_) / max_measurements_;
  double error = 0;
  for (int32_t i = 0; i < max_measurements_; ++i) {
    const double deviation = buffer_[i] - mean;
    error += deviation * deviation;
  }
  return error / (max_measurements_ - 1);
}

std::optional<double> QualityThreshold::HighShare(int32_t min_required_samples) const {
  // The zero test prevents a division by zero when no minimum is asked for.
  if (known_states_ < min_required_samples || known_states_ == 0) return std::nullopt;
  return static_cast<double>(high_states_) / known_states_;
}

}  // namespace webrtc
