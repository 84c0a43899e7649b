#include <tmmintrin.h>

#include "codec/common/mc.h"

namespace wels {

// The SSE2 form with an 8-wide interpolation that multiplies interleaved
// neighbours (S(x), S(x+1)) by byte weight pairs; widths that are multiples
// of 8 (16 included) run it, the others the SSE2 form, the whole-sample
// phase its copy.
void WelsMcChroma_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                        int32_t mvy, int32_t width, int32_t height) {
  const int32_t dx = mvx & 7;
  const int32_t dy = mvy & 7;
  if (dx == 0 && dy == 0) {
    WelsLumaCopy_sse2(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  if (width % 8 != 0) {
    WelsMcChroma_sse2(src, src_stride, dst, dst_stride, mvx, mvy, width, height);
    return;
  }
  const uint8_t* w = g_kuiMcChromaWeights[dy * 8 + dx];
  const __m128i top = _mm_set1_epi16(static_cast<int16_t>(w[0] | (w[1] << 8)));
  const __m128i bottom = _mm_set1_epi16(static_cast<int16_t>(w[2] | (w[3] << 8)));
  const __m128i round = _mm_set1_epi16(32);
  const __m128i zero = _mm_setzero_si128();
  auto pairs = [](const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 1)));
  };
  // Down each 8-column group, a row's pairs serve as the bottom of the
  // output row above and the top of its own.
  for (int32_t x = 0; x < width; x += 8) {
    const uint8_t* s = src + x;
    uint8_t* d = dst + x;
    __m128i upper = pairs(s);
    for (int32_t y = 0; y < height; ++y) {
      s += src_stride;
      const __m128i lower = pairs(s);
      const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(upper, top), _mm_maddubs_epi16(lower, bottom));
      const __m128i out = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(sum, round), 6), zero);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), out);
      d += dst_stride;
      upper = lower;
    }
  }
}

}  // namespace wels
