#ifndef CODEC_ENCODER_FORWARD_TRANSFORM_H_
#define CODEC_ENCODER_FORWARD_TRANSFORM_H_

// The H.264 forward integer transforms of the difference source minus
// prediction: 4x4 (row-major output, index 4v + u), 8x8 (column-major,
// index 8u + v), the luma DC Hadamard and the transform-skip residual.
// For 8-bit input every value is exact in 16 bits, so all forms agree.
// The SIMD forms store coefficients with aligned 16-byte moves.

#include <stdint.h>

namespace wels {

// (coefficients, source, its stride, prediction, its stride)
typedef void (*PDctFunc)(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                         int32_t pred_stride);
// (256 coefficients, source at row pitch 16, prediction at row pitch 32)
typedef void (*PDctFourT8Func)(int16_t* dct, const uint8_t* src, const uint8_t* pred);
// (16 transformed DC values, the 256 coefficients of a macroblock's 4x4 blocks)
typedef void (*PHadamardT4DcFunc)(int16_t* luma_dc, const int16_t* dct);

struct SForwardTransformKernels {
  PDctFunc pfDctT4;
  PDctFunc pfDctFourT4;
  PDctFourT8Func pfDctFourT8;
  PHadamardT4DcFunc pfHadamardT4Dc;
  PDctFunc pfTransformSkip4x4;
};

// Portable forms, then CPU_FEATURE_MMXEX, CPU_FEATURE_SSE2, CPU_FEATURE_SSSE3,
// CPU_FEATURE_SSE42 and CPU_FEATURE_AVX2, a later store winning.
void WelsInitForwardTransformFuncs(SForwardTransformKernels* kernels, uint32_t cpu_features);

void WelsDctT4_c(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred, int32_t pred_stride);
void WelsDctFourT4_c(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                     int32_t pred_stride);
void WelsDctT8_c(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred, int32_t pred_stride);
void WelsDctFourT8_c(int16_t* dct, const uint8_t* src, const uint8_t* pred);
// DC k of block k of the macroblock (dct[16k]) in the order the four-block
// transform of each quadrant leaves them; sums halved with rounding and
// saturated to 16 bits.
void WelsHadamardT4Dc_c(int16_t* luma_dc, const int16_t* dct);
// 4 * difference, in reversed order: the top-left difference lands in [15].
void WelsTransformSkip4x4_c(int16_t* out, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                            int32_t pred_stride);

void WelsDctT4_mmx(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                   int32_t pred_stride);
void WelsDctT4_sse2(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                    int32_t pred_stride);
void WelsDctFourT4_sse2(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                        int32_t pred_stride);
void WelsDctFourT8_sse2(int16_t* dct, const uint8_t* src, const uint8_t* pred);
void WelsHadamardT4Dc_sse2(int16_t* luma_dc, const int16_t* dct);
void WelsDctT4_avx2(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                    int32_t pred_stride);
void WelsDctFourT4_avx2(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                        int32_t pred_stride);
void WelsDctFourT8_avx2(int16_t* dct, const uint8_t* src, const uint8_t* pred);

}  // namespace wels

#endif  // CODEC_ENCODER_FORWARD_TRANSFORM_H_
