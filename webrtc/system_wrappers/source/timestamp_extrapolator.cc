#include "webrtc/system_wrappers/include/timestamp_extrapolator.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr int64_t kResetAfterMs = 10000;
// One wrap adds 2^32 - 1, the same for every timestamp of the stream.
constexpr int64_t kWrapTicks = (int64_t{1} << 32) - 1;

// Rounds half up to int64; -1 when out of range or not a number, instead of
// an undefined conversion.
int64_t RoundToMs(double ms) {
  const double rounded = ms + 0.5;
  if (!(rounded > -9223372036854775808.0 && rounded < 9223372036854775807.0))
    return -1;
  return static_cast<int64_t>(rounded);
}

}  // namespace

TimestampExtrapolator::TimestampExtrapolator(int64_t start_ms)
    : lock_(RWLockWrapper::CreateRWLock()),
      lambda_(1.0),
      start_up_filter_delay_in_packets_(2),
      alarm_threshold_(60e3),
      acc_drift_(6600),
      acc_max_error_(7000),
      p11_(1e10) {
  RTC_CHECK(lock_);
  Reset(start_ms);
}

TimestampExtrapolator::~TimestampExtrapolator() = default;

void TimestampExtrapolator::Reset(int64_t start_ms) {
  WriteLockScoped wl(*lock_);
  start_ms_ = start_ms;
  prev_ms_ = start_ms_;
  first_timestamp_ = 0;
  w_[0] = 90.0;
  w_[1] = 0;
  p_[0][0] = 1;
  p_[1][1] = p11_;
  p_[0][1] = p_[1][0] = 0;
  first_after_reset_ = true;
  prev_unwrapped_timestamp_ = -1;
  prev_ts90khz_ = -1;
  wrap_arounds_since_start_ = 0;
  packet_count_ = 0;
  detector_accumulator_pos_ = 0;
  detector_accumulator_neg_ = 0;
}

void TimestampExtrapolator::Update(int64_t t_ms, uint32_t ts90khz) {
  lock_->AcquireLockExclusive();
  if (t_ms - prev_ms_ > kResetAfterMs) {
    // Ten seconds without a complete frame: start again.
    lock_->ReleaseLockExclusive();
    Reset(t_ms);
    lock_->AcquireLockExclusive();
  } else {
    prev_ms_ = t_ms;
  }

  // Relative to the start, so that the matrices stay well scaled.
  t_ms -= start_ms_;
  const double t = static_cast<double>(t_ms);
  CheckForWrapArounds(ts90khz);
  const int64_t unwrapped_ts90khz = Unwrap(ts90khz);

  if (first_after_reset_) {
    // w0 is about 90 (ticks per millisecond): a close first guess.
    w_[1] = -w_[0] * t;
    first_timestamp_ = static_cast<uint32_t>(unwrapped_ts90khz);
    first_after_reset_ = false;
  }

  const double residual =
      (static_cast<double>(unwrapped_ts90khz) - first_timestamp_) -
      t * w_[0] - w_[1];
  if (DelayChangeDetection(residual) &&
      packet_count_ >= start_up_filter_delay_in_packets_) {
    // A sudden delay change: re-open the offset so that it converges
    // quickly. Not during start-up.
    p_[1][1] = p11_;
  }

  if (prev_unwrapped_timestamp_ >= 0 &&
      unwrapped_ts90khz < prev_unwrapped_timestamp_) {
    // A reordered frame updates nothing more.
    lock_->ReleaseLockExclusive();
    return;
  }

  // T = [t 1]', K = P * T / (lambda + T' * P * T).
  double k[2];
  k[0] = p_[0][0] * t + p_[0][1];
  k[1] = p_[1][0] * t + p_[1][1];
  const double tpt = lambda_ + t * k[0] + k[1];
  k[0] /= tpt;
  k[1] /= tpt;
  // w = w + K * residual.
  w_[0] = w_[0] + k[0] * residual;
  w_[1] = w_[1] + k[1] * residual;
  // P = (P - K * T' * P) / lambda, from the old values.
  const double p00 =
      (p_[0][0] - (k[0] * t * p_[0][0] + k[0] * p_[1][0])) / lambda_;
  const double p01 =
      (p_[0][1] - (k[0] * t * p_[0][1] + k[0] * p_[1][1])) / lambda_;
  const double p10 =
      (p_[1][0] - (k[1] * t * p_[0][0] + k[1] * p_[1][0])) / lambda_;
  const double p11 =
      (p_[1][1] - (k[1] * t * p_[0][1] + k[1] * p_[1][1])) / lambda_;
  p_[0][0] = p00;
  p_[0][1] = p01;
  p_[1][0] = p10;
  p_[1][1] = p11;

  prev_unwrapped_timestamp_ = unwrapped_ts90khz;
  if (packet_count_ < start_up_filter_delay_in_packets_)
    ++packet_count_;
  lock_->ReleaseLockExclusive();
}

int64_t TimestampExtrapolator::ExtrapolateLocalTime(uint32_t timestamp90khz) {
  // Exclusive: the wrap state changes.
  WriteLockScoped wl(*lock_);
  CheckForWrapArounds(timestamp90khz);
  const double unwrapped_ts90khz =
      static_cast<double>(Unwrap(timestamp90khz));
  if (packet_count_ == 0)
    return -1;
  if (packet_count_ < start_up_filter_delay_in_packets_) {
    const int64_t elapsed = RoundToMs(
        (unwrapped_ts90khz - static_cast<double>(prev_unwrapped_timestamp_)) /
        90.0);
    return prev_ms_ + elapsed;
  }
  if (w_[0] < 1e-3)
    return start_ms_;
  const double timestamp_diff =
      unwrapped_ts90khz - static_cast<double>(first_timestamp_);
  return RoundToMs(static_cast<double>(start_ms_) +
                   (timestamp_diff - w_[1]) / w_[0]);
}

void TimestampExtrapolator::CheckForWrapArounds(uint32_t ts90khz) {
  if (prev_ts90khz_ == -1) {
    prev_ts90khz_ = ts90khz;
    return;
  }
  const uint32_t prev = static_cast<uint32_t>(prev_ts90khz_);
  if (ts90khz < prev) {
    // Forward wrap: the difference, taken as signed, is positive.
    if (static_cast<int32_t>(ts90khz - prev) > 0)
      ++wrap_arounds_since_start_;
  } else if (static_cast<int32_t>(prev - ts90khz) > 0) {
    // Backward wrap: a reordered timestamp from before a wrap.
    --wrap_arounds_since_start_;
  }
  prev_ts90khz_ = ts90khz;
}

int64_t TimestampExtrapolator::Unwrap(uint32_t ts90khz) const {
  return int64_t{ts90khz} + wrap_arounds_since_start_ * kWrapTicks;
}

bool TimestampExtrapolator::DelayChangeDetection(double error) {
  error = std::clamp(error, -acc_max_error_, acc_max_error_);
  detector_accumulator_pos_ =
      std::max(detector_accumulator_pos_ + error - acc_drift_, 0.0);
  detector_accumulator_neg_ =
      std::min(detector_accumulator_neg_ + error + acc_drift_, 0.0);
  if (detector_accumulator_pos_ > alarm_threshold_ ||
      detector_accumulator_neg_ < -alarm_threshold_) {
    detector_accumulator_pos_ = 0;
    detector_accumulator_neg_ = 0;
    return true;
  }
  return false;
}

}  // namespace webrtc
