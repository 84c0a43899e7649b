#ifndef CODEC_COMMON_DEBLOCK_H_
#define CODEC_COMMON_DEBLOCK_H_

// The H.264 in-loop deblocking edge filters (clause 8.7.2.3 for bS < 4,
// clause 8.7.2.4 for bS = 4) and the non-zero-count-to-flags kernel. A V
// kernel filters a horizontal edge, an H kernel a vertical one; `pix` points
// at q0 of the first line. Luma segments have 16 lines, chroma 8.
//
// The kernels of this family are not built yet: this header fixes the table
// and the fill routine the decoder and the encoder build against.

#include <stdint.h>

namespace wels {

// (q0 of the first line, stride, alpha, beta, four tC0 values, one per 4 lines)
typedef void (*PDeblockLumaLt4Func)(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
// (q0 of the first line, stride, alpha, beta)
typedef void (*PDeblockLumaEq4Func)(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
// (Cb and Cr at the same position, shared stride, alpha, beta, four tC0 + 1 values, one per 2 lines)
typedef void (*PDeblockChromaLt4Func)(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                      const int8_t* tc);
typedef void (*PDeblockChromaEq4Func)(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta);
// Rewrites a macroblock's 24 non-zero-coefficient counts in place as 0/1 flags.
typedef void (*PNonZeroCountToFlagsFunc)(uint8_t* counts);

struct SDeblockKernelTable {
  PDeblockLumaLt4Func pfLumaLt4V;
  PDeblockLumaEq4Func pfLumaEq4V;
  PDeblockLumaLt4Func pfLumaLt4H;
  PDeblockLumaEq4Func pfLumaEq4H;
  PDeblockChromaLt4Func pfChromaLt4V;
  PDeblockChromaEq4Func pfChromaEq4V;
  PDeblockChromaLt4Func pfChromaLt4H;
  PDeblockChromaEq4Func pfChromaEq4H;
  // One chroma plane, for edges whose Cb and Cr quantisers differ (decoder).
  PDeblockLumaLt4Func pfChromaPlaneLt4V;
  PDeblockLumaEq4Func pfChromaPlaneEq4V;
  PDeblockLumaLt4Func pfChromaPlaneLt4H;
  PDeblockLumaEq4Func pfChromaPlaneEq4H;
};

// Portable forms, then the SSSE3 forms of the eight shared slots under
// CPU_FEATURE_SSSE3; the single-plane slots are portable only.
void WelsInitDeblockFuncs(SDeblockKernelTable* table, uint32_t cpu_features);
// The portable form, then the SSE2 form under CPU_FEATURE_SSE2.
void WelsInitNonZeroCountToFlagsFunc(PNonZeroCountToFlagsFunc* slot, uint32_t cpu_features);

}  // namespace wels

#endif  // CODEC_COMMON_DEBLOCK_H_
