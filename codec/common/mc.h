#ifndef CODEC_COMMON_MC_H_
#define CODEC_COMMON_MC_H_

// Motion compensation: the H.264 luma 6-tap interpolation at quarter-sample
// positions (clause 8.4.2.2.1), the chroma eighth-sample bilinear filter
// (clause 8.4.2.2.2) and the rounded average of two predictions, reached
// through one table per codec instance.
//
// Callers apply the integer part of a vector to the source pointer; the
// kernels read up to 2 samples before and 3 after a luma block (1 after a
// chroma block), which the picture borders hold. Nothing is checked.

#include <stddef.h>
#include <stdint.h>

namespace wels {

// (source, source stride, destination, destination stride, width, height)
typedef void (*PLumaHalfFunc)(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                              int32_t width, int32_t height);
// (source, source stride, destination, destination stride, mvx, mvy, width, height)
typedef void (*PMcFunc)(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                        int32_t mvy, int32_t width, int32_t height);
// (Cb source, Cr source, their common stride, Cb destination, Cr destination,
// their common stride, mvx, mvy, width, height): both chroma planes of a
// block, which share its vector.
typedef void (*PMcChromaPairFunc)(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                                  uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width,
                                  int32_t height);
// (destination, its stride, first source, its stride, second source, its stride, width, height)
typedef void (*PSampleAverageFunc)(uint8_t* dst, int32_t dst_stride, const uint8_t* src_a, int32_t stride_a,
                                   const uint8_t* src_b, int32_t stride_b, int32_t width, int32_t height);
// (horizontal, vertical and centre plane destinations, source, common
// stride, width, height, 16-bit scratch row)
typedef void (*PLumaHalfPlanesFunc)(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                                    int32_t width, int32_t height, int16_t* scratch);
// (destination, its stride, the full, horizontal, vertical and centre planes,
// plane stride, mvx, mvy, width, height)
typedef void (*PQuarterBlockFromPlanesFunc)(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                            intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                            int32_t height);
// As above into `buffer`; returns the prediction's top-left sample and
// stores its row stride in *buffer_stride.
typedef const uint8_t* (*PQuarterRefFromPlanesFunc)(uint8_t* buffer, intptr_t* buffer_stride,
                                                    const uint8_t* const planes[4], intptr_t plane_stride,
                                                    int32_t mvx, int32_t mvy, int32_t width, int32_t height);

struct SWelsMcFuncTable {
  PLumaHalfFunc pfLumaHalfHor;
  PLumaHalfFunc pfLumaHalfVer;
  PLumaHalfFunc pfLumaHalfCentre;
  PMcFunc pfMcChroma;
  PMcChromaPairFunc pfMcChromaPair;
  PMcFunc pfMcLuma;
  PSampleAverageFunc pfSampleAverage;
  PLumaHalfPlanesFunc pfLumaHalfPlanes;
  PQuarterBlockFromPlanesFunc pfQuarterBlockFromPlanes;
  PQuarterRefFromPlanesFunc pfQuarterRefFromPlanes;
};

// Fills every slot: portable forms, then the forms of CPU_FEATURE_MMXEX,
// CPU_FEATURE_SSE2, CPU_FEATURE_SSSE3 (the quarter-sample plane forms only
// with CPU_FEATURE_CACHE_LINE_64) and CPU_FEATURE_AVX2, a later store
// winning (AVX2 keeps pfSampleAverage).
void WelsInitMcFuncs(SWelsMcFuncTable* table, uint32_t cpu_features);

// Chroma weights ((8-dx)(8-dy), dx(8-dy), (8-dx)dy, dx dy) at [dy * 8 + dx].
extern const uint8_t (&g_kuiMcChromaWeights)[64][4];
// The sixteen luma position kernels at [(mvx & 3) * 4 + (mvy & 3)].
extern const PLumaHalfFunc (&g_kpfMcLumaPos_c)[16];

// Half-sample blocks: any width from 1 (the centre: up to 17), any height.
void WelsLumaHalfHor_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height);
void WelsLumaHalfVer_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height);
void WelsLumaHalfCentre_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height);
// The SSE2 forms serve every width (the centre up to 17) and height, and
// give the portable forms' samples on any content: the centre's second pass
// runs in 32 bits. They read 8 columns of sums around a block's reach.
void WelsLumaHalfHor_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height);
void WelsLumaHalfVer_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height);
void WelsLumaHalfCentre_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                             int32_t width, int32_t height);
// The full-sample kernel of the SIMD position tables and of the SSE2 chroma
// form (widths 16, 8, 4, else 2).
void WelsLumaCopy_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height);
extern const PLumaHalfFunc (&g_kpfMcLumaPos_sse2)[16];
void WelsMcLuma_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                     int32_t mvy, int32_t width, int32_t height);
// The SSSE3 forms: as the SSE2 ones, first passes by byte multiply-adds.
void WelsLumaHalfHor_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                           int32_t width, int32_t height);
void WelsLumaHalfVer_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                           int32_t width, int32_t height);
void WelsLumaHalfCentre_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                              int32_t width, int32_t height);
extern const PLumaHalfFunc (&g_kpfMcLumaPos_ssse3)[16];
void WelsMcLuma_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                      int32_t mvy, int32_t width, int32_t height);
// The AVX2 forms: 16 columns a step from width 16 on (the centre: 16 and
// 17), the SSSE3 forms below; the same reach, writes and samples.
void WelsLumaHalfHor_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height);
void WelsLumaHalfVer_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height);
void WelsLumaHalfCentre_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                             int32_t width, int32_t height);
extern const PLumaHalfFunc (&g_kpfMcLumaPos_avx2)[16];
void WelsMcLuma_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                     int32_t mvy, int32_t width, int32_t height);
// Widths and heights 4, 8 or 16.
void WelsMcLuma_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                  int32_t mvy, int32_t width, int32_t height);
// Widths and heights 2, 4, 8 (16 is served too).
void WelsMcChroma_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                    int32_t mvy, int32_t width, int32_t height);
void WelsMcChroma_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                       int32_t mvy, int32_t width, int32_t height);
void WelsMcChroma_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                        int32_t mvy, int32_t width, int32_t height);
void WelsMcChroma_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                       int32_t mvy, int32_t width, int32_t height);
// Both chroma planes of a block, the same samples as the plane form of the
// same instruction set on each: the portable, SSE2 and SSSE3 forms by that
// form, one plane after the other; the AVX2 form tests the phase once and
// copies width 8 and filters widths that are multiples of 8 at even heights
// for both planes in one body.
void WelsMcChromaPair_c(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                        uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height);
void WelsMcChromaPair_sse2(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                           uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width,
                           int32_t height);
