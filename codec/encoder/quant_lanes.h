#ifndef CODEC_ENCODER_QUANT_LANES_H_
#define CODEC_ENCODER_QUANT_LANES_H_

// The quantiser on eight 16-bit lanes: |x| in 16 bits, plus the offset
// with unsigned saturation, the high half of the unsigned product with the
// multiplier, the sign of x put back. Within the quantisation bounds this is
// ((|x| + f) * m) >> 16. Included only by files built with SSE2 or later.

#include <emmintrin.h>
#include <stdint.h>

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

inline __m128i QuantLanes(__m128i x, __m128i ff, __m128i mf) {
  const __m128i sign = _mm_srai_epi16(x, 15);
  const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(x, sign), sign);
  const __m128i q = _mm_mulhi_epu16(_mm_adds_epu16(magnitude, ff), mf);
  return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
}

// Bit k set when 16-bit level k of the sixteen at `levels` is non-zero.
inline uint32_t NonZeroMask16(const int16_t* levels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i packed = _mm_packs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + 8)));
  return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(packed, zero))) & 0xffff;
}

// Index of the highest set bit of a non-zero mask.
inline int32_t HighestBit(uint64_t mask) { return 63 - __builtin_clzll(mask); }

}  // namespace
}  // namespace wels

#endif  // CODEC_ENCODER_QUANT_LANES_H_
