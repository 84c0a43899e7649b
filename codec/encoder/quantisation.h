#ifndef CODEC_ENCODER_QUANTISATION_H_
#define CODEC_ENCODER_QUANTISATION_H_

// Quantisation of transform coefficients and the coefficient statistics the
// encoder takes from the levels (non-zero counts, last non-zero positions,
// run costs). Coefficient layouts as in forward_transform.h.

#include <stdint.h>

namespace wels {

// (coefficients in, levels out; eight rounding offsets; eight multipliers)
typedef void (*PQuantFunc)(int16_t* dct, const int16_t* ff, const int16_t* mf);
// (sixteen DC coefficients; rounding offset; multiplier)
typedef void (*PQuantDcFunc)(int16_t* dct, int16_t ff, int16_t mf);
// (64 coefficients of four 4x4 blocks; offsets; multipliers; the largest
// level magnitude of each block)
typedef void (*PQuantFourMaxFunc)(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max);
// (64 coefficients; 64 multipliers; 64 rounding offsets) -> 0 when every level is 0
typedef int32_t (*PQuant8x8Func)(int16_t* dct, const int16_t* mf, const int16_t* ff);
// (four chroma 4x4 blocks; offset; multiplier; the four DC levels; the
// blocks' DCs in scan order) -> number of non-zero DC levels
typedef int32_t (*PHadamardQuant2x2Func)(int16_t* dct, int16_t ff, int16_t mf, int16_t* dc_out, int16_t* block);
// (four chroma 4x4 blocks; offset; multiplier) -> non-zero when a DC level would be
typedef int32_t (*PHadamardQuant2x2SkipFunc)(const int16_t* dct, int16_t ff, int16_t mf);
// (levels) -> a count, the last non-zero index (-1 for none) or a run cost
typedef int32_t (*PLevelStatisticFunc)(const int16_t* levels);

struct SQuantisationKernels {
  PQuantFunc pfQuant4x4;
  PQuantDcFunc pfQuant4x4Dc;
  PQuantFunc pfQuant4x4Flat;
  PQuantFunc pfQuantFour4x4;
  PQuantFourMaxFunc pfQuantFour4x4Max;
  PQuant8x8Func pfQuant8x8;
  PHadamardQuant2x2Func pfHadamardQuant2x2;
  PHadamardQuant2x2SkipFunc pfHadamardQuant2x2Skip;
  PLevelStatisticFunc pfGetNoneZeroCount;
  // Indexed by block category 0..5 (16, 15, 16, 4, 15 and 64 levels).
  PLevelStatisticFunc pfGetLastNonZero[6];
  PLevelStatisticFunc pfCalculateSingleCtr4x4;
  PLevelStatisticFunc pfCalculateSingleCtr8x8;
};

// Portable forms, then CPU_FEATURE_MMXEX, CPU_FEATURE_SSE2, CPU_FEATURE_SSSE3,
// CPU_FEATURE_SSE42 and CPU_FEATURE_AVX2, a later store winning.
void WelsInitQuantisationFuncs(SQuantisationKernels* kernels, uint32_t cpu_features);

void WelsQuant4x4_c(int16_t* dct, const int16_t* ff, const int16_t* mf);
void WelsQuant4x4Dc_c(int16_t* dct, int16_t ff, int16_t mf);
// Every coefficient with ff[0], mf[0].
void WelsQuant4x4Flat_c(int16_t* dct, const int16_t* ff, const int16_t* mf);
void WelsQuantFour4x4_c(int16_t* dct, const int16_t* ff, const int16_t* mf);
void WelsQuantFour4x4Max_c(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max);
// The OR of the 64 levels (the SIMD forms: 1 or 0).
int32_t WelsQuant8x8_c(int16_t* dct, const int16_t* mf, const int16_t* ff);
int32_t WelsHadamardQuant2x2_c(int16_t* dct, int16_t ff, int16_t mf, int16_t* dc_out, int16_t* block);
// 0 for mf 0, where no level can be non-zero. For mf 1 the threshold wraps
// and the test answers non-zero for any DCs.
int32_t WelsHadamardQuant2x2Skip_c(const int16_t* dct, int16_t ff, int16_t mf);
int32_t WelsGetNoneZeroCount_c(const int16_t* levels);
int32_t WelsGetLastNonZero4_c(const int16_t* levels);
int32_t WelsGetLastNonZero15_c(const int16_t* levels);
int32_t WelsGetLastNonZero16_c(const int16_t* levels);
int32_t WelsGetLastNonZero64_c(const int16_t* levels);
int32_t WelsCalculateSingleCtr4x4_c(const int16_t* levels);
// 9 for any level above 1 in magnitude.
int32_t WelsCalculateSingleCtr8x8_c(const int16_t* levels);

void WelsQuant4x4_sse2(int16_t* dct, const int16_t* ff, const int16_t* mf);
void WelsQuant4x4Dc_sse2(int16_t* dct, int16_t ff, int16_t mf);
void WelsQuantFour4x4_sse2(int16_t* dct, const int16_t* ff, const int16_t* mf);
void WelsQuantFour4x4Max_sse2(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max);
int32_t WelsQuant8x8_sse2(int16_t* dct, const int16_t* mf, const int16_t* ff);
void WelsQuant4x4_avx2(int16_t* dct, const int16_t* ff, const int16_t* mf);
void WelsQuant4x4Dc_avx2(int16_t* dct, int16_t ff, int16_t mf);
void WelsQuantFour4x4_avx2(int16_t* dct, const int16_t* ff, const int16_t* mf);
void WelsQuantFour4x4Max_avx2(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max);
int32_t WelsQuant8x8_avx2(int16_t* dct, const int16_t* mf, const int16_t* ff);
// Written on XMM registers: no MMX state is left in use. The skip test
// answers the number of non-zero DC levels.
int32_t WelsHadamardQuant2x2_mmx(int16_t* dct, int16_t ff, int16_t mf, int16_t* dc_out, int16_t* block);
int32_t WelsHadamardQuant2x2Skip_mmx(const int16_t* dct, int16_t ff, int16_t mf);
// Bits are counted without POPCNT, which SSE4.2 does not imply.
int32_t WelsGetNoneZeroCount_sse2(const int16_t* levels);
int32_t WelsGetNoneZeroCount_sse42(const int16_t* levels);
// The SIMD last-non-zero forms need a non-zero level in the block.
int32_t WelsGetLastNonZero16_sse2(const int16_t* levels);
int32_t WelsGetLastNonZero16_sse42(const int16_t* levels);
int32_t WelsGetLastNonZero64_sse2(const int16_t* levels);
int32_t WelsGetLastNonZero64_sse42(const int16_t* levels);
int32_t WelsGetLastNonZero64_avx2(const int16_t* levels);
int32_t WelsCalculateSingleCtr4x4_sse2(const int16_t* levels);
// Return 9 once the sum reaches 6: equal to the portable form for every
// question "is the cost above 5".
int32_t WelsCalculateSingleCtr8x8_sse2(const int16_t* levels);
int32_t WelsCalculateSingleCtr8x8_avx2(const int16_t* levels);

}  // namespace wels

#endif  // CODEC_ENCODER_QUANTISATION_H_
