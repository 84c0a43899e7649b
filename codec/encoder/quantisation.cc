/*
 * Turns transform coefficients into quantised levels with portable scalar code, gathers statistics
 * on those levels, and fills the table of function pointers through which either these or the SIMD
 * forms are reached. The scalar quantisers all go through QuantOne, differing in how they pick
 * offset and multiplier and in what they report. The level statistics read blocks that are already
 * quantised. No state is kept here between calls; the kernel table belongs to the caller.
 */
#include "codec/encoder/quantisation.h"

#include <assert.h>

#include "codec/common/cpu_features.h"
#include "codec/encoder/run_cost.h"

namespace wels {
namespace {

// ((|x| + f) * m) >> 16 with the sign of x, in unsigned arithmetic so that
// no input, in bounds or not, overflows.
int16_t QuantOne(int16_t x, int16_t f, int16_t m) {
  // Negating after widening lets -32768 become 32768, which 16 bits could not hold as a positive
  // value.
  const uint32_t magnitude = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  // The offset and multiplier are read as unsigned, so table entries above 32767 stored in int16_t
  // keep their value. For x = -100, f = 10, m = 6554: 110 * 6554 = 720940, shifted to 11, returned
  // as -11.
  const uint32_t q = ((magnitude + static_cast<uint16_t>(f)) * static_cast<uint16_t>(m)) >> 16;
  return static_cast<int16_t>(x < 0 ? 0u - q : q);
}

void QuantRows(int16_t* dct, int count, const int16_t* ff, const int16_t* mf) {
  // The eight table entries repeat every eight coefficients, so coefficient 9 uses entry 1. Blocks
  // of 16 each start again at entry 0, which lets one loop cover four blocks.
  for (int i = 0; i < count; ++i)
    dct[i] = QuantOne(dct[i], ff[i & 7], mf[i & 7]);
}

int32_t LastNonZero(const int16_t* levels, int count) {
  for (int i = count - 1; i >= 0; --i)
    if (levels[i] != 0)
      return i;
  return -1;
}

// The 2x2 Hadamard of the four chroma DCs, in 16 bits.
void ChromaDcHadamard(const int16_t* dct, int16_t s[4]) {
  // The DCs are the first coefficients of four consecutive blocks of 16. DCs 10, 6, 4, 2 give sums
  // 22, 6, 10, 2.
  const int32_t d0 = dct[0], d1 = dct[16], d2 = dct[32], d3 = dct[48];
  s[0] = static_cast<int16_t>(d0 + d1 + d2 + d3);
  s[1] = static_cast<int16_t>(d0 - d1 + d2 - d3);
  s[2] = static_cast<int16_t>(d0 + d1 - d2 - d3);
  s[3] = static_cast<int16_t>(d0 - d1 - d2 + d3);
}

}  // namespace

void WelsQuant4x4_c(int16_t* dct, const int16_t* ff, const int16_t* mf) { QuantRows(dct, 16, ff, mf); }

void WelsQuant4x4Dc_c(int16_t* dct, int16_t ff, int16_t mf) {
  for (int i = 0; i < 16; ++i)
    dct[i] = QuantOne(dct[i], ff, mf);
}

void WelsQuant4x4Flat_c(int16_t* dct, const int16_t* ff, const int16_t* mf) { WelsQuant4x4Dc_c(dct, ff[0], mf[0]); }

void WelsQuantFour4x4_c(int16_t* dct, const int16_t* ff, const int16_t* mf) { QuantRows(dct, 64, ff, mf); }

void WelsQuantFour4x4Max_c(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max) {
  for (int k = 0; k < 4; ++k) {
    int16_t largest = 0;
    for (int i = 16 * k; i < 16 * k + 16; ++i) {
      dct[i] = QuantOne(dct[i], ff[i & 7], mf[i & 7]);
      const int16_t magnitude = static_cast<int16_t>(dct[i] < 0 ? -dct[i] : dct[i]);
      if (magnitude > largest)
        largest = magnitude;
    }
    max[k] = largest;
  }
}

int32_t WelsQuant8x8_c(int16_t* dct, const int16_t* mf, const int16_t* ff) {
  int32_t any = 0;
  for (int i = 0; i < 64; ++i) {
    // Here each coefficient has its own entry, and the parameters come as mf before ff, the
    // reverse of the other quantisers; swapping them would still compile.
    dct[i] = QuantOne(dct[i], ff[i], mf[i]);
    // Only zero or non-zero is meaningful in the result: levels 1 and -1 combine to -1.
    any |= dct[i];
  }
  return any;
}

int32_t WelsHadamardQuant2x2_c(int16_t* dct, int16_t ff, int16_t mf, int16_t* dc_out, int16_t* block) {
  int16_t s[4];
  ChromaDcHadamard(dct, s);
  // The DCs are cleared only after the transform has read them; the other 15 coefficients of each
  // block stay untouched.
  dct[0] = dct[16] = dct[32] = dct[48] = 0;
  int32_t non_zero = 0;
  for (int k = 0; k < 4; ++k) {
    dc_out[k] = block[k] = QuantOne(s[k], ff, mf);
    non_zero += dc_out[k] != 0;
  }
  return non_zero;
}

int32_t WelsHadamardQuant2x2Skip_c(const int16_t* dct, int16_t ff, int16_t mf) {
  // A zero multiplier quantises everything to 0; the threshold would divide by it.
  assert(mf != 0);
  // With NDEBUG the assert disappears, and this check alone keeps the division below from being
  // reached.
  if (mf == 0)
    return 0;
  int16_t s[4];
  ChromaDcHadamard(dct, s);
  // A level is non-zero exactly when (|s| + ff) * mf reaches 65536, so one division replaces four
  // multiplications. With mf = 13107 and ff = 2 the threshold is 5 - 2 = 3: magnitude 3 gives
  // 65535, level 0, while 4 gives 78642, level 1.
  const int16_t threshold = static_cast<int16_t>(65535 / static_cast<uint16_t>(mf) - ff);
  for (int k = 0; k < 4; ++k) {
    const int32_t magnitude = s[k] < 0 ? -s[k] : s[k];
    if (magnitude > threshold)
      return 1;
  }
  return 0;
}

int32_t WelsGetNoneZeroCount_c(const int16_t* levels) {
  int32_t zeros = 0;
  for (int i = 0; i < 16; ++i)
    zeros += levels[i] == 0;
  return 16 - zeros;
}

int32_t WelsGetLastNonZero4_c(const int16_t* levels) { return LastNonZero(levels, 4); }
int32_t WelsGetLastNonZero15_c(const int16_t* levels) { return LastNonZero(levels, 15); }
int32_t WelsGetLastNonZero16_c(const int16_t* levels) { return LastNonZero(levels, 16); }
int32_t WelsGetLastNonZero64_c(const int16_t* levels) { return LastNonZero(levels, 64); }

int32_t WelsCalculateSingleCtr4x4_c(const int16_t* levels) {
  uint32_t mask = 0;
  for (int i = 0; i < 16; ++i)
    mask |= static_cast<uint32_t>(levels[i] != 0) << i;
  return RunCostOfMask(mask, 16, kRunCost4x4);
}

int32_t WelsCalculateSingleCtr8x8_c(const int16_t* levels) {
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    // One large level settles the answer at once, whatever the remaining levels are.
    if (levels[i] > 1 || levels[i] < -1)
      return 9;
    mask |= static_cast<uint64_t>(levels[i] != 0) << i;
  }
  return RunCostOfMask(mask, 64, kRunCost8x8);
}

