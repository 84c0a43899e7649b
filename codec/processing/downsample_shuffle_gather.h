#ifndef CODEC_PROCESSING_DOWNSAMPLE_SHUFFLE_GATHER_H_
#define CODEC_PROCESSING_DOWNSAMPLE_SHUFFLE_GATHER_H_

// The gather of the SSSE3 and later general downsampling forms: where the
// eight source pairs of a step lie within 16 bytes that the row holds (steps
// up to about 2:1), one load per row and a byte shuffle built from the
// positions; elsewhere the one-by-one gather. Included only by files built
// with SSSE3 or later.

#include <stdint.h>
#include <tmmintrin.h>

#include "codec/processing/downsample_general_rows.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

inline Gathered ShuffleGather8(const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps, int32_t j,
                               int32_t columns) {
  const uint32_t bits = steps.x_bits, step = steps.x_increment;
  const uint32_t x0 = steps.x_start + static_cast<uint32_t>(j) * step;
  const uint32_t p0 = x0 >> bits;
  const uint32_t p7 = (x0 + 7 * step) >> bits;
  // The last pair the row is read at: that of its last interpolated column.
  const uint32_t readable = ((steps.x_start + static_cast<uint32_t>(columns - 1) * step) >> bits) + 1;
  if (p7 + 1 - p0 > 15 || p0 + 15 > readable)
    return Gather8(top, bottom, steps, j, columns);
  const __m128i low = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(x0)),
                                    _mm_setr_epi32(0, static_cast<int32_t>(step), static_cast<int32_t>(2 * step),
                                                   static_cast<int32_t>(3 * step)));
  const __m128i high = _mm_add_epi32(low, _mm_set1_epi32(static_cast<int32_t>(4 * step)));
  const __m128i mask = _mm_set1_epi32(static_cast<int32_t>((1u << bits) - 1));
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int32_t>(bits));
  const __m128i words = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i bytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  Gathered g;
  g.fraction = _mm_unpacklo_epi64(_mm_shuffle_epi8(_mm_and_si128(low, mask), words),
                                  _mm_shuffle_epi8(_mm_and_si128(high, mask), words));
  const __m128i base = _mm_set1_epi32(static_cast<int32_t>(p0));
  const __m128i rel = _mm_unpacklo_epi32(_mm_shuffle_epi8(_mm_sub_epi32(_mm_srl_epi32(low, shift), base), bytes),
                                         _mm_shuffle_epi8(_mm_sub_epi32(_mm_srl_epi32(high, shift), base), bytes));
  const __m128i control = _mm_unpacklo_epi8(rel, _mm_add_epi8(rel, _mm_set1_epi8(1)));
  g.top = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + p0)), control);
  g.bottom = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + p0)), control);
  return g;
}

}  // namespace
}  // namespace wels

#endif  // CODEC_PROCESSING_DOWNSAMPLE_SHUFFLE_GATHER_H_
