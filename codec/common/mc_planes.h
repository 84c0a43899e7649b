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
