/*
 * Follows each bin's power with a limited step, so short sounds barely move the noise spectrum.
 */
#include "webrtc/modules/audio_processing/level_controller/noise_spectrum_estimator.h"

#include <algorithm>

namespace webrtc {
namespace {

constexpr float kMinNoisePower = 100.f;

}  // namespace

void NoiseSpectrumEstimator::Initialize() {
  std::fill(noise_spectrum_, noise_spectrum_ + kBins, kMinNoisePower);
}

void NoiseSpectrumEstimator::Update(const float* spectrum, bool first_update) {
  for (size_t k = 0; k < kBins; ++k) {
    const float s = spectrum[k];
    float& n = noise_spectrum_[k];
    if (first_update) {
      n = s;
    } else {
      const float d = n + 0.05f * (s - n);
      // With n = 1000 and s = 5000, d is 1200 but the bin moves only to 1010.
      n = s > n ? std::min(d, 1.01f * n) : std::max(d, 0.99f * n);
    }
    n = std::max(n, kMinNoisePower);
  }
}

}  // namespace webrtc
