/*
 * Pulls bins that exceed the running mean towards it, in place, and leaves the rest alone.
 * SoftRestore scales a bin, while HardRestore blends it with a value of random phase.
 */
#include "webrtc/modules/audio_processing/transient/spectral_restoration.h"

#include <math.h>

#include "webrtc/common_audio/sig_proc_random.h"

namespace webrtc {
namespace {

// Bins 3..59 cover roughly 300 Hz to 3 kHz, where voice lives.
constexpr size_t kVoicedFirstBin = 3;
constexpr size_t kVoicedLastBin = 59;

}  // namespace

void SoftRestore(float detector, bool uses_reference, const float* spectral_mean,
                 const float* mean_factor, size_t bins, float* fft, float* magnitudes) {
  // The block mean is taken over 57 bins before any of them changes, so the magnitudes must reach
  // bin 59 whatever `bins` says.
  float block_mean = 0.f;
  for (size_t i = kVoicedFirstBin; i <= kVoicedLastBin; ++i) block_mean += magnitudes[i];
  block_mean /= kVoicedLastBin - kVoicedFirstBin + 1;
  for (size_t i = 0; i < bins; ++i) {
    // The test against zero also protects the division below.
    if (magnitudes[i] > 0.f && magnitudes[i] > spectral_mean[i] &&
        (uses_reference || magnitudes[i] < mean_factor[i] * block_mean)) {
      // With detector 0.5, magnitude 10 and mean 4, the result is 7 and the scale 0.7.
      const float restored = magnitudes[i] - detector * (magnitudes[i] - spectral_mean[i]);
      const float scale = restored / magnitudes[i];
      fft[2 * i] *= scale;
      fft[2 * i + 1] *= scale;
      magnitudes[i] = restored;
    }
  }
}

void HardRestore(float detector, float exponent, const float* spectral_mean, size_t bins,
                 uint32_t* seed, float* fft, float* magnitudes) {
  // Detector 0.5 with exponent 2 gives r = 0.75.
  const float r = 1.f - powf(1.f - detector, exponent);
  for (size_t i = 0; i < bins; ++i) {
    if (magnitudes[i] > 0.f && magnitudes[i] > spectral_mean[i]) {
      const float phase =
          2.f * static_cast<float>(M_PI) * SigProcRandU(seed) / 32767.f;
      fft[2 * i] = (1.f - r) * fft[2 * i] + r * spectral_mean[i] * cosf(phase);
      fft[2 * i + 1] = (1.f - r) * fft[2 * i + 1] + r * spectral_mean[i] * sinf(phase);
      magnitudes[i] -= r * (magnitudes[i] - spectral_mean[i]);
    }
  }
}

}  // namespace webrtc
