#ifndef CODEC_PROCESSING_DOWNSAMPLE_GENERAL_ROWS_H_
#define CODEC_PROCESSING_DOWNSAMPLE_GENERAL_ROWS_H_

// The rows of the SIMD general downsampling forms: the same weights,
// products and rounding as the portable walk, eight outputs per step, over
// source pairs that a gather collects (one 16-bit load per lane here; the
// later forms shuffle them out of one load where the step allows).

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "codec/processing/downsample_steps.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

// The fractions of outputs j .. j + 7 (bits below `x_bits`) as words and
// their source pairs (P(p), P(p + 1)) of both rows as 16 bytes, each pair
// one 16-bit load put in its lane.
struct Gathered {
  __m128i fraction, top, bottom;
};

inline uint16_t Pair(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

template <int kLane>
void GatherLane(const uint8_t* top, const uint8_t* bottom, uint32_t x, uint32_t bits, uint32_t mask, Gathered* g) {
  const uint32_t p = x >> bits;
  g->fraction = _mm_insert_epi16(g->fraction, static_cast<int>(x & mask), kLane);
  g->top = _mm_insert_epi16(g->top, Pair(top + p), kLane);
  g->bottom = _mm_insert_epi16(g->bottom, Pair(bottom + p), kLane);
}

// (the last argument, the row's interpolated width, is for gathers that
// need to know how far they may load)
inline Gathered Gather8(const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps, int32_t j,
                        int32_t /*columns*/) {
  const uint32_t bits = steps.x_bits, mask = (1u << bits) - 1, step = steps.x_increment;
  const uint32_t x = steps.x_start + static_cast<uint32_t>(j) * step;
  Gathered g{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  GatherLane<0>(top, bottom, x, bits, mask, &g);
  GatherLane<1>(top, bottom, x + step, bits, mask, &g);
  GatherLane<2>(top, bottom, x + 2 * step, bits, mask, &g);
  GatherLane<3>(top, bottom, x + 3 * step, bits, mask, &g);
  GatherLane<4>(top, bottom, x + 4 * step, bits, mask, &g);
  GatherLane<5>(top, bottom, x + 5 * step, bits, mask, &g);
  GatherLane<6>(top, bottom, x + 6 * step, bits, mask, &g);
  GatherLane<7>(top, bottom, x + 7 * step, bits, mask, &g);
  return g;
}

// The pairs of lanes 0..3 (half 0) or 4..7 (half 1) widened to words.
inline __m128i PairWords(__m128i pairs, int half) {
  return half ? _mm_unpackhi_epi8(pairs, _mm_setzero_si128()) : _mm_unpacklo_epi8(pairs, _mm_setzero_si128());
}

inline void Store8(uint8_t* d, __m128i v0, __m128i v1) {
  const __m128i words = _mm_packs_epi32(v0, v1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(words, words));
}

// Eight outputs a step: weights (g * g') >> 16 by unsigned high multiplies,
// the four products summed in 32 bits by two multiply-adds.
template <Gathered (*kGather)(const uint8_t*, const uint8_t*, const SDownsampleSteps&, int32_t, int32_t)>
void FastRow(uint8_t* d, const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps, uint32_t fy,
             int32_t columns) {
  const __m128i vfy = _mm_set1_epi16(static_cast<int16_t>(fy));
  const __m128i vgy = _mm_set1_epi16(static_cast<int16_t>(0x7fff - fy));
  int32_t j = 0;
  for (; j + 8 <= columns; j += 8) {
    const Gathered g = kGather(top, bottom, steps, j, columns);
    const __m128i fx = g.fraction;
    const __m128i gx = _mm_xor_si128(fx, _mm_set1_epi16(-1));  // 0xffff - fx
    const __m128i w_top_left = _mm_mulhi_epu16(gx, vgy), w_top_right = _mm_mulhi_epu16(fx, vgy);
    const __m128i w_bottom_left = _mm_mulhi_epu16(gx, vfy), w_bottom_right = _mm_mulhi_epu16(fx, vfy);
    __m128i v[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i wt = half ? _mm_unpackhi_epi16(w_top_left, w_top_right) : _mm_unpacklo_epi16(w_top_left, w_top_right);
      const __m128i wb =
          half ? _mm_unpackhi_epi16(w_bottom_left, w_bottom_right) : _mm_unpacklo_epi16(w_bottom_left, w_bottom_right);
      const __m128i sum = _mm_add_epi32(_mm_madd_epi16(wt, PairWords(g.top, half)),
                                        _mm_madd_epi16(wb, PairWords(g.bottom, half)));
      v[half] = _mm_srli_epi32(_mm_add_epi32(_mm_srli_epi32(sum, 14), _mm_set1_epi32(1)), 1);
    }
    Store8(d + j, v[0], v[1]);
  }
  for (; j < columns; ++j)
    d[j] = DownsampleFastSample(top, bottom, steps.x_start + static_cast<uint32_t>(j) * steps.x_increment, fy);
}

// Eight outputs a step: the row sums gx P(p) + fx P(p + 1) by multiply-adds
// (23 bits), then times the vertical weights in 64-bit lanes.
template <Gathered (*kGather)(const uint8_t*, const uint8_t*, const SDownsampleSteps&, int32_t, int32_t)>
void AccurateRow(uint8_t* d, const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps, uint32_t fy,
                 int32_t columns) {
  const __m128i vfy = _mm_set1_epi32(static_cast<int32_t>(fy));
  const __m128i vgy = _mm_set1_epi32(static_cast<int32_t>(0x7fff - fy));
  const __m128i round = _mm_set1_epi64x(0x20000000);
  auto lanes = [&](__m128i t, __m128i b) {  // lanes 0 and 2
    const __m128i v = _mm_add_epi64(_mm_mul_epu32(t, vgy), _mm_mul_epu32(b, vfy));
    return _mm_srli_epi64(_mm_add_epi64(v, round), 30);
  };
  int32_t j = 0;
  for (; j + 8 <= columns; j += 8) {
    const Gathered g = kGather(top, bottom, steps, j, columns);
    const __m128i gx = _mm_sub_epi16(_mm_set1_epi16(0x7fff), g.fraction);
    __m128i values[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i weights = half ? _mm_unpackhi_epi16(gx, g.fraction) : _mm_unpacklo_epi16(gx, g.fraction);
      const __m128i row_top = _mm_madd_epi16(weights, PairWords(g.top, half));
      const __m128i row_bottom = _mm_madd_epi16(weights, PairWords(g.bottom, half));
      const __m128i even = lanes(row_top, row_bottom);
      const __m128i odd = lanes(_mm_srli_epi64(row_top, 32), _mm_srli_epi64(row_bottom, 32));
      values[half] = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    }
    Store8(d + j, values[0], values[1]);
  }
  for (; j < columns; ++j)
    d[j] = DownsampleAccurateSample(top, bottom, steps.x_start + static_cast<uint32_t>(j) * steps.x_increment, fy);
}

using DownsampleRowFunc = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const SDownsampleSteps&, uint32_t,
                                   int32_t);

// Rows 0 .. dst_height - 2 by `row`, then the nearest-sample edges.
inline void DownsampleGeneralRows(DownsampleRowFunc row, uint8_t* dst, int32_t dst_stride, int32_t dst_width,
                                  int32_t dst_height, const uint8_t* src, int32_t src_stride,
                                  const SDownsampleSteps& steps) {
  for (int32_t i = 0; i + 1 < dst_height; ++i) {
    const uint32_t y = steps.y_start + static_cast<uint32_t>(i) * steps.y_increment;
    const uint8_t* top = src + static_cast<intptr_t>(y >> 15) * src_stride;
    row(dst + static_cast<intptr_t>(i) * dst_stride, top, top + src_stride, steps, y & 0x7fff, dst_width - 1);
  }
  DownsampleNearestEdges(dst, dst_stride, dst_width, dst_height, src, src_stride, steps);
}

}  // namespace
}  // namespace wels

#endif  // CODEC_PROCESSING_DOWNSAMPLE_GENERAL_ROWS_H_
