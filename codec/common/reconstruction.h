#ifndef CODEC_COMMON_RECONSTRUCTION_H_
#define CODEC_COMMON_RECONSTRUCTION_H_

// Dequantisation, the H.264 inverse transforms (clauses 8.5.12 and 8.5.13)
// and reconstruction: prediction plus residual, clipped to 0..255.
//
// 4x4 coefficient blocks are row-major (index 4v + u), 8x8 blocks
// column-major (index 8u + v); several blocks of an area come top-left,
// top-right, bottom-left, bottom-right. The SIMD forms need 16-byte aligned
// coefficient arrays (32-byte for the AVX2 8x8 dequantisation). Levels whose
// inverse-transform intermediates leave 16 bits (only hostile streams have
// them) wrap without undefined behaviour; the forms may differ there.

#include <stdint.h>

namespace wels {

// (coefficients, eight multipliers; index i uses entry i mod 8)
typedef void (*PDequantFunc)(int16_t* dct, const uint16_t* multipliers);
// (the 16 luma DC values, multiplier)
typedef void (*PDequantIHadamardFunc)(int16_t* dct, uint16_t multiplier);
// (64 coefficients, level-scale table [QP mod 6][64], QP 0..51)
typedef void (*PDequant8x8Func)(int16_t* dct, const int32_t (*level_scale)[64], int32_t qp);
// (reconstruction, its stride, prediction, its stride, coefficients)
typedef void (*PIDctRecFunc)(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                             const int16_t* dct);
// (block in a buffer of pitch 32 holding the prediction, coefficients that
// the call may consume as scratch)
typedef void (*PIDct8RecFunc)(uint8_t* rec, int16_t* dct);
// (picture holding the prediction, stride, coefficients)
typedef void (*PIdctAddFunc)(uint8_t* dst, int32_t stride, const int16_t* coef);
// (as above for the four blocks of an 8x8 area, with the non-zero counts in
// a four-wide raster of 4x4 blocks: offsets 0, 1, 4, 5)
typedef void (*PIdctFourAddFunc)(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts);

// The encoder's dequantisation and reconstruction slots.
struct SReconstructionKernels {
  PDequantFunc pfDequant4x4;
  PDequantFunc pfDequant4x4Flat;
  PDequantFunc pfDequantFour4x4;
  PDequantIHadamardFunc pfDequantIHadamard4x4;
  PDequant8x8Func pfDequant8x8;
  PIDctRecFunc pfIDctT4Rec;
  PIDctRecFunc pfIDctFourT4Rec;
  PIDctRecFunc pfIDctRecI16x16Dc;
  PIDct8RecFunc pfIDctT8Rec;
  PIDct8RecFunc pfIDctFourT8Rec;
  PIDctRecFunc pfTransformSkipRec4x4;
};

// The decoder's in-place inverse transforms.
struct SIdctAddKernels {
  PIdctAddFunc pfIdct4x4Add;
  PIdctFourAddFunc pfIdctFour4x4;
};

// Portable forms, then CPU_FEATURE_MMXEX, CPU_FEATURE_SSE2, CPU_FEATURE_AVX
// and CPU_FEATURE_AVX2 in that order, a later store winning.
void WelsInitReconstructionFuncs(SReconstructionKernels* kernels, uint32_t cpu_features);
// Portable forms, then CPU_FEATURE_MMXEX, CPU_FEATURE_SSE2, CPU_FEATURE_AVX2.
void WelsInitIdctAddFuncs(SIdctAddKernels* kernels, uint32_t cpu_features);

void WelsDequant4x4_c(int16_t* dct, const uint16_t* multipliers);
void WelsDequant4x4Flat_c(int16_t* dct, const uint16_t* multipliers);
void WelsDequantFour4x4_c(int16_t* dct, const uint16_t* multipliers);
void WelsDequantIHadamard4x4_c(int16_t* dct, uint16_t multiplier);
void WelsDequant8x8_c(int16_t* dct, const int32_t (*level_scale)[64], int32_t qp);
void WelsIDctT4Rec_c(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct);
void WelsIDctFourT4Rec_c(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                         const int16_t* dct);
void WelsIDctRecI16x16Dc_c(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                           const int16_t* dc);
void WelsIDctT8Rec_c(uint8_t* rec, int16_t* dct);
void WelsIDctFourT8Rec_c(uint8_t* rec, int16_t* dct);
void WelsTransformSkipRec4x4_c(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                               const int16_t* coef);
void WelsIdct4x4Add_c(uint8_t* dst, int32_t stride, const int16_t* coef);
// Transforms a block when its count or its first coefficient is non-zero.
void WelsIdctFour4x4_c(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts);

// Written on XMM registers: no MMX state is left in use.
void WelsIDctT4Rec_mmx(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct);
void WelsIdct4x4Add_mmx(uint8_t* dst, int32_t stride, const int16_t* coef);
void WelsIdctFour4x4_mmx(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts);
void WelsDequant4x4_sse2(int16_t* dct, const uint16_t* multipliers);
void WelsDequantFour4x4_sse2(int16_t* dct, const uint16_t* multipliers);
void WelsDequantIHadamard4x4_sse2(int16_t* dct, uint16_t multiplier);
// From QP 12 on these use the built-in normalisation table (equal to the
// rule for the default table 16 N); below, `level_scale` with entries that
// fit 16 bits.
void WelsDequant8x8_sse2(int16_t* dct, const int32_t (*level_scale)[64], int32_t qp);
void WelsDequant8x8_avx2(int16_t* dct, const int32_t (*level_scale)[64], int32_t qp);
void WelsIDctT4Rec_sse2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct);
void WelsIDctFourT4Rec_sse2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                            const int16_t* dct);
void WelsIDctRecI16x16Dc_sse2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                              const int16_t* dc);
// The SIMD 8x8 forms leave the coefficients unchanged.
void WelsIDctT8Rec_sse2(uint8_t* rec, int16_t* dct);
void WelsIDctFourT8Rec_sse2(uint8_t* rec, int16_t* dct);
void WelsIDctT8Rec_avx(uint8_t* rec, int16_t* dct);
void WelsIDctFourT8Rec_avx(uint8_t* rec, int16_t* dct);
void WelsIDctT4Rec_avx2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct);
void WelsIDctFourT4Rec_avx2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                            const int16_t* dct);
void WelsIdct4x4Add_sse2(uint8_t* dst, int32_t stride, const int16_t* coef);
void WelsIdctFour4x4_sse2(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts);
void WelsIdct4x4Add_avx2(uint8_t* dst, int32_t stride, const int16_t* coef);
// Adds all four blocks whatever the counts: callers clear coefficient buffers.
void WelsIdctFour4x4_avx2(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts);

}  // namespace wels

#endif  // CODEC_COMMON_RECONSTRUCTION_H_
