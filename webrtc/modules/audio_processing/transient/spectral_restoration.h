#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_SPECTRAL_RESTORATION_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_SPECTRAL_RESTORATION_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The two ways the transient suppressor pulls spectral peaks down to the
// running spectral mean. `fft` holds bin i as (fft[2i], fft[2i + 1]);
// `magnitudes` are |re| + |im| and are updated with the bins.

// Peaks above the mean (where the block mean allows, or every one with a
// reference) lose `detector` of their distance to it; phases are kept.
void SoftRestore(float detector, bool uses_reference, const float* spectral_mean,
                 const float* mean_factor, size_t bins, float* fft, float* magnitudes);
// Peaks above the mean move by r = 1 - (1 - detector)^exponent towards the
// mean with a random phase (one draw of `seed` per restored bin).
void HardRestore(float detector, float exponent, const float* spectral_mean, size_t bins,
                 uint32_t* seed, float* fft, float* magnitudes);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_SPECTRAL_RESTORATION_H_
