#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_NOISE_SPECTRUM_ESTIMATOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_NOISE_SPECTRUM_ESTIMATOR_H_

#include <stddef.h>

namespace webrtc {

// A slowly tracked 65-bin noise power spectrum, each bin at least 100.
class NoiseSpectrumEstimator {
 public:
  static constexpr size_t kBins = 65;

  NoiseSpectrumEstimator() { Initialize(); }
  void Initialize();
  // A first update copies the spectrum; later ones move at most 1 % a frame.
  void Update(const float* spectrum, bool first_update);
  const float* noise_spectrum() const { return noise_spectrum_; }

 private:
  float noise_spectrum_[kBins];
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_NOISE_SPECTRUM_ESTIMATOR_H_
