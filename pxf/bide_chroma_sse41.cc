#include <smmintrin.h>

#include "pxf/bide_kernels.h"

namespace pxf {
namespace {

__m128i Load8(const uint8_t* p) {
  return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

// Rows 2 to height - 4, columns 2 to 8 * floor((width - 3) / 8) + 1. Where a
// block's last window would leave the row (width 8k + 3), that column keeps
// its value and no byte past the row is read.
void bide_chroma_sse4(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  int64_t stride = 0;
  uint8_t* plane = BidePrepare(src, src_stride, dst, dst_stride, width, height, &stride);
  if (height < 6 || width < 11) return;
  const int last = 8 * ((width - 3) / 8) + 1;
  const __m128i last_lane = _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, -1);
  for (int y = 2; y < height - 3; ++y) {
    uint8_t* row = plane + y * stride;
    for (int x = 2; x + 7 <= last; x += 8) {
      const bool at_edge = x + 9 > width - 1;
      __m128i sum = _mm_setzero_si128();
      __m128i centre = _mm_setzero_si128();
      for (int dy = -2; dy <= 2; ++dy) {
        const uint8_t* p = row + dy * stride + x;
        for (int dx = -2; dx <= 2; ++dx) {
          __m128i v = at_edge && dx == 2 ? _mm_srli_si128(Load8(p + 1), 2) : Load8(p + dx);
          if (dy == 0 && dx == 0) centre = v;
          sum = _mm_add_epi16(sum, _mm_mullo_epi16(v, _mm_set1_epi16(static_cast<int16_t>(kBideChromaTaps[dy + 2][dx + 2]))));
        }
      }
      __m128i out = _mm_srli_epi16(sum, 6);
      if (at_edge) out = _mm_blendv_epi8(out, centre, last_lane);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(out, out));
    }
  }
}

}  // namespace pxf
