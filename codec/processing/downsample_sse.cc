// The SSE forms of the fixed-ratio kernels on XMM registers: byte pairs
// averaged in 16-bit lanes, horizontal pairs first as in the portable form.
#include <emmintrin.h>

#include "codec/processing/downsample.h"
#include "codec/processing/downsample_half.h"
#include "codec/processing/downsample_steps.h"

namespace wels {
namespace {

__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// avg of the byte pairs (0, 1), (2, 3), ... of 16 bytes, as 8 words.
__m128i PairAverages(__m128i v) {
  const __m128i even = _mm_and_si128(v, _mm_set1_epi16(0x00ff));
  return _mm_avg_epu16(even, _mm_srli_epi16(v, 8));
}

// 8 outputs of 2:1 from 16 source columns of two rows.
__m128i Half8(const uint8_t* top, const uint8_t* bottom) {
  return _mm_avg_epu16(PairAverages(Load16(top)), PairAverages(Load16(bottom)));
}

// The pair averages at columns 0, 4, 8, 12 of 16 bytes, as 4 dwords.
__m128i QuarterPairs(__m128i v) { return _mm_and_si128(PairAverages(v), _mm_set1_epi32(0xffff)); }

}  // namespace

void DownsampleHalfW32_sse(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t src_height) {
  DownsampleHalfRows<16>(Half8, dst, dst_stride, src, src_stride, src_width, src_height);
}

void DownsampleHalfW16_sse(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t src_height) {
  DownsampleHalfRows<8>(Half8, dst, dst_stride, src, src_stride, src_width, src_height);
}

// 8 outputs from 32 source columns per step.
void DownsampleQuarter_sse(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t src_height) {
  const int32_t out_width = src_width >> 2;
  const int32_t out_height = src_height >> 2;
  const int32_t whole = out_width & ~7;
  for (int32_t i = 0; i < out_height; ++i) {
    const uint8_t* top = src + static_cast<intptr_t>(4 * i) * src_stride;
    const uint8_t* bottom = top + src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(i) * dst_stride;
    for (int32_t j = 0; j < whole; j += 8) {
      const uint8_t* t = top + 4 * j;
      const uint8_t* b = bottom + 4 * j;
      const __m128i upper = _mm_packs_epi32(QuarterPairs(Load16(t)), QuarterPairs(Load16(t + 16)));
      const __m128i lower = _mm_packs_epi32(QuarterPairs(Load16(b)), QuarterPairs(Load16(b + 16)));
      const __m128i out = _mm_avg_epu16(upper, lower);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + j), _mm_packus_epi16(out, out));
    }
  }
  DownsampleTopLeftPairs(dst, dst_stride, src, src_stride, 4, whole, out_width, out_height);
}

}  // namespace wels
