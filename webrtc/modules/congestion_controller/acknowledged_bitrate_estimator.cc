/*
 * Turns acknowledged packets into a smoothed bitrate in kbps. ProcessFeedbackBatch stores the loss
 * and passes each record with a send time to Update, where UpdateWindow gathers bytes until a
 * window is full and yields a raw sample. Update then inflates the sample in the old mode, blends
 * it into the estimate and moves the maximum. A negative estimate or maximum means none yet, and
 * the getters return nullopt for it.
 */
#include "webrtc/modules/congestion_controller/acknowledged_bitrate_estimator.h"

#include <algorithm>
#include <cmath>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int64_t kInitialRateWindowMs = 500;
constexpr int64_t kRateWindowMs = 150;

std::optional<uint32_t> ToBps(float kbps) {
  if (kbps < 0) return std::nullopt;
  // The cap is the uint32_t maximum; converting a larger value would be undefined.
  return static_cast<uint32_t>(std::min(kbps * 1000.0, 4294967295.0));
}

}  // namespace

AcknowledgedBitrateEstimator::AcknowledgedBitrateEstimator(bool enable_new_gcc) : enable_new_gcc_(enable_new_gcc) {}

void AcknowledgedBitrateEstimator::ProcessFeedbackBatch(const std::vector<SentPacketFeedback>& records, float loss) {
  loss_ = loss;
  for (const SentPacketFeedback& record : records) {
    if (record.send_time_ms >= 0) Update(record.arrival_time_ms, record.payload_size);
  }
  RTC_LOG(LS_VERBOSE) << "kivtwcc Acknowledge bitrate " << bitrate_estimate_;
}

std::optional<uint32_t> AcknowledgedBitrateEstimator::bitrate_bps() const { return ToBps(bitrate_estimate_); }

std::optional<uint32_t> AcknowledgedBitrateEstimator::max_bitrate_bps() const {
  return ToBps(max_bitrate_estimate_);
}

void AcknowledgedBitrateEstimator::Update(int64_t arrival_time_ms, size_t payload_size) {
  std::optional<float> sample = UpdateWindow(arrival_time_ms, payload_size);
  if (sample && !enable_new_gcc_) {
    // Loss 0.3 gives 1.3, and 0.8 gives 1.8, cut to 1.6 below; above 0.9 the factor drops back to
    // 1.05.
    const float inflation = loss_ <= 0.9f ? std::max(1.05f, 1.0f + loss_) : 1.05f;
    *sample *= std::min(1.6f, inflation);
  }
  if (!sample) return;
  // A zero estimate gives no relative uncertainty (0 / 0 would leave the
  // estimate NaN for good): the sample is taken as it is.
  if (bitrate_estimate_ <= 0.0f) {
    const bool first = bitrate_estimate_ < 0.0f;
    bitrate_estimate_ = *sample;
    if (first) return;
  } else {
    // The further the sample lies from the estimate, the less it counts. For estimate 800 and
    // sample 1600, uncertainty is 10 and, in the new mode, sample_var 100; against a first
    // pred_var of 55 the estimate becomes about 1084.
    const float uncertainty = 10.0f * std::fabs(bitrate_estimate_ - *sample) / bitrate_estimate_;
    float sample_var = uncertainty * uncertainty;
    if (!enable_new_gcc_) sample_var *= 0.9f;
    // The added 5 keeps pred_var positive: a sample equal to the estimate leaves a variance of 0,
    // and a second one would otherwise divide 0 by 0.
    const float pred_var = bitrate_estimate_var_ + 5.0f;
    bitrate_estimate_ = (*sample * pred_var + bitrate_estimate_ * sample_var) / (sample_var + pred_var);
    bitrate_estimate_var_ = pred_var * sample_var / (sample_var + pred_var);
    RTC_LOG(LS_VERBOSE) << "#BWE Kalman Ack bitrate, bitrate_estimate " << *sample << ", bitrate_estimate_ "
                        << bitrate_estimate_ << ", max_bitrate_estimate_" << max_bitrate_estimate_
                        << ", sample var " << sample_var << ", pred var " << bitrate_estimate_var_
                        << ", loss_rate " << loss_;
  }
  if (max_bitrate_estimate_ < 0.0f || *sample > max_bitrate_estimate_) {
    max_bitrate_estimate_ = *sample;
  } else if (max_bitrate_estimate_ > *sample) {
    max_bitrate_estimate_ = 0.9f * max_bitrate_estimate_ + 0.1f * *sample;
  }
}

std::optional<float> AcknowledgedBitrateEstimator::UpdateWindow(int64_t arrival_time_ms, size_t payload_size) {
  const int64_t window_ms = bitrate_estimate_ < 0.0f ? kInitialRateWindowMs : kRateWindowMs;
  if (arrival_time_ms < prev_arrival_time_ms_) {
    // Reordered arrival: start a new window.
    sum_ = static_cast<uint32_t>(payload_size);
    current_window_ms_ = 0;
    prev_arrival_time_ms_ = arrival_time_ms;
    return std::nullopt;
  }
  if (prev_arrival_time_ms_ >= 0) {
    current_window_ms_ += arrival_time_ms - prev_arrival_time_ms_;
    if (arrival_time_ms - prev_arrival_time_ms_ > window_ms) {
      sum_ = 0;
      // The remainder is below window_ms, so a long gap itself yields no sample.
      current_window_ms_ %= window_ms;
    }
  }
  prev_arrival_time_ms_ = arrival_time_ms;
  std::optional<float> sample;
  if (current_window_ms_ >= window_ms) {
    sample = static_cast<float>(sum_) * 8.0f / static_cast<float>(window_ms);
    current_window_ms_ -= window_ms;
    sum_ = 0;
  }
  // Added after the sample is taken: the packet that closes a window counts towards the next one.
  sum_ += static_cast<uint32_t>(payload_size);
  return sample;
}

}  // namespace webrtc
