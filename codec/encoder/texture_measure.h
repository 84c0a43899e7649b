#ifndef CODEC_ENCODER_TEXTURE_MEASURE_H_
#define CODEC_ENCODER_TEXTURE_MEASURE_H_

// The macroblock texture measure (the spread of the means of a 16x16 luma
// block's sixteen 4x4 blocks) and the fill of sixteen 32-bit integers.
// The SIMD texture forms read the block with aligned loads (address and
// stride multiples of 16); the SSE2 fill needs a 16-byte aligned destination.

#include <stdint.h>

namespace wels {

// (16x16 block, its stride) -> sum of squared 4x4 means - (sum of means)^2 / 16
typedef uint32_t (*PMbTextureVarianceFunc)(const uint8_t* block, int32_t stride);
// (sixteen 32-bit integers out, value)
typedef void (*PSetInt32x16Func)(int32_t* dst, int32_t value);

struct STextureKernels {
  PMbTextureVarianceFunc pfMbTextureVariance;
  PSetInt32x16Func pfSetInt32x16;
};

// Portable forms, then CPU_FEATURE_SSE2, then CPU_FEATURE_SSSE3 (texture only).
void WelsInitTextureFuncs(STextureKernels* list, uint32_t cpu_features);

uint32_t WelsMbTextureVariance_c(const uint8_t* block, int32_t stride);
void WelsSetInt32x16_c(int32_t* dst, int32_t value);
uint32_t WelsMbTextureVariance_sse2(const uint8_t* block, int32_t stride);
uint32_t WelsMbTextureVariance_ssse3(const uint8_t* block, int32_t stride);
void WelsSetInt32x16_sse2(int32_t* dst, int32_t value);

}  // namespace wels

#endif  // CODEC_ENCODER_TEXTURE_MEASURE_H_
