// The 16x16 byte transpose in four interleaving rounds: each round pairs
// register i with register i + 8, which rotates the 8-bit (row, column)
// index of every byte by one bit; four rounds swap row and column.
#include <emmintrin.h>

#include "codec/encoder/byte_transpose.h"

namespace wels {

void WelsTransposeBlock16x16_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  __m128i a[16], b[16];
  for (int32_t y = 0; y < 16; ++y) a[y] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + y * src_stride));
  for (int32_t round = 0; round < 2; ++round) {
    for (int32_t i = 0; i < 8; ++i) {
      b[2 * i] = _mm_unpacklo_epi8(a[i], a[i + 8]);
      b[2 * i + 1] = _mm_unpackhi_epi8(a[i], a[i + 8]);
    }
    for (int32_t i = 0; i < 8; ++i) {
      a[2 * i] = _mm_unpacklo_epi8(b[i], b[i + 8]);
      a[2 * i + 1] = _mm_unpackhi_epi8(b[i], b[i + 8]);
    }
  }
  for (int32_t x = 0; x < 16; ++x) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * dst_stride), a[x]);
}

void WelsTransposeStrip16_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t n) {
  for (int32_t i = 0; i < n; ++i) WelsTransposeBlock16x16_sse2(dst + 16 * i, dst_stride, src + 16 * i * src_stride, src_stride);
}

}  // namespace wels
