/*
 * Smooths eight samples of one row in place, with weights that depend on sample differences for
 * luma and fixed ones for chroma. Both filters gather results in a local buffer and copy them back
 * last, so no sample is computed from an already filtered one in its group. The init function
 * picks which form callers reach through the table.
 */
#include "codec/processing/denoise.h"

#include <string.h>

#include "codec/common/cpu_features.h"

namespace wels {
namespace {

constexpr int32_t kGroup = 8;

// The weight of a neighbour at distance d: (32 - d)^2 / 32, 0 from 32 on.
int32_t RangeWeight(int32_t d) {
  const int32_t t = 32 - d;
  return t < 0 ? 0 : (t * t) >> 5;
}

// The weights add up to 64, which the shift by 6 divides out.
constexpr int32_t kChromaWeights[5][5] = {
    {1, 1, 2, 1, 1}, {1, 2, 4, 2, 1}, {2, 4, 20, 4, 2}, {1, 2, 4, 2, 1}, {1, 1, 2, 1, 1},
};

}  // namespace

void WelsVpDenoiseLuma8_c(uint8_t* sample, int32_t stride) {
  uint8_t out[kGroup];
  for (int32_t x = 0; x < kGroup; ++x) {
    const int32_t c = sample[x];
    int32_t sum = 0, weights = 0;
    for (int32_t j = -1; j <= 1; ++j) {
      for (int32_t i = -1; i <= 1; ++i) {
        if (i == 0 && j == 0)
          continue;
        const int32_t n = sample[j * stride + x + i];
        const int32_t w = RangeWeight(n > c ? n - c : c - n);
        sum += n * w;
        weights += w;
      }
    }
    // Eight neighbours weigh at most 32 each, so the centre's share, 256 - weights, cannot go
    // negative.
    out[x] = static_cast<uint8_t>((sum + c * (256 - weights)) >> 8);
  }
  memcpy(sample, out, kGroup);
}

void WelsVpDenoiseChroma8_c(uint8_t* sample, int32_t stride) {
  uint8_t out[kGroup];
  for (int32_t x = 0; x < kGroup; ++x) {
    int32_t sum = 0;
    for (int32_t j = -2; j <= 2; ++j)
      for (int32_t i = -2; i <= 2; ++i)
        sum += kChromaWeights[j + 2][i + 2] * sample[j * stride + x + i];
    out[x] = static_cast<uint8_t>(sum >> 6);
  }
  memcpy(sample, out, kGroup);
}

void WelsInitDenoiseFuncs(SDenoiseKernels* kernels, uint32_t cpu_features) {
  kernels->pfDenoiseLuma8 = WelsVpDenoiseLuma8_c;
  kernels->pfDenoiseChroma8 = WelsVpDenoiseChroma8_c;
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfDenoiseLuma8 = WelsVpDenoiseLuma8_sse2;
    kernels->pfDenoiseChroma8 = WelsVpDenoiseChroma8_sse2;
  }
}

}  // namespace wels
