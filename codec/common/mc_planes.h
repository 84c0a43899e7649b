#ifndef CODEC_COMMON_MC_PLANES_H_
#define CODEC_COMMON_MC_PLANES_H_

// The plane choice of the quarter-sample operations over the encoder's four
// planes (full, horizontal, vertical, centre half samples), shared by their
// portable and SIMD forms, and the forms themselves beside mc.h's portable
// declarations.

#include <stdint.h>

namespace wels {

// Plane of the first and of the second operand at [fy * 4 + fx] (y-major,
// unlike the position tables).
extern const uint8_t g_kuiQuarterPlaneFirst[16];
extern const uint8_t g_kuiQuarterPlaneSecond[16];

struct SQuarterSources {
  const uint8_t* first;
  const uint8_t* second;  // null where no average is taken
  bool averaged;          // false at the full and half positions
};

// The operands of the prediction at (mvx, mvy) quarter samples from the
// planes' common position, the whole-sample part applied.
SQuarterSources QuarterSources(const uint8_t* const planes[4], intptr_t plane_stride, int32_t mvx, int32_t mvy);

// The columns the whole-region plane forms write, from `start` (the source
// rounded down to a multiple of `block`): over ceil((src mod block + width) /
// block) blocks, but at least two blocks of the vertical plane and one of the
// others.
struct SPlaneFilterColumns {
  int32_t start;     // -(src mod block)
  int32_t vertical;  // columns of the vertical plane
  int32_t others;    // columns of the horizontal and centre planes
};
SPlaneFilterColumns PlaneFilterColumns(uintptr_t src, int32_t width, int32_t block);

// The SIMD forms of the plane filter compute every column they write
// exactly. The MMX extensions' form (on XMM registers) realigns to 8 bytes
// and runs three row kernels over the widened width W rounded up to 8,
// writing columns -(src mod 8) .. W - 1 of every plane; its scratch row
// holds W + 40 values. The SSE2, SSSE3 and AVX2 forms write the columns of
// PlaneFilterColumns with blocks of 16, 16 and 32; they read the source 8
// (AVX2: 16) columns around those and need no alignment.
void WelsLumaHalfRowVer_mmxext(uint8_t* dst_ver, const uint8_t* src, int16_t* tmp, intptr_t stride,
                               intptr_t width);
void WelsLumaHalfRowCentre_mmxext(uint8_t* dst_centre, const int16_t* tmp, intptr_t width);
void WelsLumaHalfRowHor_mmxext(uint8_t* dst_hor, const uint8_t* src, intptr_t width);
void WelsLumaHalfPlanes_mmxext(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                               int32_t width, int32_t height, int16_t* scratch);
void WelsLumaHalfPlanes_sse2(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                             int32_t width, int32_t height, int16_t* scratch);
void WelsLumaHalfPlanes_ssse3(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                              int32_t width, int32_t height, int16_t* scratch);
void WelsLumaHalfPlanes_avx2(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                             int32_t width, int32_t height, int16_t* scratch);

// The SIMD forms, on the width kernels of planes_width.h (their extra rows
// and columns included): the MMX extensions' tables, the SSE2 ones, the
// 64-byte-line averages (SSSE3 with CPU_FEATURE_CACHE_LINE_64) and the AVX2
// averages. Planes share their address modulo 16 and a stride that is a
// multiple of 16 (the 64-byte-line kernels rely on it).
void WelsQuarterBlockFromPlanes_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height);
const uint8_t* WelsQuarterRefFromPlanes_mmxext(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height);
void WelsQuarterBlockFromPlanes_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height);
const uint8_t* WelsQuarterRefFromPlanes_sse2(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height);
void WelsQuarterBlockFromPlanes_ssse3(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height);
const uint8_t* WelsQuarterRefFromPlanes_ssse3(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height);
void WelsQuarterBlockFromPlanes_avx2(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height);
const uint8_t* WelsQuarterRefFromPlanes_avx2(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height);

}  // namespace wels

#endif  // CODEC_COMMON_MC_PLANES_H_
