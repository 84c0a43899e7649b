#ifndef CODEC_COMMON_DEBLOCK_H_
#define CODEC_COMMON_DEBLOCK_H_

// The H.264 in-loop deblocking edge filters (clause 8.7.2.3 for bS < 4,
// clause 8.7.2.4 for bS = 4) and the non-zero-count-to-flags kernel. A V
// kernel filters a horizontal edge, an H kernel a vertical one; `pix` points
// at q0 of the first line. Luma segments have 16 lines, chroma 8.
//
// Callers pass alpha 0..255, beta 0..18, luma tc -1..25 (-1: bS 0, the
// four lines left alone) and chroma tc 0..26 (tC0 + 1; 0 leaves the two
// lines alone), as their tables give them. The SSSE3 forms compute in
// 16-bit lanes and equal the portable ones for every such input and any
// samples; they take any alignment. The SSSE3 luma H forms read and write
// back all eight samples p3..q3 of their 16 rows, so no other thread may
// write those samples during the call.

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

// The kernels of one decoder or encoder instance. The encoder's
// boundary-strength routine is the encoder's own, not a kernel: the encoder
// keeps it beside its copy of this table.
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
// CPU_FEATURE_SSSE3 and the AVX2 ones under CPU_FEATURE_AVX2 with it; the
// single-plane slots are portable only.
void WelsInitDeblockFuncs(SDeblockKernelTable* table, uint32_t cpu_features);
// The portable form, then the SSE2 form under CPU_FEATURE_SSE2.
void WelsInitNonZeroCountToFlagsFunc(PNonZeroCountToFlagsFunc* slot, uint32_t cpu_features);

// The cores of the portable forms: `across` steps from q0 to q1, `along`
// from one line to the next (V forms: stride and 1, H forms: 1 and stride).
void WelsDeblockLumaLt4_c(uint8_t* pix, int32_t across, int32_t along, int32_t alpha, int32_t beta,
                          const int8_t* tc);
void WelsDeblockLumaEq4_c(uint8_t* pix, int32_t across, int32_t along, int32_t alpha, int32_t beta);
void WelsDeblockChromaLt4_c(uint8_t* cb, uint8_t* cr, int32_t across, int32_t along, int32_t alpha, int32_t beta,
                            const int8_t* tc);
void WelsDeblockChromaEq4_c(uint8_t* cb, uint8_t* cr, int32_t across, int32_t along, int32_t alpha, int32_t beta);
void WelsDeblockChromaPlaneLt4_c(uint8_t* pix, int32_t across, int32_t along, int32_t alpha, int32_t beta,
                                 const int8_t* tc);
void WelsDeblockChromaPlaneEq4_c(uint8_t* pix, int32_t across, int32_t along, int32_t alpha, int32_t beta);

void WelsDeblockLumaLt4V_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
void WelsDeblockLumaLt4H_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
void WelsDeblockLumaEq4V_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockLumaEq4H_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockChromaLt4V_c(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                             const int8_t* tc);
void WelsDeblockChromaLt4H_c(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                             const int8_t* tc);
void WelsDeblockChromaEq4V_c(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockChromaEq4H_c(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockChromaPlaneLt4V_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
void WelsDeblockChromaPlaneLt4H_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
void WelsDeblockChromaPlaneEq4V_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockChromaPlaneEq4H_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
void WelsNonZeroCountToFlags_c(uint8_t* counts);

void WelsDeblockLumaLt4V_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
void WelsDeblockLumaLt4H_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
void WelsDeblockLumaEq4V_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockLumaEq4H_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockChromaLt4V_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                 const int8_t* tc);
void WelsDeblockChromaLt4H_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                 const int8_t* tc);
void WelsDeblockChromaEq4V_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockChromaEq4H_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta);
void WelsNonZeroCountToFlags_sse2(uint8_t* counts);
// The AVX2 forms: all 16 lines in one vector; the SSSE3 forms' loads and
// stores but for the luma H forms, which transpose the rows after widening
// them (the same eight samples of each row read and written back); the same
// samples.
void WelsDeblockLumaLt4V_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
void WelsDeblockLumaLt4H_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
void WelsDeblockLumaEq4V_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockLumaEq4H_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockChromaLt4V_avx2(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                const int8_t* tc);
void WelsDeblockChromaLt4H_avx2(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                const int8_t* tc);
void WelsDeblockChromaEq4V_avx2(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta);
void WelsDeblockChromaEq4H_avx2(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta);

}  // namespace wels

#endif  // CODEC_COMMON_DEBLOCK_H_
