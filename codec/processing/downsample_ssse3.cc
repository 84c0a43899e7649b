// The SSSE3 forms of the fixed-ratio kernels: the source pairs gathered by
// byte shuffles and summed by multiply-adds, horizontal pairs averaged first
// as in the portable form, so that the result does not depend on the CPU;
// and the general fast form.
#include <tmmintrin.h>

#include "codec/processing/downsample.h"
#include "codec/processing/downsample_half.h"
#include "codec/processing/downsample_pairs.h"
#include "codec/processing/downsample_shuffle_gather.h"
#include "codec/processing/downsample_steps.h"

namespace wels {
namespace {

__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

__m128i HalfEight(const uint8_t* top, const uint8_t* bottom) { return AveragePairs(Load16(top), Load16(bottom)); }

void StoreLow8(uint8_t* d, __m128i words) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(words, words));
}

// The pairs at 0, `step`, 2 `step`, 3 `step` of two 16-byte loads side by
// side: 8 pairs in 16 bytes.
template <int32_t kStep>
__m128i GatherPairs(const uint8_t* p) {
  const __m128i shuffle =
      _mm_setr_epi8(0, 1, kStep, kStep + 1, 2 * kStep, 2 * kStep + 1, 3 * kStep, 3 * kStep + 1, -1, -1, -1, -1, -1,
                    -1, -1, -1);
  return _mm_unpacklo_epi64(_mm_shuffle_epi8(Load16(p), shuffle), _mm_shuffle_epi8(Load16(p + 4 * kStep), shuffle));
}

// 8 outputs per step of `step`:1; a step reads 4 * step + 16 source columns,
// the rest of the row goes to the portable loop.
template <int32_t kStep>
void Fixed(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t src_width,
           int32_t out_width, int32_t out_height) {
  int32_t whole = out_width & ~7;
  while (whole > 0 && kStep * (whole - 8) + 4 * kStep + 16 > src_width)
    whole -= 8;
  for (int32_t i = 0; i < out_height; ++i) {
    const uint8_t* top = src + static_cast<intptr_t>(kStep * i) * src_stride;
    const uint8_t* bottom = top + src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(i) * dst_stride;
    for (int32_t j = 0; j < whole; j += 8)
      StoreLow8(d + j, AveragePairs(GatherPairs<kStep>(top + kStep * j), GatherPairs<kStep>(bottom + kStep * j)));
  }
  DownsampleTopLeftPairs(dst, dst_stride, src, src_stride, kStep, whole, out_width, out_height);
}

}  // namespace

void DownsampleHalfW32_ssse3(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                             int32_t src_width, int32_t src_height) {
  DownsampleHalfRows<16>(HalfEight, dst, dst_stride, src, src_stride, src_width, src_height);
}

void DownsampleHalfW16_ssse3(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                             int32_t src_width, int32_t src_height) {
  DownsampleHalfRows<8>(HalfEight, dst, dst_stride, src, src_stride, src_width, src_height);
}

void DownsampleThird_ssse3(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t dst_height) {
  Fixed<3>(dst, dst_stride, src, src_stride, src_width, src_width / 3, dst_height);
}

void DownsampleQuarter_ssse3(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                             int32_t src_width, int32_t src_height) {
  Fixed<4>(dst, dst_stride, src, src_stride, src_width, src_width >> 2, src_height >> 2);
}

// The general fast form with the shuffle gather.
void DownsampleBilinearFast_ssse3(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                  const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height) {
  DownsampleGeneralRows(FastRow<ShuffleGather8>, dst, dst_stride, dst_width, dst_height, src, src_stride,
                        DownsampleFastSteps(dst_width, dst_height, src_width, src_height));
}

}  // namespace wels
