/*
 * Holds the portable convolution and the choice, made at run time, between it and the SSE2 form.
 */
#include "webrtc/common_audio/resampler/sinc_resampler_convolve.h"

#include <stddef.h>

#include "webrtc/common_audio/resampler/sinc_resampler.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {

float SincResamplerConvolveC(const float* input, const float* k1, const float* k2,
                             double kernel_interpolation_factor) {
  float sum1 = 0;
  float sum2 = 0;
  // One pass builds both sums, and the blend is applied to the two totals instead of to each tap.
  for (size_t t = 0; t < SincResampler::kKernelSize; ++t) {
    sum1 += input[t] * k1[t];
    sum2 += input[t] * k2[t];
  }
  return static_cast<float>((1.0 - kernel_interpolation_factor) * sum1 +
                            kernel_interpolation_factor * sum2);
}

SincConvolveFunction SelectSincConvolve() {
  return CpuHasFeature(kSSE2) ? SincResamplerConvolveSse2 : SincResamplerConvolveC;
}

}  // namespace webrtc
