#include <tmmintrin.h>

#include "codec/common/mc.h"
#include "codec/common/sse2_helpers.h"

namespace wels {

namespace {

// Width 4 two rows a step, their pairs in the two halves of a register.
void FourColumnRows(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, __m128i top,
                    __m128i bottom, int32_t height) {
  const __m128i scale = _mm_set1_epi16(512);
  auto pairs = [](const uint8_t* p) { return _mm_unpacklo_epi8(Load4Bytes(p), Load4Bytes(p + 1)); };
  const intptr_t src_step = 2 * static_cast<intptr_t>(src_stride);
  const intptr_t dst_step = 2 * static_cast<intptr_t>(dst_stride);
  __m128i first = pairs(src);
  for (int32_t y = 0; y < height; y += 2) {
    const __m128i second = pairs(src + src_stride);
    const __m128i third = pairs(src + src_step);
    const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi64(first, second), top),
                                      _mm_maddubs_epi16(_mm_unpacklo_epi64(second, third), bottom));
    const __m128i scaled = _mm_mulhrs_epi16(sum, scale);
    const __m128i out = _mm_packus_epi16(scaled, scaled);
    Store4Bytes(dst, out);
    Store4Bytes(dst + dst_stride, _mm_srli_si128(out, 4));
    src += src_step;
    dst += dst_step;
    first = third;
  }
}

}  // namespace

// The SSE2 form with an interpolation that multiplies interleaved
// neighbours (S(x), S(x+1)) by byte weight pairs and rounds by a high
// multiply ((sum + 32) >> 6 is the rounded high half of sum * 512, the sum
// at most 64 * 255): 8 columns a step for
// widths that are multiples of 8 (16 included), width 4 two rows a step at
// even heights; the other blocks by the SSE2 form, the whole-sample phase
// by its copy.
void WelsMcChroma_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                        int32_t mvy, int32_t width, int32_t height) {
  const int32_t dx = mvx & 7;
  const int32_t dy = mvy & 7;
  if (dx == 0 && dy == 0) {
    WelsLumaCopy_sse2(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  const bool four_columns = width == 4 && height % 2 == 0;
  if (width % 8 != 0 && !four_columns) {
    WelsMcChroma_sse2(src, src_stride, dst, dst_stride, mvx, mvy, width, height);
    return;
  }
  const uint8_t* w = g_kuiMcChromaWeights[dy * 8 + dx];
  const __m128i top = _mm_set1_epi16(static_cast<int16_t>(w[0] | (w[1] << 8)));
  const __m128i bottom = _mm_set1_epi16(static_cast<int16_t>(w[2] | (w[3] << 8)));
  if (four_columns) {
    FourColumnRows(src, src_stride, dst, dst_stride, top, bottom, height);
    return;
  }
  const __m128i scale = _mm_set1_epi16(512);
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
      const __m128i out = _mm_packus_epi16(_mm_mulhrs_epi16(sum, scale), zero);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), out);
      d += dst_stride;
      upper = lower;
    }
  }
}

}  // namespace wels
