/*
 * Computes the same blended convolution as the portable form, four taps at a time, keeping four
 * partial sums per kernel and adding them up at the end.
 */
#include <emmintrin.h>
#include <stddef.h>

#include "webrtc/common_audio/resampler/sinc_resampler.h"
#include "webrtc/common_audio/resampler/sinc_resampler_convolve.h"

namespace webrtc {

float SincResamplerConvolveSse2(const float* input, const float* k1, const float* k2,
                                double kernel_interpolation_factor) {
  __m128 sum1 = _mm_setzero_ps();
  __m128 sum2 = _mm_setzero_ps();
  for (size_t t = 0; t < SincResampler::kKernelSize; t += 4) {
    // The input may start at any sample, so it needs the unaligned load. The kernel loads below
    // fault on an address that is not 16-byte aligned.
    const __m128 samples = _mm_loadu_ps(input + t);
    sum1 = _mm_add_ps(sum1, _mm_mul_ps(samples, _mm_load_ps(k1 + t)));
    sum2 = _mm_add_ps(sum2, _mm_mul_ps(samples, _mm_load_ps(k2 + t)));
  }
  float lanes1[4];
  float lanes2[4];
  _mm_storeu_ps(lanes1, sum1);
  _mm_storeu_ps(lanes2, sum2);
  const float total1 = (lanes1[0] + lanes1[1]) + (lanes1[2] + lanes1[3]);
  const float total2 = (lanes2[0] + lanes2[1]) + (lanes2[2] + lanes2[3]);
  return static_cast<float>((1.0 - kernel_interpolation_factor) * total1 +
                            kernel_interpolation_factor * total2);
}

}  // namespace webrtc
