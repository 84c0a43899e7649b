#ifndef CODEC_COMMON_LUMA_TAPS_SSSE3_H_
#define CODEC_COMMON_LUMA_TAPS_SSSE3_H_

// The luma 6-tap first passes as byte multiply-adds of tap pairs with the
// weights (1, -5), (20, 20), (-5, 1); every pair sum fits 16 bits, so the
// sums equal the widened ones. Included only by files built with SSSE3.

#include <tmmintrin.h>
#include <stdint.h>

#include "codec/common/sse2_helpers.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

inline __m128i LumaTapPairs(__m128i p0p1, __m128i p2p3, __m128i p4p5) {
  const __m128i outer = _mm_maddubs_epi16(p0p1, _mm_set1_epi16(static_cast<int16_t>(0xfb01)));  // (1, -5)
  const __m128i inner = _mm_maddubs_epi16(p2p3, _mm_set1_epi16(0x1414));                         // (20, 20)
  const __m128i last = _mm_maddubs_epi16(p4p5, _mm_set1_epi16(0x01fb));                          // (-5, 1)
  return _mm_add_epi16(_mm_add_epi16(outer, inner), last);
}

// kColumns (4 or 8) bytes at a and b, interleaved.
template <int kColumns>
inline __m128i BytePairs(const uint8_t* a, const uint8_t* b) {
  return kColumns == 8 ? _mm_unpacklo_epi8(Load8Bytes(a), Load8Bytes(b))
                       : _mm_unpacklo_epi8(Load4Bytes(a), Load4Bytes(b));
}

// Unrounded vertical and horizontal sums of the kColumns columns at p,
// reading the filter's reach only.
template <int kColumns = 8>
inline __m128i VerticalPairSums(const uint8_t* p, intptr_t stride) {
  return LumaTapPairs(BytePairs<kColumns>(p - 2 * stride, p - stride), BytePairs<kColumns>(p, p + stride),
                      BytePairs<kColumns>(p + 2 * stride, p + 3 * stride));
}

// Eight columns from two loads, p - 2 .. p + 5 and p + 3 .. p + 10 (the
// reach), their tap pairs gathered by shuffles: byte p + k at k + 2 up to
// k = 5, at k + 5 from k = 6.
template <int kColumns = 8>
inline __m128i HorizontalPairSums(const uint8_t* p) {
  if (kColumns == 4)
    return LumaTapPairs(BytePairs<4>(p - 2, p - 1), BytePairs<4>(p, p + 1), BytePairs<4>(p + 2, p + 3));
  const __m128i row = _mm_unpacklo_epi64(Load8Bytes(p - 2), Load8Bytes(p + 3));
  const __m128i first = _mm_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 11);
  const __m128i inner = _mm_setr_epi8(2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 11, 11, 12, 12, 13);
  const __m128i last = _mm_setr_epi8(4, 5, 5, 6, 6, 7, 7, 11, 11, 12, 12, 13, 13, 14, 14, 15);
  return LumaTapPairs(_mm_shuffle_epi8(row, first), _mm_shuffle_epi8(row, inner), _mm_shuffle_epi8(row, last));
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_LUMA_TAPS_SSSE3_H_
