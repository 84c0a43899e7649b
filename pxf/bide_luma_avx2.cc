#include <immintrin.h>

#include "pxf/bide_kernels.h"

namespace pxf {
namespace {

// Sixteen luma results in 16-bit lanes; every sum stays within 16 bits.
__m128i LumaBlock(const __m128i neighbours[8], __m128i centre) {
  const __m256i c = _mm256_cvtepu8_epi16(centre);
  const __m256i limit = _mm256_set1_epi16(32);
  const __m256i zero = _mm256_setzero_si256();
  __m256i weights = zero;
  __m256i sum = zero;
  for (int i = 0; i < 8; ++i) {
    const __m256i v = _mm256_cvtepu8_epi16(neighbours[i]);
    const __m256i t = _mm256_max_epi16(_mm256_sub_epi16(limit, _mm256_abs_epi16(_mm256_sub_epi16(v, c))), zero);
    const __m256i w = _mm256_srli_epi16(_mm256_mullo_epi16(t, t), 5);
    weights = _mm256_add_epi16(weights, w);
    sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(w, v));
  }
  const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(256), weights);
  const __m256i out = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_mullo_epi16(rest, c)), 8);
  return _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
}

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

// Rows 1 to height - 3, columns 1 to 16 * floor((width - 1) / 16). Each block
// is stored only after the next one has been loaded, so left neighbours are
// unfiltered. Where the window of column width - 1 would leave the row, that
// column keeps its value and no byte past the row is read.
void bide_luma_avx2(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  int64_t stride = 0;
  uint8_t* plane = BidePrepare(src, src_stride, dst, dst_stride, width, height, &stride);
  if (height < 4 || width < 17) return;
  const int last = 16 * ((width - 1) / 16);
  const __m128i last_lane = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
  for (int y = 1; y < height - 2; ++y) {
    uint8_t* row = plane + y * stride;
    uint8_t* pending_at = nullptr;
    __m128i pending = _mm_setzero_si128();
    for (int x = 1; x + 15 <= last; x += 16) {
      const bool at_edge = x + 16 > width - 1;
      __m128i n[8];
      __m128i centre = Load(row + x);
      int k = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        const uint8_t* p = row + dy * stride + x;
        const __m128i middle = dy == 0 ? centre : Load(p);
        n[k++] = Load(p - 1);
        if (dy != 0) n[k++] = middle;
        n[k++] = at_edge ? _mm_srli_si128(middle, 1) : Load(p + 1);
      }
      __m128i out = LumaBlock(n, centre);
      if (at_edge) out = _mm_blendv_epi8(out, centre, last_lane);
      if (pending_at != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(pending_at), pending);
      pending = out;
      pending_at = row + x;
    }
    if (pending_at != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(pending_at), pending);
  }
}

}  // namespace pxf
