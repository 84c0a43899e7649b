/*
 * Tracks noise energy quickly downwards and slowly upwards, so that speech is not learnt as noise.
 */
#include "webrtc/modules/audio_processing/level_controller/noise_level_estimator.h"

#include <algorithm>

namespace webrtc {

void NoiseLevelEstimator::Initialize(int sample_rate_hz) {
  min_noise_energy_ = sample_rate_hz * 2.f * 2.f / 100.f;
  first_update_ = true;
  noise_energy_ = 1.f;
  hold_counter_ = 0;
}

float NoiseLevelEstimator::Analyze(SignalClassifier::SignalType type, float frame_energy) {
  // A silent frame does not use up the first update either.
  if (frame_energy <= 0.f) return noise_energy_;
  if (first_update_) {
    first_update_ = false;
    noise_energy_ = std::max(min_noise_energy_, frame_energy);
    return noise_energy_;
  }
  if (type == SignalClassifier::kStationary) {
    if (frame_energy > noise_energy_) {
      const int before = hold_counter_;
      hold_counter_ = std::max(0, hold_counter_ - 1);
      // A quieter stationary frame starts a hold of 1000; the 1000th louder stationary frame after
      // it is the first to raise the estimate, by at most 1 %.
      if (before <= 1) noise_energy_ = std::min(frame_energy, 1.01f * noise_energy_);
    } else {
      noise_energy_ = std::max(0.9f * noise_energy_,
                               noise_energy_ + 0.05f * (frame_energy - noise_energy_));
      hold_counter_ = 1000;
    }
  } else {
    // Other frames only let the estimate leak down to the floor.
    noise_energy_ *= 0.99f;
  }
  noise_energy_ = std::max(noise_energy_, min_noise_energy_);
  return noise_energy_;
}

}  // namespace webrtc
