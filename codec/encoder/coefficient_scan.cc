/*
 * Puts quantised blocks into scan order by table lookup and breaks a scanned block into the levels
 * and zero runs that CAVLC codes. The two init functions fill the caller's function pointers from
 * the CPU feature bits, starting from the portable forms here. A scan's output is what the
 * parameter function takes as input.
 */
#include "codec/encoder/coefficient_scan.h"

#include "codec/common/cpu_features.h"
#include "codec/encoder/scan_orders.h"

namespace wels {

// The arrays must not overlap, since entries are written before later ones are read.
void WelsScan4x4_c(int16_t* level, const int16_t* dct) {
  for (int k = 0; k < 16; ++k)
    level[k] = dct[kScanOrders.zigzag4x4[k]];
}

void WelsScan4x4Ac_c(int16_t* level, const int16_t* dct) {
  for (int k = 1; k < 16; ++k)
    level[k - 1] = dct[kScanOrders.zigzag4x4[k]];
  level[15] = 0;
}

void WelsScan4x4TransformSkip_c(int16_t* level, const int16_t* dct) {
  for (int k = 0; k < 16; ++k)
    level[k] = dct[kTransformSkipScan[k]];
}

void WelsScan8x8_c(int16_t* level, const int16_t* dct) {
  for (int k = 0; k < 64; ++k)
    level[k] = dct[kScanOrders.zigzag8x8[k]];
}

int32_t WelsCavlcParamCal_c(const int16_t* coef_level, uint8_t* run, int16_t* level, int32_t* total_coeff,
                            int32_t last_index) {
  int32_t p = last_index;
  while (p >= 0 && coef_level[p] == 0)
    --p;
  int32_t count = 0, total_zeros = 0;
  // Each pass takes one level and the zeros under it: 0 5 0 0 3 with last_index 4 gives level 3
  // with run 2, then level 5 with run 1, and returns 3.
  while (p >= 0) {
    level[count] = coef_level[p--];
    uint8_t zeros = 0;
    while (p >= 0 && coef_level[p] == 0) {
      ++zeros;
      --p;
    }
    run[count++] = zeros;
    total_zeros += zeros;
  }
  *total_coeff = count;
  return total_zeros;
}

void WelsInitScanFuncs(SScanKernels* kernels, uint32_t cpu_features) {
  kernels->pfScan4x4 = WelsScan4x4_c;
  kernels->pfScan4x4Ext = WelsScan4x4_c;
  kernels->pfScan4x4TransformSkip = WelsScan4x4TransformSkip_c;
  kernels->pfScan4x4Ac = WelsScan4x4Ac_c;
  kernels->pfScan8x8 = WelsScan8x8_c;
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfScan4x4 = WelsScan4x4_sse2;
    kernels->pfScan4x4Ac = WelsScan4x4Ac_sse2;
    kernels->pfScan8x8 = WelsScan8x8_sse2;
  }
  // Must follow the SSE2 block to win; the AC scan has no SSSE3 form and stays with SSE2.
  if (cpu_features & CPU_FEATURE_SSSE3) {
    kernels->pfScan4x4 = WelsScan4x4_ssse3;
    kernels->pfScan8x8 = WelsScan8x8_ssse3;
  }
}

void WelsInitCavlcParamCalFunc(PCavlcParamCalFunc* slot, uint32_t cpu_features) {
  *slot = (cpu_features & CPU_FEATURE_SSE42) ? WelsCavlcParamCal_sse42 : WelsCavlcParamCal_c;
}

}  // namespace wels
