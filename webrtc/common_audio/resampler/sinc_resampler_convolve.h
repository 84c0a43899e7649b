#ifndef WEBRTC_COMMON_AUDIO_RESAMPLER_SINC_RESAMPLER_CONVOLVE_H_
#define WEBRTC_COMMON_AUDIO_RESAMPLER_SINC_RESAMPLER_CONVOLVE_H_

namespace webrtc {

// One output of the sinc resampler: the 32-tap sums of `input` with the
// kernels k1 and k2 (16-byte aligned), blended as (1 - f) k1 + f k2. The
// forms differ only in the order of the float additions.
using SincConvolveFunction = float (*)(const float* input, const float* k1, const float* k2,
                                       double kernel_interpolation_factor);

float SincResamplerConvolveC(const float* input, const float* k1, const float* k2,
                             double kernel_interpolation_factor);
float SincResamplerConvolveSse2(const float* input, const float* k1, const float* k2,
                                double kernel_interpolation_factor);

// The form for this processor.
SincConvolveFunction SelectSincConvolve();

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RESAMPLER_SINC_RESAMPLER_CONVOLVE_H_
