/*
 * Turns frame delays and sizes into the jitter delay to buffer. AddFrameDelay updates the size
 * statistics, measures how far the delay is from the filter's prediction, and passes that
 * deviation to the random-jitter estimate and, when the sample qualifies, the delay to the Kalman
 * filter. JitterEstimateMs combines both results and scales them by the measured frame rate.
 * Reading an estimate also changes state, since the value becomes the fallback for the next one.
 */
#include "webrtc/modules/video_coding/frame_jitter_estimator.h"

#include <math.h>

#include <algorithm>

#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

constexpr double kPhi = 0.97;        // Frame-size filter.
constexpr double kPsi = 0.9999;      // Decay of the frame-size maximum.
constexpr int kAlphaCountMax = 400;
constexpr double kThetaLow = 1e-6;
constexpr double kDelayOutlierStdDevs = 15.0;
constexpr double kFrameSizeOutlierStdDevs = 3.0;
constexpr double kNoiseStdDevs = 2.33;
constexpr double kNoiseStdDevOffset = 30.0;
constexpr double kOperatingSystemJitterMs = 10.0;
constexpr int kStartupFrameSizeSamples = 5;
constexpr int kStartupCount = 30;
constexpr double kMaxEstimateMs = 10000.0;
constexpr double kMaxFrameRate = 200.0;
constexpr double kReferenceFrameRate = 30.0;

}  // namespace

VCMFrameJitterEstimator::VCMFrameJitterEstimator(Clock* clock) : clock_(clock) { Reset(); }

// The interval slots are not cleared: with the count at 0, a slot is written before it is read.
// The cached field trial result also survives.
void VCMFrameJitterEstimator::Reset() {
  theta_[0] = 1 / (512e3 / 8);
  theta_[1] = 0;
  covariance_[0][0] = 1e-4;
  covariance_[0][1] = 0;
  covariance_[1][0] = 0;
  covariance_[1][1] = 1e2;
  process_noise_[0][0] = 2.5e-10;
  process_noise_[0][1] = 0;
  process_noise_[1][0] = 0;
  process_noise_[1][1] = 1e-10;
  noise_average_ = 0.0;
  noise_variance_ = 4.0;
  frame_size_average_ = 500;
  frame_size_variance_ = 100;
  frame_size_maximum_ = 500;
  startup_frame_size_sum_ = 0;
  startup_frame_size_count_ = 0;
  previous_frame_size_ = 0;
  last_update_time_us_ = -1;
  previous_estimate_ = -1.0;
  filtered_jitter_estimate_ = 0.0;
  alpha_count_ = 1;
  startup_count_ = 0;
  frame_interval_count_ = 0;
  frame_interval_next_ = 0;
  frame_interval_sum_us_ = 0;
}

void VCMFrameJitterEstimator::SetStreamJitterDelay(int64_t delay_ms) {
  // A rejected value leaves the earlier delay in force, so passing 0 does not clear it.
  if (delay_ms >= 1 && delay_ms <= 9999) stream_jitter_delay_ms_ = delay_ms;
}

