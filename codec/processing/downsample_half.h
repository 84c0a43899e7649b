#ifndef CODEC_PROCESSING_DOWNSAMPLE_HALF_H_
#define CODEC_PROCESSING_DOWNSAMPLE_HALF_H_

// The row walk of the SIMD 2:1 forms: `eight(top, bottom)` gives 8 outputs
// (as words) from 16 source columns of two rows; 8 or 16 outputs per step,
// the rest of each row by the portable loop, nothing past the output width.

#include <emmintrin.h>
#include <stdint.h>

#include "codec/processing/downsample_steps.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

template <int32_t kOutputs, typename Eight>
void DownsampleHalfRows(Eight eight, uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                        int32_t src_width, int32_t src_height) {
  const int32_t out_width = src_width >> 1;
  const int32_t out_height = src_height >> 1;
  const int32_t whole = out_width - out_width % kOutputs;
  for (int32_t i = 0; i < out_height; ++i) {
    const uint8_t* top = src + static_cast<intptr_t>(2 * i) * src_stride;
    const uint8_t* bottom = top + src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(i) * dst_stride;
    for (int32_t j = 0; j < whole; j += kOutputs) {
      const __m128i low = eight(top + 2 * j, bottom + 2 * j);
      if (kOutputs == 16) {
        const __m128i high = eight(top + 2 * j + 16, bottom + 2 * j + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_packus_epi16(low, high));
      } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + j), _mm_packus_epi16(low, low));
      }
    }
  }
  DownsampleTopLeftPairs(dst, dst_stride, src, src_stride, 2, whole, out_width, out_height);
}

}  // namespace
}  // namespace wels

#endif  // CODEC_PROCESSING_DOWNSAMPLE_HALF_H_
