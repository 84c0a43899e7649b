#ifndef CODEC_COMMON_MC_PLANES_BLOCKS_H_
#define CODEC_COMMON_MC_PLANES_BLOCKS_H_

// The row walk of the 16-column plane filter forms (SSE2, SSSE3), given
// their first passes `vertical(p)` and `horizontal(p)` (unrounded sums of the
// 8 columns at p): the vertical sums slide through three registers of 8
// columns, each computed once, and feed the exact centre.

#include <emmintrin.h>
#include <stdint.h>

#include "codec/common/luma_taps_sse2.h"
#include "codec/common/mc_planes.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

template <typename Vertical, typename Horizontal>
void LumaHalfPlanesBlocks16(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                            int32_t width, int32_t height, Vertical vertical, Horizontal horizontal) {
  auto store8 = [](uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); };
  const SPlaneFilterColumns c = PlaneFilterColumns(reinterpret_cast<uintptr_t>(src), width, 16);
  for (int32_t y = 0; y < height; ++y) {
    const intptr_t row = static_cast<intptr_t>(y) * stride + c.start;
    const uint8_t* s = src + row;
    __m128i prev = vertical(s - 8);
    __m128i cur = vertical(s);
    for (int32_t x = 0; x < c.others; x += 8) {
      const __m128i next = vertical(s + x + 8);
      store8(ver + row + x, HalfSamples8(cur));
      store8(cen + row + x, CentreOfSums8(prev, cur, next));
      store8(hor + row + x, HalfSamples8(horizontal(s + x)));
      prev = cur;
      cur = next;
    }
    for (int32_t x = c.others; x < c.vertical; x += 8)
      store8(ver + row + x, HalfSamples8(vertical(s + x)));
  }
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_MC_PLANES_BLOCKS_H_
