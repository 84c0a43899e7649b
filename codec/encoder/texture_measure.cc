/*
 * Computes the texture measure and the integer fill in portable C, and selects the kernels the CPU
 * supports.
 */
#include "codec/encoder/texture_measure.h"

#include "codec/common/cpu_features.h"

namespace wels {

uint32_t WelsMbTextureVariance_c(const uint8_t* block, int32_t stride) {
  uint32_t sum = 0, squares = 0;
  for (int k = 0; k < 16; ++k) {
    // k runs in raster order: block 6 is in block row 1, column 2, so its corner lies 4 * stride +
    // 8 bytes in.
    const uint8_t* corner = block + static_cast<intptr_t>(stride) * 4 * (k >> 2) + 4 * (k & 3);
    uint32_t block_sum = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        block_sum += corner[static_cast<intptr_t>(stride) * y + x];
    const uint32_t mean = block_sum >> 4;
    sum += mean;
    squares += mean * mean;
  }
  // Eight means of 10 and eight of 20 give 4000 - 240 * 240 / 16 = 400. The sum is at most 16 *
  // 255 = 4080, so its square fits 32 bits.
  return squares - ((sum * sum) >> 4);
}

void WelsSetInt32x16_c(int32_t* dst, int32_t value) {
  for (int i = 0; i < 16; ++i)
    dst[i] = value;
}

void WelsInitTextureFuncs(STextureKernels* list, uint32_t cpu_features) {
  list->pfMbTextureVariance = WelsMbTextureVariance_c;
  list->pfSetInt32x16 = WelsSetInt32x16_c;
  if (cpu_features & CPU_FEATURE_SSE2) {
    list->pfMbTextureVariance = WelsMbTextureVariance_sse2;
    list->pfSetInt32x16 = WelsSetInt32x16_sse2;
  }
  if (cpu_features & CPU_FEATURE_SSSE3)
    list->pfMbTextureVariance = WelsMbTextureVariance_ssse3;
}

}  // namespace wels
