#ifndef CODEC_ENCODER_COEFFICIENT_SCAN_H_
#define CODEC_ENCODER_COEFFICIENT_SCAN_H_

// Reordering of quantised levels into scan order (the H.264 frame zig-zags,
// the 4x4 AC scan and the transform-skip scan) and the CAVLC parameters of a
// scanned block: its non-zero levels from the highest frequency down, the
// zero run below each, their count and the zeros below the last one.
// Coefficient layouts as in forward_transform.h. The SIMD scans read and
// write 16-byte aligned arrays.

#include <stdint.h>

namespace wels {

// (levels in scan order out, coefficients in storage order)
typedef void (*PScanFunc)(int16_t* level, const int16_t* dct);
// (scanned levels, one zero run per level out, levels from the highest
// scan position down out, number of levels out, scan index of the last
// level to consider) -> number of zeros below the highest non-zero level
typedef int32_t (*PCavlcParamCalFunc)(const int16_t* coef_level, uint8_t* run, int16_t* level, int32_t* total_coeff,
                                      int32_t last_index);

struct SScanKernels {
  PScanFunc pfScan4x4;
  // A second 4x4 zig-zag slot, portable only.
  PScanFunc pfScan4x4Ext;
  PScanFunc pfScan4x4TransformSkip;
  // pLevel[0..14] receive the 15 AC levels, pLevel[15] is 0.
  PScanFunc pfScan4x4Ac;
  PScanFunc pfScan8x8;
};

// Portable forms, then CPU_FEATURE_SSE2 and CPU_FEATURE_SSSE3, a later store
// winning.
void WelsInitScanFuncs(SScanKernels* kernels, uint32_t cpu_features);
// The SSE4.2 form under CPU_FEATURE_SSE42, the portable form otherwise.
void WelsInitCavlcParamCalFunc(PCavlcParamCalFunc* slot, uint32_t cpu_features);

void WelsScan4x4_c(int16_t* level, const int16_t* dct);
void WelsScan4x4Ac_c(int16_t* level, const int16_t* dct);
void WelsScan4x4TransformSkip_c(int16_t* level, const int16_t* dct);
void WelsScan8x8_c(int16_t* level, const int16_t* dct);
int32_t WelsCavlcParamCal_c(const int16_t* coef_level, uint8_t* run, int16_t* level, int32_t* total_coeff,
                            int32_t last_index);

void WelsScan4x4_sse2(int16_t* level, const int16_t* dct);
void WelsScan4x4Ac_sse2(int16_t* level, const int16_t* dct);
void WelsScan8x8_sse2(int16_t* level, const int16_t* dct);
void WelsScan4x4_ssse3(int16_t* level, const int16_t* dct);
void WelsScan8x8_ssse3(int16_t* level, const int16_t* dct);
// Reads 4 levels when last_index <= 3 and 16 otherwise, which must be zero
// above last_index; clears all 16 run bytes (`level` holds 19 entries, the
// room the encoder gives it). The run of the lowest level counts only the
// zeros below it in its group of four positions, which CAVLC never codes.
int32_t WelsCavlcParamCal_sse42(const int16_t* coef_level, uint8_t* run, int16_t* level, int32_t* total_coeff,
                                int32_t last_index);

}  // namespace wels

#endif  // CODEC_ENCODER_COEFFICIENT_SCAN_H_
