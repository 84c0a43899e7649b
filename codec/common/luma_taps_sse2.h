#ifndef CODEC_COMMON_LUMA_TAPS_SSE2_H_
#define CODEC_COMMON_LUMA_TAPS_SSE2_H_

// The luma 6-tap filter on 8 columns in SSE2 lanes, shared by the SIMD
// interpolation kernels; included only by files built with SSE2 enabled.
// First-pass sums lie within -2550 .. 10710 and are exact in 16 bits; the
// centre's second pass runs in 32 bits, so every result is the standard's.

#include <emmintrin.h>
#include <stdint.h>

#include "codec/common/sse2_helpers.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

// kColumns (4 or 8) bytes widened to words; a 4-column load reads 4 bytes.
template <int kColumns = 8>
inline __m128i WidenBytes8(const uint8_t* p) {
  return _mm_unpacklo_epi8(kColumns == 8 ? Load8Bytes(p) : Load4Bytes(p), _mm_setzero_si128());
}

// (p0 + p5) - 5 (p1 + p4) + 20 (p2 + p3) of six 8-word vectors.
inline __m128i SixTap16(__m128i p0, __m128i p1, __m128i p2, __m128i p3, __m128i p4, __m128i p5) {
  const __m128i outer = _mm_add_epi16(p0, p5);
  const __m128i second = _mm_add_epi16(p1, p4);
  const __m128i inner = _mm_add_epi16(p2, p3);
  return _mm_add_epi16(_mm_sub_epi16(outer, _mm_mullo_epi16(second, _mm_set1_epi16(5))),
                       _mm_mullo_epi16(inner, _mm_set1_epi16(20)));
}

// Unrounded vertical sums of columns 0 .. kColumns - 1 at `p`'s row.
template <int kColumns = 8>
inline __m128i VerticalSums8(const uint8_t* p, intptr_t stride) {
  return SixTap16(WidenBytes8<kColumns>(p - 2 * stride), WidenBytes8<kColumns>(p - stride),
                  WidenBytes8<kColumns>(p), WidenBytes8<kColumns>(p + stride), WidenBytes8<kColumns>(p + 2 * stride),
                  WidenBytes8<kColumns>(p + 3 * stride));
}

// Unrounded horizontal sums of columns 0 .. kColumns - 1 at `p`.
template <int kColumns = 8>
inline __m128i HorizontalSums8(const uint8_t* p) {
  return SixTap16(WidenBytes8<kColumns>(p - 2), WidenBytes8<kColumns>(p - 1), WidenBytes8<kColumns>(p),
                  WidenBytes8<kColumns>(p + 1), WidenBytes8<kColumns>(p + 2), WidenBytes8<kColumns>(p + 3));
}

// clip((sum + 16) >> 5) in the low 8 bytes.
inline __m128i HalfSamples8(__m128i sums) {
  const __m128i v = _mm_srai_epi16(_mm_add_epi16(sums, _mm_set1_epi16(16)), 5);
  return _mm_packus_epi16(v, v);
}

// The centre from six first-pass sums t(x-2) .. t(x+3) of 8 columns:
// clip((a - 5 b + 20 c + 512) >> 10) with a, b, c the pair sums (16 bits
// hold them) and the rest in 32-bit multiply-adds.
inline __m128i CentreSamples8(__m128i t0, __m128i t1, __m128i t2, __m128i t3, __m128i t4, __m128i t5) {
  const __m128i a = _mm_add_epi16(t0, t5);
  const __m128i b = _mm_add_epi16(t1, t4);
  const __m128i c = _mm_add_epi16(t2, t3);
  const __m128i ab_weights = _mm_set1_epi32(static_cast<int32_t>(0xfffb0001u));  // (1, -5)
  const __m128i c_weights = _mm_set1_epi16(10);                                   // (10, 10): 20 c
  const __m128i round = _mm_set1_epi32(512);
  const __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), ab_weights),
                                    _mm_madd_epi16(_mm_unpacklo_epi16(c, c), c_weights));
  const __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), ab_weights),
                                     _mm_madd_epi16(_mm_unpackhi_epi16(c, c), c_weights));
  const __m128i v = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, round), 10),
                                    _mm_srai_epi32(_mm_add_epi32(high, round), 10));
  return _mm_packus_epi16(v, v);
}

// The sums k columns right (k from -2 to 3) of the 8 columns of `cur`,
// whose neighbours on the left and right are `prev` and `next`.
template <int kShift>
inline __m128i ShiftedSums(__m128i prev, __m128i cur, __m128i next) {
  if (kShift == 0)
    return cur;
  if (kShift < 0)
    return _mm_or_si128(_mm_srli_si128(prev, (16 + 2 * kShift) & 15), _mm_slli_si128(cur, (-2 * kShift) & 15));
  return _mm_or_si128(_mm_srli_si128(cur, (2 * kShift) & 15), _mm_slli_si128(next, (16 - 2 * kShift) & 15));
}

// The centre samples of `cur`'s 8 columns from the sums of its neighbours.
inline __m128i CentreOfSums8(__m128i prev, __m128i cur, __m128i next) {
  return CentreSamples8(ShiftedSums<-2>(prev, cur, next), ShiftedSums<-1>(prev, cur, next), cur,
                        ShiftedSums<1>(prev, cur, next), ShiftedSums<2>(prev, cur, next),
                        ShiftedSums<3>(prev, cur, next));
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_LUMA_TAPS_SSE2_H_
