#ifndef CODEC_ENCODER_TEXTURE_BODY_H_
#define CODEC_ENCODER_TEXTURE_BODY_H_

// The texture measure on 128-bit registers, included by the SSE2 and SSSE3
// files, each with its own fold of four column sums into a 4x4 block sum.
// Internal linkage: every including file gets its own copy.

#include <assert.h>
#include <emmintrin.h>
#include <stdint.h>

namespace wels {
namespace {

// Fold(low, high) takes the 16-bit column sums of columns 0..7 and 8..15 of
// four rows and returns the four block sums in 32-bit lanes.
template <__m128i (*Fold)(__m128i, __m128i)>
uint32_t TextureVariance(const uint8_t* block, int32_t stride) {
  assert(reinterpret_cast<uintptr_t>(block) % 16 == 0 && stride % 16 == 0);
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero, squares = zero;
  for (int group = 0; group < 4; ++group) {
    __m128i low = zero, high = zero;
    for (int r = 0; r < 4; ++r) {
      const __m128i row =
          _mm_load_si128(reinterpret_cast<const __m128i*>(block + static_cast<intptr_t>(stride) * (4 * group + r)));
      low = _mm_add_epi16(low, _mm_unpacklo_epi8(row, zero));
      high = _mm_add_epi16(high, _mm_unpackhi_epi8(row, zero));
    }
    const __m128i means = _mm_srli_epi32(Fold(low, high), 4);
    sum = _mm_add_epi32(sum, means);
    squares = _mm_add_epi32(squares, _mm_madd_epi16(means, means));  // high halves are 0
  }
  auto total = [](__m128i v) {
    const __m128i pairs = _mm_add_epi32(v, _mm_srli_si128(v, 8));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_srli_si128(pairs, 4))));
  };
  const uint64_t s = total(sum);
  return total(squares) - static_cast<uint32_t>((s * s) >> 4);
}

}  // namespace
}  // namespace wels

#endif  // CODEC_ENCODER_TEXTURE_BODY_H_
