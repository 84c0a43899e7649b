#ifndef PXF_BIDE_KERNELS_H_
#define PXF_BIDE_KERNELS_H_

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "pxf/pxf_picture.h"

// Bide's luma and chroma kernels. Each first copies the source plane into the
// destination when they differ, then filters the destination in place.

namespace pxf {

typedef void (*BideKernel)(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);

// Edge-preserving 3 x 3 luma filter; blocks of 8 (portable) or 16 (AVX2).
void bide_luma_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);
void bide_luma_avx2(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);
// Fixed 5 x 5 low-pass chroma filter; blocks of 8.
void bide_chroma_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);
void bide_chroma_sse4(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);

// Internal linkage: the portable and vector files each keep their own copy
// (a shared inline copy could be one compiled for a later instruction set).
namespace {

// The plane the kernel filters and its stride: the destination after copying
// the source into it, or the source itself when both are the same plane.
inline uint8_t* BidePrepare(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                            int64_t* stride) {
  if (src == dst) {
    *stride = src_stride;
    return dst;
  }
  if (height > 0 && pxf_check_planes(src, src_stride, dst, dst_stride, width, height) == kPxfOk)
    pxf_copy_plane(src, src_stride, dst, dst_stride, width, height);
  *stride = dst_stride;
  return dst;
}

// A neighbour more than 32 levels from the centre takes no part.
inline int BideLumaWeight(int v, int c) {
  const int t = std::max(32 - abs(v - c), 0);
  return (t * t) >> 5;
}

// The 5 x 5 chroma weights, row by row; they total 64.
constexpr int kBideChromaTaps[5][5] = {
    {1, 1, 2, 1, 1}, {1, 2, 4, 2, 1}, {2, 4, 20, 4, 2}, {1, 2, 4, 2, 1}, {1, 1, 2, 1, 1}};

inline uint8_t BideChromaPixel(const uint8_t* p, int64_t stride) {
  int sum = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) sum += kBideChromaTaps[dy + 2][dx + 2] * p[dy * stride + dx];
  return static_cast<uint8_t>(sum >> 6);
}

}  // namespace
}  // namespace pxf

#endif  // PXF_BIDE_KERNELS_H_