void WelsInitQuantisationFuncs(SQuantisationKernels* kernels, uint32_t cpu_features) {
  // The portable forms fill every pointer first, so entries without a SIMD form, such as
  // pfQuant4x4Flat, remain valid for any feature flags.
  kernels->pfQuant4x4 = WelsQuant4x4_c;
  kernels->pfQuant4x4Dc = WelsQuant4x4Dc_c;
  kernels->pfQuant4x4Flat = WelsQuant4x4Flat_c;
  kernels->pfQuantFour4x4 = WelsQuantFour4x4_c;
  kernels->pfQuantFour4x4Max = WelsQuantFour4x4Max_c;
  kernels->pfQuant8x8 = WelsQuant8x8_c;
  kernels->pfHadamardQuant2x2 = WelsHadamardQuant2x2_c;
  kernels->pfHadamardQuant2x2Skip = WelsHadamardQuant2x2Skip_c;
  kernels->pfGetNoneZeroCount = WelsGetNoneZeroCount_c;
  // Categories 0 and 2 both span 16 levels, but only 2 is replaced below. Category 0 therefore
  // still answers -1 for an all-zero block, which the SIMD forms do not accept.
  kernels->pfGetLastNonZero[0] = WelsGetLastNonZero16_c;
  kernels->pfGetLastNonZero[1] = WelsGetLastNonZero15_c;
  kernels->pfGetLastNonZero[2] = WelsGetLastNonZero16_c;
  kernels->pfGetLastNonZero[3] = WelsGetLastNonZero4_c;
  kernels->pfGetLastNonZero[4] = WelsGetLastNonZero15_c;
  kernels->pfGetLastNonZero[5] = WelsGetLastNonZero64_c;
  kernels->pfCalculateSingleCtr4x4 = WelsCalculateSingleCtr4x4_c;
  kernels->pfCalculateSingleCtr8x8 = WelsCalculateSingleCtr8x8_c;
  if (cpu_features & CPU_FEATURE_MMXEX) {
    kernels->pfHadamardQuant2x2 = WelsHadamardQuant2x2_mmx;
    kernels->pfHadamardQuant2x2Skip = WelsHadamardQuant2x2Skip_mmx;
  }
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfQuant4x4 = WelsQuant4x4_sse2;
    kernels->pfQuant4x4Dc = WelsQuant4x4Dc_sse2;
    kernels->pfQuantFour4x4 = WelsQuantFour4x4_sse2;
    kernels->pfQuantFour4x4Max = WelsQuantFour4x4Max_sse2;
    kernels->pfQuant8x8 = WelsQuant8x8_sse2;
    kernels->pfGetNoneZeroCount = WelsGetNoneZeroCount_sse2;
    kernels->pfGetLastNonZero[2] = WelsGetLastNonZero16_sse2;
    kernels->pfGetLastNonZero[5] = WelsGetLastNonZero64_sse2;
    kernels->pfCalculateSingleCtr4x4 = WelsCalculateSingleCtr4x4_sse2;
    kernels->pfCalculateSingleCtr8x8 = WelsCalculateSingleCtr8x8_sse2;
  }
  if (cpu_features & CPU_FEATURE_SSE42) {
    kernels->pfGetNoneZeroCount = WelsGetNoneZeroCount_sse42;
    kernels->pfGetLastNonZero[2] = WelsGetLastNonZero16_sse42;
    kernels->pfGetLastNonZero[5] = WelsGetLastNonZero64_sse42;
  }
  // This block must stay last to override the SSE2 and SSE4.2 choices; pointers it does not set
  // keep the earlier ones.
  if (cpu_features & CPU_FEATURE_AVX2) {
    kernels->pfQuant4x4 = WelsQuant4x4_avx2;
    kernels->pfQuant4x4Dc = WelsQuant4x4Dc_avx2;
    kernels->pfQuantFour4x4 = WelsQuantFour4x4_avx2;
    kernels->pfQuantFour4x4Max = WelsQuantFour4x4Max_avx2;
    kernels->pfQuant8x8 = WelsQuant8x8_avx2;
    kernels->pfGetLastNonZero[5] = WelsGetLastNonZero64_avx2;
    kernels->pfCalculateSingleCtr8x8 = WelsCalculateSingleCtr8x8_avx2;
  }
}

}  // namespace wels
