#ifndef CODEC_COMMON_PLANES_WIDTH_H_
#define CODEC_COMMON_PLANES_WIDTH_H_

// Width kernels of the SIMD quarter-sample block assembly: the rounded
// average of two half-sample planes and the copy of one plane, one kernel per
// block width, reached through constant tables indexed by width / 4 (index 0
// unused). Each kernel may read and write somewhat more than the block; the
// callers' buffers allow for that:
// - the plain average kernels work in pairs of rows (an odd height writes one
//   row more); the 16-wide kernel serves width 12 and the 32-wide one width
//   20, writing their own width; the 4-wide one reads 8 bytes of the second
//   source, the 12- and 20-wide ones 4 more of the first;
// - the 64-byte-line kernels write exactly `height` rows when they take their
//   own path, reading the aligned 8- or 16-byte words around each row;
// - the copies write exactly `height` rows of their width.
// No kernel needs aligned rows or leaves MMX state in use: the MMX-named
// forms work on XMM registers.

#include <stdint.h>

namespace wels {

// (destination, its stride, first source, common source stride, second
// source, height) -> (first + second + 1) >> 1 for every sample
typedef void (*PPlanesAverageFunc)(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                   const uint8_t* second, int32_t height);
// (destination, its stride, source, its stride, height)
typedef void (*PPlanesCopyFunc)(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride,
                                int32_t height);

constexpr int kPlanesAverageWidths = 6;  // widths 4, 8, 12, 16, 20 at index 1..5
constexpr int kPlanesCopyWidths = 6;     // the same

extern const PPlanesAverageFunc g_kpfPlanesAverageMmxext[kPlanesAverageWidths];
extern const PPlanesAverageFunc g_kpfPlanesAverageSse2[kPlanesAverageWidths];
extern const PPlanesAverageFunc g_kpfPlanesAverageLine64[kPlanesAverageWidths];
extern const PPlanesAverageFunc g_kpfPlanesAverageAvx2[kPlanesAverageWidths];
extern const PPlanesCopyFunc g_kpfPlanesCopyMmx[kPlanesCopyWidths];
extern const PPlanesCopyFunc g_kpfPlanesCopySse2[kPlanesCopyWidths];

void WelsPlanesAverageW4_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                const uint8_t* second, int32_t height);
void WelsPlanesAverageW8_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                const uint8_t* second, int32_t height);
void WelsPlanesAverageW12_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                 const uint8_t* second, int32_t height);
void WelsPlanesAverageW16_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                 const uint8_t* second, int32_t height);
void WelsPlanesAverageW20_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                 const uint8_t* second, int32_t height);
void WelsPlanesAverageW16_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                               const uint8_t* second, int32_t height);
void WelsPlanesAverageW20_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                               const uint8_t* second, int32_t height);
void WelsPlanesAverageW32_avx2(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                               const uint8_t* second, int32_t height);
void WelsPlanesAverageW8Line64_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                      const uint8_t* second, int32_t height);
void WelsPlanesAverageW20Line64_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                     const uint8_t* second, int32_t height);
void WelsPlanesAverageW16Line64_ssse3(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                      const uint8_t* second, int32_t height);
void WelsPlanesCopyW4_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride, int32_t height);
void WelsPlanesCopyW8_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride, int32_t height);
void WelsPlanesCopyW12_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride, int32_t height);
void WelsPlanesCopyW16_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride, int32_t height);
void WelsPlanesCopyW20_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride, int32_t height);
void WelsPlanesCopyW16_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride, int32_t height);

}  // namespace wels

#endif  // CODEC_COMMON_PLANES_WIDTH_H_
