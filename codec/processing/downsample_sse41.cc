// The SSE4.1 forms: 3:1 and 4:1 reading 16-byte aligned source rows with
// non-temporal loads (other rows take the SSSE3 forms), and the general
// accurate form with the shuffle gather of the SSSE3 one.
#include <smmintrin.h>

#include "codec/processing/downsample.h"
#include "codec/processing/downsample_pairs.h"
#include "codec/processing/downsample_shuffle_gather.h"
#include "codec/processing/downsample_steps.h"

namespace wels {
namespace {

// p must be 16-byte aligned, since the instruction faults on other addresses; callers check this
// once per plane through Aligned. The const_cast only suits the intrinsic's parameter type,
// nothing is written.
__m128i StreamLoad(const uint8_t* p) {
  return _mm_stream_load_si128(reinterpret_cast<__m128i*>(const_cast<uint8_t*>(p)));
}

// An index of -1 has its top bit set and gives a zero byte, which lets ThirdPairs OR several
// partial shuffles into one vector.
__m128i Shuffle(__m128i v, char a0, char a1, char a2, char a3, char a4, char a5, char a6, char a7, char a8,
                char a9, char a10, char a11, char a12, char a13, char a14, char a15) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15));
}

// The 16 pairs at 0, 3, .. 45 of three aligned blocks, as two vectors of 8.
void ThirdPairs(const uint8_t* p, __m128i* first, __m128i* second) {
  const __m128i b0 = StreamLoad(p), b1 = StreamLoad(p + 16), b2 = StreamLoad(p + 32);
  // The pair at 15 straddles b0 and b1, so it is taken from this joined window, as are those at 18
  // to 27. The pair at 45 needs byte 46, one past the end of w2, and therefore comes from b2.
  const __m128i w1 = _mm_alignr_epi8(b1, b0, 15);  // bytes 15 .. 30
  const __m128i w2 = _mm_alignr_epi8(b2, b1, 14);  // bytes 30 .. 45
  *first = _mm_or_si128(Shuffle(b0, 0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1),
                        Shuffle(w1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 3, 4, 6, 7));
  *second = _mm_or_si128(_mm_or_si128(Shuffle(w1, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                                      Shuffle(w2, -1, -1, -1, -1, 0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1)),
                         Shuffle(b2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 13, 14));
}

// The 8 pairs at 0, 4, .. 28 of two aligned blocks.
__m128i QuarterPairs(const uint8_t* p) {
  // A block's pairs start at 0, 4, 8 and 12 and end by byte 13, so none crosses into the next
  // block and no joined window is needed.
  const __m128i b0 = StreamLoad(p), b1 = StreamLoad(p + 16);
  return _mm_unpacklo_epi64(Shuffle(b0, 0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1),
                            Shuffle(b1, 0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
}

bool Aligned(const uint8_t* src, int32_t src_stride) {
  // The OR has its low four bits clear only when address and stride are both multiples of 16,
  // which makes each row start aligned. An aligned src with stride 100 fails, as 100 & 15 is 4.
  return ((reinterpret_cast<uintptr_t>(src) | static_cast<uintptr_t>(src_stride)) & 15) == 0;
}

}  // namespace

// 16 outputs from 48 source columns per step.
void DownsampleThird_sse41(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t dst_height) {
  if (!Aligned(src, src_stride)) {
    DownsampleThird_ssse3(dst, dst_stride, src, src_stride, src_width, dst_height);
    return;
  }
  const int32_t out_width = src_width / 3;
  // A step reads exactly the 48 columns it consumes, so whole needs no trimming at the row end.
  // Width 100 gives 33 outputs: 32 come from columns 0 to 95 and the last from the portable loop.
  const int32_t whole = out_width & ~15;
  for (int32_t i = 0; i < dst_height; ++i) {
    const uint8_t* top = src + static_cast<intptr_t>(3 * i) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(i) * dst_stride;
    for (int32_t j = 0; j < whole; j += 16) {
      __m128i top_a, top_b, bottom_a, bottom_b;
      ThirdPairs(top + 3 * j, &top_a, &top_b);
      ThirdPairs(top + src_stride + 3 * j, &bottom_a, &bottom_b);
      // Averages of bytes stay within 255, so the saturating pack changes no value.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j),
                       _mm_packus_epi16(AveragePairs(top_a, bottom_a), AveragePairs(top_b, bottom_b)));
    }
  }
  DownsampleTopLeftPairs(dst, dst_stride, src, src_stride, 3, whole, out_width, dst_height);
}

// 8 outputs from 32 source columns per step.
void DownsampleQuarter_sse41(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                             int32_t src_width, int32_t src_height) {
  if (!Aligned(src, src_stride)) {
    DownsampleQuarter_ssse3(dst, dst_stride, src, src_stride, src_width, src_height);
    return;
  }
  const int32_t out_width = src_width >> 2;
  const int32_t out_height = src_height >> 2;
  // Width 200 gives 50 outputs, 48 of them here from 192 columns; the portable call below fills
  // columns 48 and 49.
  const int32_t whole = out_width & ~7;
  for (int32_t i = 0; i < out_height; ++i) {
    const uint8_t* top = src + static_cast<intptr_t>(4 * i) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(i) * dst_stride;
    for (int32_t j = 0; j < whole; j += 8) {
      const __m128i words = AveragePairs(QuarterPairs(top + 4 * j), QuarterPairs(top + src_stride + 4 * j));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + j), _mm_packus_epi16(words, words));
    }
  }
  DownsampleTopLeftPairs(dst, dst_stride, src, src_stride, 4, whole, out_width, out_height);
}

void DownsampleBilinearAccurate_sse41(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                      const uint8_t* src, int32_t src_stride, int32_t src_width,
                                      int32_t src_height) {
  // No alignment check is needed on this path, because ShuffleGather8 loads unaligned.
  DownsampleGeneralRows(AccurateRow<ShuffleGather8>, dst, dst_stride, dst_width, dst_height, src, src_stride,
                        DownsampleAccurateSteps(dst_width, dst_height, src_width, src_height));
}

}  // namespace wels
