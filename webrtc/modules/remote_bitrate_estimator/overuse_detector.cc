#include "webrtc/modules/remote_bitrate_estimator/overuse_detector.h"

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

const char kAdaptiveThresholdExperiment[] = "WebRTC-AdaptiveBweThreshold";
constexpr double kMaxAdaptOffsetMs = 15.0;
constexpr double kOverUsingTimeThresholdMs = 1.0;
constexpr int kMinNumDeltas = 60;
constexpr int64_t kMaxTimeDeltaMs = 100;

bool AdaptiveThresholdDisabled() {
  const std::string value = field_trial::FindFullName(kAdaptiveThresholdExperiment);
  return value.size() >= 8 && value.compare(0, 8, "Disabled") == 0;
}

}  // namespace

OveruseDetector::OveruseDetector() : in_experiment_(!AdaptiveThresholdDisabled()) {
  if (in_experiment_) ReadExperimentConstants();
}

void OveruseDetector::ReadExperimentConstants() {
  const std::string value = field_trial::FindFullName(kAdaptiveThresholdExperiment);
  if (value.size() < 10 || value.compare(0, 7, "Enabled") != 0) return;
  double k_up = 0.0;
  double k_down = 0.0;
  if (sscanf(value.c_str() + 8, "%lf,%lf", &k_up, &k_down) == 2) {
    k_up_ = k_up;
    k_down_ = k_down;
  }
}

BandwidthUsage OveruseDetector::Detect(double offset, double ts_delta_ms, int num_of_deltas, int64_t now_ms) {
  if (num_of_deltas < 2) return BandwidthUsage::kBwNormal;
  offset = std::min(std::max(offset, -1.0), 1.0);
  const double modified_offset = std::min(num_of_deltas, kMinNumDeltas) * offset;
  const double threshold_used = threshold_;
  if (modified_offset >= threshold_) {
    time_over_using_ = time_over_using_ == -1.0 ? ts_delta_ms / 2 : time_over_using_ + ts_delta_ms;
    if (time_over_using_ > kOverUsingTimeThresholdMs && offset >= prev_offset_) {
      time_over_using_ = 0;
      hypothesis_ = BandwidthUsage::kBwOverusing;
    }
  } else {
    time_over_using_ = -1;
    hypothesis_ = modified_offset < -threshold_ ? BandwidthUsage::kBwUnderusing : BandwidthUsage::kBwNormal;
  }
  prev_offset_ = offset;
  UpdateThreshold(modified_offset, now_ms);
  RTC_LOG(LS_VERBOSE) << " #BWE OveruseDetector T " << modified_offset << ",threshold " << threshold_used
                      << ",BandwidthUsage " << static_cast<int>(hypothesis_) << " now_ms_"
                      << Clock::GetRealTimeClock()->TimeInMilliseconds();
  return hypothesis_;
}

void OveruseDetector::UpdateThreshold(double modified_offset, int64_t now_ms) {
  if (!in_experiment_) return;
  if (last_update_ms_ == -1) last_update_ms_ = now_ms;
  if (std::fabs(modified_offset) > threshold_ + kMaxAdaptOffsetMs) {
    // A spike far above the threshold would move it too much: only the time moves.
    last_update_ms_ = now_ms;
    return;
  }
  const double k = std::fabs(modified_offset) < threshold_ ? k_down_ : k_up_;
  const int64_t time_delta_ms = std::min(now_ms - last_update_ms_, kMaxTimeDeltaMs);
  threshold_ += k * (std::fabs(modified_offset) - threshold_) * time_delta_ms;
  threshold_ = std::min(std::max(threshold_, 6.0), 600.0);
  last_update_ms_ = now_ms;
}

}  // namespace webrtc
