// The block features of CPU_FEATURE_SSE2: byte sums by SAD against zero,
// and the frame's features eight positions a step from 16-bit column sums.
#include <emmintrin.h>

#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_features_body.h"

namespace wels {
namespace {

int32_t SumOf8Wide(const uint8_t* ref, int32_t stride) {
  __m128i sum = _mm_setzero_si128();
  for (int32_t y = 0; y < 8; ++y, ref += stride) {
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref)), _mm_setzero_si128()));
  }
  return _mm_cvtsi128_si32(sum);
}

int32_t SumOf16Wide(const uint8_t* ref, int32_t stride) {
  __m128i sum = _mm_setzero_si128();
  for (int32_t y = 0; y < 16; ++y, ref += stride) {
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ref)), _mm_setzero_si128()));
  }
  return _mm_cvtsi128_si32(_mm_add_epi64(sum, _mm_srli_si128(sum, 8)));
}

// The 8-wide window sums of columns lo (x .. x + 7) and hi (x + 8 .. x + 15)
// for the positions x .. x + 7.
template <int K>
__m128i Window(__m128i lo, __m128i hi) {
  return _mm_or_si128(_mm_srli_si128(lo, 2 * K), _mm_slli_si128(hi, 16 - 2 * K));
}
__m128i WindowSums8(__m128i lo, __m128i hi) {
  __m128i s = _mm_add_epi16(lo, Window<1>(lo, hi));
  s = _mm_add_epi16(s, _mm_add_epi16(Window<2>(lo, hi), Window<3>(lo, hi)));
  s = _mm_add_epi16(s, _mm_add_epi16(Window<4>(lo, hi), Window<5>(lo, hi)));
  return _mm_add_epi16(s, _mm_add_epi16(Window<6>(lo, hi), Window<7>(lo, hi)));
}

// The 16-wide window sums for the positions x .. x + 7 from the column sums
// of x .. x + 23 (a, b, c; 16-bit, wrapping only past 65535, which 16
// columns of 16 rows never reach).
__m128i WindowSums16(__m128i a, __m128i b, __m128i c) { return _mm_add_epi16(WindowSums8(a, b), WindowSums8(b, c)); }

// The column sums of `rows` rows for 8 columns.
__m128i ColumnSums(const uint8_t* ref, int32_t stride, int32_t rows) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  for (int32_t y = 0; y < rows; ++y, ref += stride) {
    sum = _mm_add_epi16(sum, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref)), zero));
  }
  return sum;
}

}  // namespace

int32_t SumOf8x8SingleBlock_sse2(const uint8_t* ref, int32_t stride) { return SumOf8Wide(ref, stride); }
int32_t SumOf16x16SingleBlock_sse2(const uint8_t* ref, int32_t stride) { return SumOf16Wide(ref, stride); }

void SumOf8x8BlockOfFrame_sse2(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                               uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  WalkFrameFeatures(ref, width, height, stride, 8, feature_of_block, times_of_feature_value,
                    [](const uint8_t* p, int32_t s) { return WindowSums8(ColumnSums(p, s, 8), ColumnSums(p + 8, s, 8)); });
}

void SumOf16x16BlockOfFrame_sse2(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                                 uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  WalkFrameFeatures(ref, width, height, stride, 16, feature_of_block, times_of_feature_value,
                    [](const uint8_t* p, int32_t s) {
                      return WindowSums16(ColumnSums(p, s, 16), ColumnSums(p + 8, s, 16), ColumnSums(p + 16, s, 16));
                    });
}

}  // namespace wels
