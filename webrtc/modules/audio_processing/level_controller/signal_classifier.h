#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_SIGNAL_CLASSIFIER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_SIGNAL_CLASSIFIER_H_

#include <stddef.h>

#include "webrtc/common_audio/fft128.h"
#include "webrtc/modules/audio_processing/level_controller/down_sampler.h"
#include "webrtc/modules/audio_processing/level_controller/noise_spectrum_estimator.h"

namespace webrtc {

// Tells per 10 ms frame whether the signal is steady noise, non-stationary
// or highly non-stationary (speech onsets), from its 8 kHz spectrum against
// a tracked noise spectrum, with a hysteresis of three equal decisions.
class SignalClassifier {
 public:
  enum SignalType { kHighlyNonStationary = 0, kNonStationary = 1, kStationary = 2 };

  SignalClassifier();
  void Initialize(int sample_rate_hz);
  // The type of one frame of channel 0 (`length` samples of 10 ms).
  SignalType Analyze(const float* channel0, size_t length);

 private:
  DownSampler down_sampler_;
  float history_[48];
  NoiseSpectrumEstimator noise_spectrum_estimator_;
  int sample_rate_hz_ = 48000;
  int initialization_frames_ = 2;
  int consistent_classification_counter_ = 3;
  SignalType last_signal_type_ = kNonStationary;
  Fft128 fft_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_SIGNAL_CLASSIFIER_H_
