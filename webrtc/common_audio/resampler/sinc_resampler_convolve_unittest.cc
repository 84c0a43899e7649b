/*
 * Compares the two convolution forms on random samples and kernels, within a tolerance for float
 * rounding.
 */
#include "webrtc/common_audio/resampler/sinc_resampler_convolve.h"

#include <math.h>

#include <random>

#include "gtest/gtest.h"
#include "webrtc/common_audio/resampler/sinc_resampler.h"
#include "webrtc/system_wrappers/include/aligned_malloc.h"

namespace webrtc {
namespace {

TEST(SincResamplerConvolveTest, Sse2FormMatchesThePortableForm) {
  // The seed differs from run to run and is printed on failure, so a failing case can be repeated
  // by setting it here.
  const unsigned seed = std::random_device()();
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-32768.f, 32767.f);
  std::uniform_real_distribution<float> tap(-1.f, 1.f);
  // Holds k1 followed by k2. The second starts 128 bytes in, so it is aligned to 16 bytes as well.
  std::unique_ptr<float[], AlignedFreeDeleter> kernels(
      AlignedMalloc<float>(2 * SincResampler::kKernelSize * sizeof(float), 16));
  // The three spare samples leave room for the start shifts of 0 to 3 below.
  float input[SincResampler::kKernelSize + 3];
  for (int trial = 0; trial < 1000; ++trial) {
    for (float& sample : input)
      sample = value(generator);
    for (size_t i = 0; i < 2 * SincResampler::kKernelSize; ++i)
      kernels[i] = tap(generator);
    // Runs from 0, where only k1 counts, to 0.999.
    const double factor = trial / 1000.0;
    // Unaligned input, as the resampler reads it.
    const float* in = input + trial % 4;
    const float portable =
        SincResamplerConvolveC(in, kernels.get(), kernels.get() + 32, factor);
    const float sse2 = SincResamplerConvolveSse2(in, kernels.get(), kernels.get() + 32, factor);
    // Sums of 32 products of up to 32768 differ only in float rounding.
    ASSERT_NEAR(portable, sse2, 32 * 32768 * 1e-6) << "seed " << seed << " trial " << trial;
  }
}

}  // namespace
}  // namespace webrtc
