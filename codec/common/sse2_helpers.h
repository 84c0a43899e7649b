#ifndef CODEC_COMMON_SSE2_HELPERS_H_
#define CODEC_COMMON_SSE2_HELPERS_H_

// Loads, stores and shuffles shared by the SSE2 (and later) kernel forms;
// included only by files built with SSE2 enabled.

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

inline __m128i Load4Bytes(const uint8_t* p) {
  int32_t word;
  memcpy(&word, p, 4);
  return _mm_cvtsi32_si128(word);
}

inline void Store4Bytes(uint8_t* p, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  memcpy(p, &word, 4);
}

inline __m128i Load8Bytes(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// (v + 32) >> 6 per 16-bit lane, as ((v >> 5) + 1) >> 1 so that the sum
// cannot wrap: a residual up to 32767 is one the standard's transforms allow,
// and the portable kernels add in 32 bits.
inline __m128i RoundedShift6(__m128i v) {
  return _mm_srai_epi16(_mm_add_epi16(_mm_srai_epi16(v, 5), _mm_set1_epi16(1)), 1);
}

// Four rows of four 32-bit lanes transposed: register k then holds lane k
// of every row.
inline void Transpose4x4Epi32(__m128i r[4]) {
  const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpackhi_epi32(r[0], r[1]);
  const __m128i t2 = _mm_unpacklo_epi32(r[2], r[3]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
  r[0] = _mm_unpacklo_epi64(t0, t2);
  r[1] = _mm_unpackhi_epi64(t0, t2);
  r[2] = _mm_unpacklo_epi64(t1, t3);
  r[3] = _mm_unpackhi_epi64(t1, t3);
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_SSE2_HELPERS_H_
