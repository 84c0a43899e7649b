#include <assert.h>
#include <nmmintrin.h>

#include "codec/encoder/quant_lanes.h"
#include "codec/encoder/quantisation.h"

namespace wels {
namespace {

// The sixteen levels at `levels` packed to bytes with signed saturation:
// a byte is zero exactly when its level is.
__m128i PackedLevels(const int16_t* levels) {
  return _mm_packs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + 8)));
}

// Index of the highest non-zero byte, 16 when there is none: a string
// compare of the bytes against the one-byte set {0}, negated.
int32_t HighestNonZeroByte(__m128i bytes) {
  return _mm_cmpestri(_mm_setzero_si128(), 1, bytes, 16,
                      _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_NEGATIVE_POLARITY | _SIDD_MOST_SIGNIFICANT);
}

}  // namespace

// Counts the non-zero bytes by summing their 0/1 flags; no POPCNT, which
// processors with SSE4.2 need not have.
int32_t WelsGetNoneZeroCount_sse42(const int16_t* levels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i flags = _mm_add_epi8(_mm_cmpeq_epi8(PackedLevels(levels), zero), _mm_set1_epi8(1));
  const __m128i sums = _mm_sad_epu8(flags, zero);
  return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}

int32_t WelsGetLastNonZero16_sse42(const int16_t* levels) {
  const int32_t last = HighestNonZeroByte(PackedLevels(levels));
  assert(last < 16);
  return last;
}

int32_t WelsGetLastNonZero64_sse42(const int16_t* levels) {
  for (int block = 48; block >= 0; block -= 16) {
    const int32_t last = HighestNonZeroByte(PackedLevels(levels + block));
    if (last < 16)
      return block + last;
  }
  assert(false);
  return -1;
}

}  // namespace wels
