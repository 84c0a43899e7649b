/*
 * Averages 32 bytes a row with AVX2 for blocks 20 wide, so each row writes 12 bytes past the
 * block, and an odd height costs one more row.
 */
#include <immintrin.h>

#include "codec/common/planes_width.h"

namespace wels {

// The width-20 entry of the AVX2 table: 32 bytes a row, rows in pairs.
void WelsPlanesAverageW32_avx2(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                               const uint8_t* second, int32_t height) {
  auto row = [](uint8_t* d, const uint8_t* a, const uint8_t* b) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_avg_epu8(va, vb));
  };
  // Height 5 runs at 5, 3 and 1, writing 6 rows.
  for (; height > 0; height -= 2) {
    row(dst, first, second);
    row(dst + dst_stride, first + src_stride, second + src_stride);
    dst += 2 * dst_stride;
    first += 2 * src_stride;
    second += 2 * src_stride;
  }
  // Clears the upper YMM halves, sparing later SSE code a transition penalty.
  _mm256_zeroupper();
}

}  // namespace wels
