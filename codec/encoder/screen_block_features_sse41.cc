// The frame's block features of CPU_FEATURE_SSE41: the eight 8-wide window
// sums of a row from two multiple-SAD steps against zero.
#include <smmintrin.h>

#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_features_body.h"

namespace wels {
namespace {

// The 8-wide window sums of positions 0 .. 7 of the 15 bytes at `p`.
__m128i RowWindows8(const uint8_t* p) {
  const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i zero = _mm_setzero_si128();
  return _mm_add_epi16(_mm_mpsadbw_epu8(row, zero, 0), _mm_mpsadbw_epu8(row, zero, 4));
}

}  // namespace

void SumOf8x8BlockOfFrame_sse41(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                                uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  WalkFrameFeatures(ref, width, height, stride, 8, feature_of_block, times_of_feature_value,
                    [](const uint8_t* p, int32_t s) {
                      __m128i sums = _mm_setzero_si128();
                      for (int32_t r = 0; r < 8; ++r) sums = _mm_add_epi16(sums, RowWindows8(p + r * s));
                      return sums;
                    });
}

void SumOf16x16BlockOfFrame_sse41(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                                  uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  WalkFrameFeatures(ref, width, height, stride, 16, feature_of_block, times_of_feature_value,
                    [](const uint8_t* p, int32_t s) {
                      __m128i sums = _mm_setzero_si128();
                      for (int32_t r = 0; r < 16; ++r) {
                        sums = _mm_add_epi16(sums, _mm_add_epi16(RowWindows8(p + r * s), RowWindows8(p + r * s + 8)));
                      }
                      return sums;
                    });
}

}  // namespace wels
