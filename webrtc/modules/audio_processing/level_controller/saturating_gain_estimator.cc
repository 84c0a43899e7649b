/*
 * Turns each frame's saturation count into an upper limit for later gains.
 */
#include "webrtc/modules/audio_processing/level_controller/saturating_gain_estimator.h"

#include <algorithm>

namespace webrtc {

void SaturatingGainEstimator::Initialize() {
  max_gain_ = 10.f;
  saturating_gain_hold_counter_ = 0;
}

void SaturatingGainEstimator::Update(float gain, int saturations) {
  if (saturations > 2) {
    max_gain_ = 0.95f * gain;
    saturating_gain_hold_counter_ = 1000;
    return;
  }
  const int before = saturating_gain_hold_counter_;
  saturating_gain_hold_counter_ = std::max(0, saturating_gain_hold_counter_ - 1);
  // After a cut, 999 frames with at most two saturations leave the limit alone; the 1000th raises
  // it.
  if (before <= 1) max_gain_ = std::min(1.001f * max_gain_, 10.f);
}

}  // namespace webrtc
