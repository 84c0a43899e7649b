#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_NOISE_LEVEL_ESTIMATOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_NOISE_LEVEL_ESTIMATOR_H_

#include "webrtc/modules/audio_processing/level_controller/signal_classifier.h"

namespace webrtc {

// The noise energy per frame, learnt on stationary frames and never below a
// floor of 2 · 2 per sample.
class NoiseLevelEstimator {
 public:
  void Initialize(int sample_rate_hz);
  // The estimate after a frame of this type and energy (unchanged for e <= 0).
  float Analyze(SignalClassifier::SignalType type, float frame_energy);

 private:
  float min_noise_energy_ = 0.f;
  bool first_update_ = true;
  float noise_energy_ = 1.f;
  int hold_counter_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_NOISE_LEVEL_ESTIMATOR_H_
