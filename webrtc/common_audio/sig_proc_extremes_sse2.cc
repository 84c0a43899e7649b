/*
 * Searches 16-bit arrays for extremes with eight running lanes, folds the lanes into one value and
 * merges it with the portable result for the tail. The tail holds at most seven samples and may be
 * empty, in which case the portable function returns its start value and the lanes decide. Below
 * eight samples the lanes keep their own start value and the tail decides.
 */
#include <emmintrin.h>

#include "webrtc/common_audio/sig_proc_extremes.h"

namespace webrtc {

namespace {

int16_t HorizontalMax(__m128i v) {
  // Each fold compares the register with a copy whose halves, then 32-bit neighbours, then 16-bit
  // neighbours are swapped, so 8 candidates become 4, 2 and 1. Lane 0 then holds the maximum.
  v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
  // The cast drops lane 1, which sits in the upper half of the extracted 32 bits.
  return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}

int16_t HorizontalMin(__m128i v) {
  v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}

__m128i Load(const int16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

int16_t SigProcMaxAbsValue16Sse2(const int16_t* vector, size_t length) {
  // |v| saturated to 32767: max(v, -v) with the negation saturating, so
  // -32768 becomes 32767 as in the portable form.
  __m128i maximum = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const __m128i v = Load(vector + i);
    const __m128i negated = _mm_subs_epi16(_mm_setzero_si128(), v);
    maximum = _mm_max_epi16(maximum, _mm_max_epi16(v, negated));
  }
  int16_t result = HorizontalMax(maximum);
  // For 20 samples, i is 16 here and the last 4 go to the portable form.
  const int16_t tail = SigProcMaxAbsValue16C(vector + i, length - i);
  return tail > result ? tail : result;
}

int16_t SigProcMaxValue16Sse2(const int16_t* vector, size_t length) {
  __m128i maximum = _mm_set1_epi16(-32768);
  size_t i = 0;
  for (; i + 8 <= length; i += 8)
    maximum = _mm_max_epi16(maximum, Load(vector + i));
  const int16_t result = HorizontalMax(maximum);
  const int16_t tail = SigProcMaxValue16C(vector + i, length - i);
  return tail > result ? tail : result;
}

int16_t SigProcMinValue16Sse2(const int16_t* vector, size_t length) {
  __m128i minimum = _mm_set1_epi16(32767);
  size_t i = 0;
  for (; i + 8 <= length; i += 8)
    minimum = _mm_min_epi16(minimum, Load(vector + i));
  const int16_t result = HorizontalMin(minimum);
  const int16_t tail = SigProcMinValue16C(vector + i, length - i);
  return tail < result ? tail : result;
}

}  // namespace webrtc
