#include <assert.h>
#include <nmmintrin.h>

#include "codec/encoder/coefficient_scan.h"

namespace wels {
namespace {

[[maybe_unused]] bool ZerosAbove(const int16_t* levels, int32_t last_index, int32_t window) {
  for (int32_t p = last_index + 1; p < window; ++p)
    if (levels[p] != 0)
      return false;
  return true;
}

}  // namespace

// Works on the mask of non-zero positions (levels packed to bytes, compared
// with zero); counts its bits by a sum of 0/1 bytes, not POPCNT, which
// processors with SSE4.2 need not have.
int32_t WelsCavlcParamCal_sse42(const int16_t* coef_level, uint8_t* run, int16_t* level, int32_t* total_coeff,
                                int32_t last_index) {
  const int32_t window = last_index <= 3 ? 4 : 16;
  assert(ZerosAbove(coef_level, last_index, window));
  const __m128i zero = _mm_setzero_si128();
  __m128i packed;
  if (window == 4) {
    packed = _mm_packs_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(coef_level)), zero);
  } else {
    packed = _mm_packs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef_level)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef_level + 8)));
  }
  const __m128i is_zero = _mm_cmpeq_epi8(packed, zero);
  uint32_t mask = ~static_cast<uint32_t>(_mm_movemask_epi8(is_zero)) & ((1u << window) - 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(run), zero);
  const __m128i sums = _mm_sad_epu8(_mm_add_epi8(is_zero, _mm_set1_epi8(1)), zero);
  const int32_t count = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  *total_coeff = count;
  if (count == 0)
    return 0;
  // Levels from the highest position down, one set bit of the mask each.
  const int32_t highest = 31 - __builtin_clz(mask);
  const int32_t lowest = __builtin_ctz(mask);
  int32_t n = 0, previous = -1;
  for (uint32_t rest = mask; rest != 0; ++n) {
    const int32_t p = 31 - __builtin_clz(rest);
    rest ^= 1u << p;
    if (n != 0)
      run[n - 1] = static_cast<uint8_t>(previous - p - 1);
    level[n] = coef_level[p];
    previous = p;
  }
  // The lowest level's run: the zeros below it in its group of four.
  run[n - 1] = static_cast<uint8_t>(lowest & 3);
  return highest + 1 - count;
}

}  // namespace wels
