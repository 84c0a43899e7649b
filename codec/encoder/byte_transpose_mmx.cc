// The 8x8 byte transpose of the MMX entry, written on the low halves of XMM
// registers (every x86-64 processor has SSE2), so no MMX state is left in
// use: three interleaving rounds of register i with register i + 4 swap the
// 6-bit (row, column) index of every byte.
#include <emmintrin.h>

#include "codec/encoder/byte_transpose.h"

namespace wels {

void WelsTransposeBlock8x8_mmx(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  __m128i a[8], b[8];
  for (int32_t y = 0; y < 8; ++y) a[y] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + y * src_stride));
  for (int32_t round = 0; round < 3; ++round) {
    for (int32_t i = 0; i < 4; ++i) {
      const __m128i t = _mm_unpacklo_epi8(a[i], a[i + 4]);
      b[2 * i] = t;
      b[2 * i + 1] = _mm_srli_si128(t, 8);
    }
    for (int32_t i = 0; i < 8; ++i) a[i] = b[i];
  }
  for (int32_t x = 0; x < 8; ++x) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * dst_stride), a[x]);
}

void WelsTransposeStrip8_mmx(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t n) {
  for (int32_t i = 0; i < n; ++i) WelsTransposeBlock8x8_mmx(dst + 8 * i, dst_stride, src + 8 * i * src_stride, src_stride);
}

}  // namespace wels
