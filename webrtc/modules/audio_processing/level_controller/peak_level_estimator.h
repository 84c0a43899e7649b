#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_PEAK_LEVEL_ESTIMATOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_PEAK_LEVEL_ESTIMATOR_H_

#include "webrtc/modules/audio_processing/level_controller/signal_classifier.h"

namespace webrtc {

// The long-term peak level of the speech, in sample units (at least 30).
class PeakLevelEstimator {
 public:
  // Seeds the estimate with max(30, 32768 · 10^(dBFS / 20)).
  void Initialize(float initial_peak_level_dbfs);
  // The estimate after a frame of this type and peak (unchanged for 0).
  float Analyze(SignalClassifier::SignalType type, float frame_peak_level);
  float peak_level() const { return peak_level_; }

 private:
  float peak_level_ = 30.f;
  int hold_counter_ = 0;
  bool initialization_phase_ = true;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_PEAK_LEVEL_ESTIMATOR_H_
