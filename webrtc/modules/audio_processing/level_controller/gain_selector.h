#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_GAIN_SELECTOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_GAIN_SELECTOR_H_

#include <stddef.h>

#include "webrtc/modules/audio_processing/level_controller/signal_classifier.h"

namespace webrtc {

// The gain that brings the long-term peak to 16384 without lifting the noise
// above 10000 per sample, smoothed, in [1, min(saturating gain, 10)].
class GainSelector {
 public:
  void Initialize(int sample_rate_hz);
  float GetNewGain(float peak_level, float noise_energy, float saturating_gain,
                   bool gain_jumpstart, SignalClassifier::SignalType type);

 private:
  float gain_ = 1.f;
  size_t frame_length_ = 0;
  int highly_nonstationary_signal_hold_counter_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_GAIN_SELECTOR_H_