void VCMFrameJitterEstimator::AddFrameDelay(int64_t frame_delay_ms, uint32_t frame_size,
                                            bool incomplete) {
  if (frame_size == 0) return;
  if (startup_frame_size_count_ < kStartupFrameSizeSamples) {
    startup_frame_size_sum_ += frame_size;
    ++startup_frame_size_count_;
  } else if (startup_frame_size_count_ == kStartupFrameSizeSamples) {
    // Runs once, on the sixth frame: the mean of the first five sizes replaces the average built
    // up so far.
    frame_size_average_ = startup_frame_size_sum_ / kStartupFrameSizeSamples;
    ++startup_frame_size_count_;
  }

  // An incomplete frame shows only part of its size, so it counts only when that part already
  // exceeds the average.
  if (!incomplete || frame_size > frame_size_average_) {
    const double average = kPhi * frame_size_average_ + (1 - kPhi) * frame_size;
    // Large frames, key frames mostly, do not move the average.
    if (frame_size < frame_size_average_ + 2 * sqrt(frame_size_variance_))
      frame_size_average_ = average;
    const double spread = frame_size - average;
    frame_size_variance_ =
        std::max(kPhi * frame_size_variance_ + (1 - kPhi) * spread * spread, 1.0);
  }
  frame_size_maximum_ = std::max(kPsi * frame_size_maximum_, static_cast<double>(frame_size));

  // The first frame has no predecessor to form a size change with. Size 0 can mark this state
  // because empty frames returned above.
  if (previous_frame_size_ == 0) {
    previous_frame_size_ = frame_size;
    return;
  }
  const double delta_frame_size = static_cast<double>(frame_size) - previous_frame_size_;
  previous_frame_size_ = frame_size;

  const double delay = static_cast<double>(frame_delay_ms);
  const double deviation = delay - (theta_[0] * delta_frame_size + theta_[1]);
  const double noise_std_dev = sqrt(noise_variance_);
  // With the initial variance of 4 the limit is 15 * 2 = 30 ms. A deviation of 50 ms on an
  // ordinary frame enters the noise as 30 and skips the Kalman filter, while an unusually large
  // frame keeps its full deviation, since size may explain it.
  if (fabs(deviation) < kDelayOutlierStdDevs * noise_std_dev ||
      frame_size > frame_size_average_ + kFrameSizeOutlierStdDevs * sqrt(frame_size_variance_)) {
    UpdateRandomJitter(deviation, incomplete);
    // A sharp drop in size, as after a key frame, does not train the filter: with a maximum of
    // 10000 bytes, a change of -3000 is below the -2500 limit.
    if ((!incomplete || deviation >= 0.0) && delta_frame_size > -0.25 * frame_size_maximum_)
      UpdateKalman(delay, delta_frame_size);
  } else {
    const double sign = deviation >= 0.0 ? 1.0 : -1.0;
    UpdateRandomJitter(sign * kDelayOutlierStdDevs * noise_std_dev, incomplete);
  }
  if (startup_count_ >= kStartupCount)
    filtered_jitter_estimate_ = CurrentEstimate();
  else
    ++startup_count_;
}

void VCMFrameJitterEstimator::UpdateRandomJitter(double deviation, bool incomplete) {
  const int64_t now_us = clock_->TimeInMicroseconds();
  if (last_update_time_us_ != -1) {
    const int64_t interval_us = now_us - last_update_time_us_;
    // Once the ring is full, the oldest interval must leave the sum before its slot is
    // overwritten, or the sum would no longer match the slots.
    if (frame_interval_count_ == kFrameIntervals)
      frame_interval_sum_us_ -= frame_intervals_us_[frame_interval_next_];
    else
      ++frame_interval_count_;
    frame_intervals_us_[frame_interval_next_] = interval_us;
    frame_interval_sum_us_ += interval_us;
    frame_interval_next_ = (frame_interval_next_ + 1) % kFrameIntervals;
  }
  last_update_time_us_ = now_us;

  // The weight of the past is 0, 1/2, 2/3 and so on up to 399/400, so the first sample replaces
  // the initial noise values entirely.
  double alpha = static_cast<double>(alpha_count_ - 1) / alpha_count_;
  alpha_count_ = std::min(alpha_count_ + 1, kAlphaCountMax);
  const double fps = FrameRate();
  if (LowRateExperimentEnabled() && fps > 0.0) {
    // Fewer frames per second make each one count more: at 10 fps the exponent is 3. Below a count
    // of 30 it is blended with 1, so a count of 15 gives (15 * 3 + 15) / 30 = 2.
    double rate_scale = kReferenceFrameRate / fps;
    if (alpha_count_ < kReferenceFrameRate)
      rate_scale = (alpha_count_ * rate_scale + (kReferenceFrameRate - alpha_count_)) /
                   kReferenceFrameRate;
    alpha = pow(alpha, rate_scale);
  }

  const double average = alpha * noise_average_ + (1 - alpha) * deviation;
  const double spread = deviation - noise_average_;
  const double variance = alpha * noise_variance_ + (1 - alpha) * spread * spread;
  if (!incomplete || variance > noise_variance_) {
    noise_average_ = average;
    noise_variance_ = variance;
  }
  noise_variance_ = std::max(noise_variance_, 1.0);
}

