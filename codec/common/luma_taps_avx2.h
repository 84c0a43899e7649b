#ifndef CODEC_COMMON_LUMA_TAPS_AVX2_H_
#define CODEC_COMMON_LUMA_TAPS_AVX2_H_

// The luma 6-tap filter on 16 columns in AVX2 lanes, shared by the AVX2
// interpolation kernels; included only by files built with AVX2 enabled.
// First passes are exact in 16 bits, the centre's second pass runs in 32.

#include <immintrin.h>
#include <stdint.h>

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

inline __m256i Widen16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline __m256i SixTap16x2(__m256i p0, __m256i p1, __m256i p2, __m256i p3, __m256i p4, __m256i p5) {
  const __m256i outer = _mm256_add_epi16(p0, p5);
  const __m256i second = _mm256_add_epi16(p1, p4);
  const __m256i inner = _mm256_add_epi16(p2, p3);
  return _mm256_add_epi16(_mm256_sub_epi16(outer, _mm256_mullo_epi16(second, _mm256_set1_epi16(5))),
                          _mm256_mullo_epi16(inner, _mm256_set1_epi16(20)));
}

// Unrounded vertical and horizontal sums of the 16 columns at p.
inline __m256i VerticalSums16(const uint8_t* p, intptr_t stride) {
  return SixTap16x2(Widen16(p - 2 * stride), Widen16(p - stride), Widen16(p), Widen16(p + stride),
                    Widen16(p + 2 * stride), Widen16(p + 3 * stride));
}

// Columns p - 2 .. p + 13 in the low lane and p + 3 .. p + 18 in the high one
// (the filter's reach exactly), each lane's tap pairs gathered by a shuffle
// and weighted by a byte multiply-add: (1, -5), (20, 20), (-5, 1). Every pair
// sum fits 16 bits, so the total is the six-tap sum.
inline __m256i HorizontalSums16(const uint8_t* p) {
  const __m256i row = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 2))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3)), 1);
  // Output i of the low lane starts at byte i, of the high lane at byte 3 + i.
  const __m256i outer = _mm256_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8,  //
                                         3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11);
  const __m256i inner = _mm256_add_epi8(outer, _mm256_set1_epi8(2));
  const __m256i last = _mm256_add_epi8(outer, _mm256_set1_epi8(4));
  const __m256i first_taps = _mm256_set1_epi16(static_cast<int16_t>(0xfb01));  // (1, -5)
  const __m256i inner_taps = _mm256_set1_epi16(0x1414);                        // (20, 20)
  const __m256i last_taps = _mm256_set1_epi16(0x01fb);                         // (-5, 1)
  return _mm256_add_epi16(
      _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(row, outer), first_taps),
                       _mm256_maddubs_epi16(_mm256_shuffle_epi8(row, inner), inner_taps)),
      _mm256_maddubs_epi16(_mm256_shuffle_epi8(row, last), last_taps));
}

// 16 bytes from 16 words, unsigned saturation, in column order.
inline void StoreBytes16(uint8_t* p, __m256i words) {
  const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}

// (sums + 16) >> 5 as a rounding high multiply by 1024: the 32-bit product
// loses nothing, and ((sums * 1024 >> 14) + 1) >> 1 is the same value for
// either sign (each shift rounds down).
inline void StoreHalfSamples16(uint8_t* p, __m256i sums) {
  StoreBytes16(p, _mm256_mulhrs_epi16(sums, _mm256_set1_epi16(1024)));
}

inline __m256i LoadSums16(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// clip((a - 5 b + 20 c + 512) >> 10) over 16 columns at t; the in-lane
// interleave and pack restore the column order.
inline void StoreCentreSamples16(uint8_t* p, const int16_t* t) {
  const __m256i a = _mm256_add_epi16(LoadSums16(t - 2), LoadSums16(t + 3));
  const __m256i b = _mm256_add_epi16(LoadSums16(t - 1), LoadSums16(t + 2));
  const __m256i c = _mm256_add_epi16(LoadSums16(t), LoadSums16(t + 1));
  const __m256i ab_weights = _mm256_set1_epi32(static_cast<int32_t>(0xfffb0001u));  // (1, -5)
  const __m256i c_weights = _mm256_set1_epi16(10);                                   // (10, 10)
  const __m256i round = _mm256_set1_epi32(512);
  const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), ab_weights),
                                       _mm256_madd_epi16(_mm256_unpacklo_epi16(c, c), c_weights));
  const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), ab_weights),
                                        _mm256_madd_epi16(_mm256_unpackhi_epi16(c, c), c_weights));
  StoreBytes16(p, _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(low, round), 10),
                                   _mm256_srai_epi32(_mm256_add_epi32(high, round), 10)));
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_LUMA_TAPS_AVX2_H_
