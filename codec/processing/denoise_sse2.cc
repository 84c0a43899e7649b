#include <emmintrin.h>

#include "codec/processing/denoise.h"

namespace wels {
namespace {

__m128i LoadWords(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

}  // namespace

// 16-bit lanes: the weights come from 32 - d saturated at 0, and the largest
// sum, S + c * (256 - W), is at most 65280, so it is taken unsigned.
void WelsVpDenoiseLuma8_sse2(uint8_t* sample, int32_t stride) {
  const __m128i c = LoadWords(sample);
  const __m128i limit = _mm_set1_epi16(32);
  __m128i sum = _mm_setzero_si128();
  __m128i weights = _mm_setzero_si128();
  for (int32_t j = -1; j <= 1; ++j) {
    for (int32_t i = -1; i <= 1; ++i) {
      if (i == 0 && j == 0)
        continue;
      const __m128i n = LoadWords(sample + j * stride + i);
      const __m128i d = _mm_or_si128(_mm_subs_epu16(n, c), _mm_subs_epu16(c, n));
      const __m128i t = _mm_subs_epu16(limit, d);
      const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(t, t), 5);
      sum = _mm_add_epi16(sum, _mm_mullo_epi16(n, w));
      weights = _mm_add_epi16(weights, w);
    }
  }
  const __m128i rest = _mm_mullo_epi16(c, _mm_sub_epi16(_mm_set1_epi16(256), weights));
  const __m128i out = _mm_srli_epi16(_mm_add_epi16(sum, rest), 8);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(sample), _mm_packus_epi16(out, out));
}

// Five 8-byte loads per row read columns -2 .. 9 only; the sums stay below
// 64 * 255 = 16320.
void WelsVpDenoiseChroma8_sse2(uint8_t* sample, int32_t stride) {
  static const int16_t kWeights[5][5] = {
      {1, 1, 2, 1, 1}, {1, 2, 4, 2, 1}, {2, 4, 20, 4, 2}, {1, 2, 4, 2, 1}, {1, 1, 2, 1, 1},
  };
  __m128i sum = _mm_setzero_si128();
  for (int32_t j = -2; j <= 2; ++j) {
    const uint8_t* row = sample + j * stride;
    for (int32_t i = -2; i <= 2; ++i)
      sum = _mm_add_epi16(sum, _mm_mullo_epi16(LoadWords(row + i), _mm_set1_epi16(kWeights[j + 2][i + 2])));
  }
  const __m128i out = _mm_srli_epi16(sum, 6);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(sample), _mm_packus_epi16(out, out));
}

}  // namespace wels