void WelsMcChromaPair_ssse3(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                            uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width,
                            int32_t height);
void WelsMcChromaPair_avx2(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                           uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width,
                           int32_t height);
// Widths 4, 8, 16 and multiples of 16.
void WelsSampleAverage_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src_a, int32_t stride_a,
                         const uint8_t* src_b, int32_t stride_b, int32_t width, int32_t height);
void WelsSampleAverage_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src_a, int32_t stride_a,
                            const uint8_t* src_b, int32_t stride_b, int32_t width, int32_t height);

// The encoder's plane kernels. The half-sample planes of a region: the
// vertical plane also gets columns -2, -1 and width .. width + 2; the source
// is read over rows -2 .. height + 2 and columns -2 .. width + 2; the scratch
// row holds width + 5 values. The quarter-sample operations apply the whole
// part of the vector themselves; the reference form returns a plane pointer
// and its stride at the full and half positions and averages into `buffer`
// (at the stride *buffer_stride holds) otherwise.
void WelsLumaHalfPlanes_c(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                          int32_t width, int32_t height, int16_t* scratch);
void WelsQuarterBlockFromPlanes_c(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height);
const uint8_t* WelsQuarterRefFromPlanes_c(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height);

}  // namespace wels

#endif  // CODEC_COMMON_MC_H_
