/*
 * Follows frame peaks upwards by a tenth of the gap and lets the estimate fall slowly, after a
 * hold, on highly non-stationary frames.
 */
#include "webrtc/modules/audio_processing/level_controller/peak_level_estimator.h"

#include <math.h>

#include <algorithm>

namespace webrtc {
namespace {

constexpr float kMinLevel = 30.f;

}  // namespace

void PeakLevelEstimator::Initialize(float initial_peak_level_dbfs) {
  peak_level_ = std::max(kMinLevel, 32768.f * powf(10.f, initial_peak_level_dbfs / 20.f));
  hold_counter_ = 0;
  initialization_phase_ = true;
}

float PeakLevelEstimator::Analyze(SignalClassifier::SignalType type, float frame_peak_level) {
  // Digital silence leaves the hold counter untouched too.
  if (frame_peak_level == 0.f) return peak_level_;
  if (frame_peak_level > peak_level_) {
    peak_level_ += 0.1f * (frame_peak_level - peak_level_);
    hold_counter_ = 100;
    initialization_phase_ = false;
  } else {
    const int before = hold_counter_;
    hold_counter_ = std::max(0, hold_counter_ - 1);
    // Until some frame exceeds the seed, the estimate may fall on any signal type, so a seed set
    // too high corrects itself.
    if ((type == SignalClassifier::kHighlyNonStationary && before <= 1) || initialization_phase_) {
      peak_level_ = std::max(0.995f * peak_level_,
                             peak_level_ + 0.01f * (frame_peak_level - peak_level_));
    }
  }
  peak_level_ = std::max(peak_level_, kMinLevel);
  return peak_level_;
}

}  // namespace webrtc
