#include <immintrin.h>

#include <type_traits>

#include "codec/common/mc.h"

namespace wels {
namespace {

// The SSSE3 form's interpolation two rows at a time, one in each 128-bit
// lane: a source row's pairs are the bottom of the output row above and the
// top of its own. Out of line, so that the whole-sample phase's copy is
// reached without this body's frame.
__attribute__((noinline)) void FilterRowPairs(const uint8_t* src, int32_t src_stride, uint8_t* dst,
                                              int32_t dst_stride, const uint8_t* w, int32_t width, int32_t height) {
  const __m256i top = _mm256_set1_epi16(static_cast<int16_t>(w[0] | (w[1] << 8)));
  const __m256i bottom = _mm256_set1_epi16(static_cast<int16_t>(w[2] | (w[3] << 8)));
  const __m256i round = _mm256_set1_epi16(32);
  // (S(x), S(x+1)) of 8 columns.
  auto pairs = [](const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 1)));
  };
  const intptr_t src_step = 2 * static_cast<intptr_t>(src_stride);
  const intptr_t dst_step = 2 * static_cast<intptr_t>(dst_stride);
  // 8 columns of rows rows (a pair a step) from s to d.
  const auto columns = [&](const uint8_t* s, uint8_t* d, auto rows) {
    __m128i first = pairs(s);
    for (int32_t y = 0; y < rows; y += 2) {
      const __m128i second = pairs(s + src_stride);
      const __m128i third = pairs(s + src_step);
      const __m256i upper = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
      const __m256i lower = _mm256_inserti128_si256(_mm256_castsi128_si256(second), third, 1);
      const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(upper, top), _mm256_maddubs_epi16(lower, bottom));
      const __m256i scaled = _mm256_srli_epi16(_mm256_add_epi16(sum, round), 6);
      const __m256i out = _mm256_packus_epi16(scaled, scaled);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(out));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + dst_stride), _mm256_extracti128_si256(out, 1));
      s += src_step;
      d += dst_step;
      first = third;
    }
  };
  // The most common block, a 16x16 partition's 8x8, with its steps known
  // (no loop); the others in 8-column groups.
  if (width == 8 && height == 8) {
    columns(src, dst, std::integral_constant<int32_t, 8>());
  } else {
    for (int32_t x = 0; x < width; x += 8) columns(src + x, dst + x, height);
  }
}

}  // namespace

// Widths that are multiples of 8 and even heights by FilterRowPairs, the
// others by the SSSE3 form, the whole-sample phase by its copy.
void WelsMcChroma_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                       int32_t mvy, int32_t width, int32_t height) {
  const int32_t dx = mvx & 7;
  const int32_t dy = mvy & 7;
  if (dx == 0 && dy == 0) {
    WelsLumaCopy_sse2(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  if (width % 8 != 0 || height % 2 != 0) {
    WelsMcChroma_ssse3(src, src_stride, dst, dst_stride, mvx, mvy, width, height);
    return;
  }
  FilterRowPairs(src, src_stride, dst, dst_stride, g_kuiMcChromaWeights[dy * 8 + dx], width, height);
}

}  // namespace wels
