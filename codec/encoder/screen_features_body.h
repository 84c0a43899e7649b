#ifndef CODEC_ENCODER_SCREEN_FEATURES_BODY_H_
#define CODEC_ENCODER_SCREEN_FEATURES_BODY_H_

// The walk of the SSE2 and SSE4.1 frame features: eight positions a step
// while the step stays inside the picture, the rest one at a time.
// Internal linkage: every including file gets its own copy.

#include <emmintrin.h>
#include <stdint.h>

#include "codec/encoder/screen_block_features.h"

namespace wels {
namespace {

// `eight(p, stride)` gives the features of the eight positions from p; it
// reads at most the columns up to p + size + 7, inside the picture while
// x + 8 <= width.
template <typename Eight>
void WalkFrameFeatures(const uint8_t* ref, int32_t width, int32_t height, int32_t stride, int32_t size,
                       uint16_t* feature_of_block, uint32_t* times_of_feature_value, Eight eight) {
  const PSingleBlockFeatureFunc single = size == 8 ? SumOf8x8SingleBlock_c : SumOf16x16SingleBlock_c;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = ref + y * stride;
    uint16_t* out = feature_of_block + y * width;
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), eight(row + x, stride));
      for (int32_t i = 0; i < 8; ++i) ++times_of_feature_value[out[x + i]];
    }
    for (; x < width; ++x) {
      out[x] = static_cast<uint16_t>(single(row + x, stride));
      ++times_of_feature_value[out[x]];
    }
  }
}

}  // namespace
}  // namespace wels

#endif  // CODEC_ENCODER_SCREEN_FEATURES_BODY_H_
