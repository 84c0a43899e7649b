#ifndef WEBRTC_COMMON_AUDIO_RESAMPLER_RESAMPLE_BY_2_H_
#define WEBRTC_COMMON_AUDIO_RESAMPLER_RESAMPLE_BY_2_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The general halving and doubling filters: two all-pass chains, state of 8
// int32 values zeroed by the caller and carried from call to call.

// length/2 outputs (an odd last sample is ignored); saturating.
void SigProcDownsampleBy2(const int16_t* in, size_t length, int16_t* out, int32_t* state);
// 2·length outputs; saturating.
void SigProcUpsampleBy2(const int16_t* in, size_t length, int16_t* out, int32_t* state);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RESAMPLER_RESAMPLE_BY_2_H_
