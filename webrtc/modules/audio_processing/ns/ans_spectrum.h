#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_NS_ANS_SPECTRUM_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_NS_ANS_SPECTRUM_H_

#include <stddef.h>

#include "webrtc/modules/audio_processing/ns/ans_core.h"

namespace webrtc {

// One block's spectrum as both halves of the core see it.
struct AnsSpectrum {
  float real[kAnsMaxBins];
  float imag[kAnsMaxBins];
  float magn[kAnsMaxBins];  // |X| + 1
};

// Shifts `buffer` (N samples) left by the block length and appends `block`
// (zeros when null).
void AnsShiftIn(const AnsCore& core, const float* block, float* buffer);
// Windows `buffer` into `windowed`; returns the energy of the windowed block.
float AnsWindowBlock(const AnsCore& core, const float* buffer, float* windowed);
// Forward transform of `windowed` (destroyed) into the spectrum.
void AnsTransform(AnsCore* core, float* windowed, AnsSpectrum* spectrum);

// The quantile noise estimate of one block from its log magnitudes (three
// staggered trackers), flattened under policy 4.
void AnsQuantileNoise(AnsCore* core, const float* lmagn, float* noise);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_NS_ANS_SPECTRUM_H_