void VCMFrameJitterEstimator::UpdateKalman(double frame_delay_ms, double delta_frame_size) {
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) covariance_[i][j] += process_noise_[i][j];
  const double mh[2] = {covariance_[0][0] * delta_frame_size + covariance_[0][1],
                        covariance_[1][0] * delta_frame_size + covariance_[1][1]};
  if (frame_size_maximum_ < 1.0) return;
  // Measurement noise is largest when the size hardly changes: the factor is 301 for no change and
  // about 111 for a change as large as the maximum. Such samples therefore move the filter little.
  const double sigma =
      std::max((300.0 * exp(-fabs(delta_frame_size) / frame_size_maximum_) + 1) *
                   sqrt(noise_variance_),
               1.0);
  const double s = delta_frame_size * mh[0] + mh[1] + sigma;
  if (fabs(s) < 1e-9) return;
  const double gain[2] = {mh[0] / s, mh[1] / s};
  const double residual = frame_delay_ms - (delta_frame_size * theta_[0] + theta_[1]);
  // The floor keeps the delay per byte positive, so a larger frame is never predicted to arrive
  // sooner.
  theta_[0] = std::max(theta_[0] + gain[0] * residual, kThetaLow);
  theta_[1] += gain[1] * residual;

  // The old entries are copied first because each new one depends on values that the assignments
  // below overwrite.
  const double c00 = covariance_[0][0], c01 = covariance_[0][1];
  const double c10 = covariance_[1][0], c11 = covariance_[1][1];
  covariance_[0][0] = (1 - gain[0] * delta_frame_size) * c00 - gain[0] * c10;
  covariance_[0][1] = (1 - gain[0] * delta_frame_size) * c01 - gain[0] * c11;
  covariance_[1][0] = c10 * (1 - gain[1]) - gain[1] * delta_frame_size * c00;
  covariance_[1][1] = c11 * (1 - gain[1]) - gain[1] * delta_frame_size * c01;
}

double VCMFrameJitterEstimator::CurrentEstimate() {
  // A variance of 400 gives 2.33 * 20 - 30 = 16.6 ms; small variances end at the floor of 1.
  const double threshold =
      std::max(kNoiseStdDevs * sqrt(noise_variance_) - kNoiseStdDevOffset, 1.0);
  double estimate = theta_[0] * (frame_size_maximum_ - frame_size_average_) + threshold;
  // Written so that a NaN, from a filter driven off its range by hostile
  // arrival times, takes the fallback too and never reaches a delay.
  if (!(estimate >= 1.0)) estimate = previous_estimate_ <= 0.01 ? 1.0 : previous_estimate_;
  if (estimate > kMaxEstimateMs) estimate = kMaxEstimateMs;
  previous_estimate_ = estimate;
  return estimate;
}

double VCMFrameJitterEstimator::FrameRate() const {
  if (frame_interval_count_ == 0 || frame_interval_sum_us_ <= 0) return 0.0;
  // Three intervals totalling 100,000 us average 33,333 us, which is 30 fps.
  const double mean_us = static_cast<double>(frame_interval_sum_us_) / frame_interval_count_;
  return std::min(1000000.0 / mean_us, kMaxFrameRate);
}

bool VCMFrameJitterEstimator::LowRateExperimentEnabled() {
  // The trial is looked up once and cached; any value other than "Disabled" enables the behaviour.
  if (low_rate_experiment_ == 0) {
    low_rate_experiment_ =
        field_trial::FindFullName("WebRTC-ReducedJitterDelay") == "Disabled" ? 2 : 1;
  }
  return low_rate_experiment_ == 1;
}

int VCMFrameJitterEstimator::JitterEstimateMs(double /*rtt_multiplier*/) {
  double jitter_ms = std::max(filtered_jitter_estimate_, CurrentEstimate() + kOperatingSystemJitterMs);
  if (LowRateExperimentEnabled()) {
    const double fps = FrameRate();
    if (fps == 0.0) return static_cast<int>(jitter_ms + stream_jitter_delay_ms_);
    if (fps < 5.0) return static_cast<int>(stream_jitter_delay_ms_);
    // Fades the jitter in between 5 and 10 fps: at 7.5 fps the factor is 0.5, so 40 ms becomes 20.
    // The stream jitter delay is added unscaled.
    if (fps < 10.0) jitter_ms *= (fps - 5.0) * 0.2;
  }
  return static_cast<int>(stream_jitter_delay_ms_ + jitter_ms + 0.5);
}

}  // namespace webrtc
