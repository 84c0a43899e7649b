/*
 * Zeroes 16x16 and 8x8 blocks of 16-bit values with stores of eight values each; the stores are
 * unaligned, so neither the block nor its stride needs 16-byte alignment.
 */
#include <emmintrin.h>

#include "codec/decoder/mb_neighbours.h"

namespace wels {

void WelsBlockZero16x16_sse2(int16_t* block, int32_t stride) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t r = 0; r < 16; ++r) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + r * stride), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + r * stride + 8), zero);
  }
}

void WelsBlockZero8x8_sse2(int16_t* block, int32_t stride) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + r * stride), zero);
}

}  // namespace wels
