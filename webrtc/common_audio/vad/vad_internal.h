#ifndef WEBRTC_COMMON_AUDIO_VAD_VAD_INTERNAL_H_
#define WEBRTC_COMMON_AUDIO_VAD_VAD_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_audio/vad/vad_core.h"

namespace webrtc {

// The inside of the detector, named for its tests.

// Restarts the instance from the initial models in mode 0.
void VadInitCore(VadInstance* self);
// Installs the thresholds and hangovers of mode 0..3; -1 for another mode.
int VadSetModeCore(VadInstance* self, int mode);
// The 8 kHz decision of one 10, 20 or 30 ms frame: 0, 1 or 2 + hangover.
int VadCalc8khz(VadInstance* self, const int16_t* frame, size_t length);
// The six log sub-band energies (Q4) of an 8 kHz frame; returns the total
// energy indicator.
int16_t VadCalculateFeatures(VadInstance* self, const int16_t* frame, size_t length,
                             int16_t* features);
// Halves the rate with two first-order all-pass branches (state[2]).
void VadDownsampling(const int16_t* in, int16_t* out, int32_t* state, size_t in_length);
// The Gaussian likelihood (Q20) of feature x (Q4) for mean and std (Q7);
// writes (x - mean)/std² (Q11) to *delta.
int32_t VadGaussianProbability(int16_t x, int16_t mean, int16_t std, int16_t* delta);
// Tracks the 16 smallest values of channel's feature; returns its smoothed
// minimum (Q4).
int16_t VadFindMinimum(VadInstance* self, int16_t feature, int channel);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_VAD_VAD_INTERNAL_H_
