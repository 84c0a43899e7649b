#ifndef CODEC_COMMON_PLANES_WIDTH_H_
#define CODEC_COMMON_PLANES_WIDTH_H_

// Width kernels of the SIMD quarter-sample block assembly: the rounded
// average of two half-sample planes and the copy of one plane, one kernel per
// block width, reached through constant tables indexed by width / 4 (index 0
// unused; the copy tables have no width-12 entry). Each kernel may read and
// write somewhat more than the block; the callers' buffers allow for that.
//
// The kernels and their tables are not built yet: this header fixes the
// signatures and the tables' names the SIMD block assembly builds against.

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
constexpr int kPlanesCopyWidths = 5;     // widths 4, 8, 16 at index 1, 2, 4

extern const PPlanesAverageFunc g_kpfPlanesAverageMmxext[kPlanesAverageWidths];
extern const PPlanesAverageFunc g_kpfPlanesAverageSse2[kPlanesAverageWidths];
extern const PPlanesAverageFunc g_kpfPlanesAverageLine64[kPlanesAverageWidths];
extern const PPlanesAverageFunc g_kpfPlanesAverageAvx2[kPlanesAverageWidths];
extern const PPlanesCopyFunc g_kpfPlanesCopyMmx[kPlanesCopyWidths];
extern const PPlanesCopyFunc g_kpfPlanesCopySse2[kPlanesCopyWidths];

}  // namespace wels

#endif  // CODEC_COMMON_PLANES_WIDTH_H_
