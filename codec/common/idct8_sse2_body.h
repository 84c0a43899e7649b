#ifndef CODEC_COMMON_IDCT8_SSE2_BODY_H_
#define CODEC_COMMON_IDCT8_SSE2_BODY_H_

// The 8x8 inverse transform and reconstruction in 16-bit lanes, included by
// the SSE2 and the AVX file so that each compiles it with its own encoding.
// Internal linkage: every including file gets its own copy.

#include <assert.h>

#include "codec/common/simd_lanes.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

// Reconstructs an 8x8 block at pitch 32; the coefficients stay unchanged.
inline void IDct8RecLanes(uint8_t* rec, const int16_t* dct) {
  assert(reinterpret_cast<uintptr_t>(dct) % 16 == 0);
  // Register u holds dct[8u .. 8u+7]: horizontal frequency u of rows v = 0..7,
  // so the butterfly across registers is the horizontal pass.
  __m128i r[8];
  for (int u = 0; u < 8; ++u)
    r[u] = _mm_load_si128(reinterpret_cast<const __m128i*>(dct + 8 * u));
  InverseButterfly8<Lanes128>(r);  // register x: first-pass row results t[v][x], lanes v
  Transpose8x8<Lanes128>(r);  // register v: t[v][0..7]
  InverseButterfly8<Lanes128>(r);  // register y: g[y][0..7]
  // The rounding comes last and saturates: g + 32 past 32767 still reads 511
  // or more, which clips to 255 as the exact sum does; added to the DC up front
  // it would wrap such a block's brightest samples to black.
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi16(32);
  for (int y = 0; y < 8; ++y) {
    uint8_t* row = rec + 32 * y;
    const __m128i p = _mm_unpacklo_epi8(Load8Bytes(row), zero);
    const __m128i sum = _mm_adds_epi16(p, _mm_srai_epi16(_mm_adds_epi16(r[y], round), 6));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row), _mm_packus_epi16(sum, zero));
  }
}

// The four 8x8 blocks of a 16x16 area at pitch 32.
inline void IDctFourT8RecLanes(uint8_t* rec, const int16_t* dct) {
  for (int k = 0; k < 4; ++k)
    IDct8RecLanes(rec + (k >> 1) * 8 * 32 + (k & 1) * 8, dct + 64 * k);
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_IDCT8_SSE2_BODY_H_
