// The SSE2 forms of the general kernels: the same weights, products and
// rounding as the portable walk, several outputs per step; the source
// samples of a step are gathered one by one, the arithmetic is in lanes.
#include <emmintrin.h>
#include <string.h>

#include "codec/processing/downsample.h"
#include "codec/processing/downsample_steps.h"

namespace wels {
namespace {

// The horizontal positions of outputs j .. j + n - 1, their fractions (bits
// below `x_bits`) and the sample pairs (P(p), P(p + 1)) of both rows as words.
template <int kCount>
struct Gathered {
  alignas(16) uint16_t fraction[8];
  alignas(16) int16_t top[2 * kCount];
  alignas(16) int16_t bottom[2 * kCount];
};

template <int kCount>
void Gather(const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps, int32_t j,
            Gathered<kCount>* g) {
  const uint32_t mask = (1u << steps.x_bits) - 1;
  for (int k = 0; k < kCount; ++k) {
    const uint32_t x = steps.x_start + static_cast<uint32_t>(j + k) * steps.x_increment;
    const uint32_t p = x >> steps.x_bits;
    g->fraction[k] = static_cast<uint16_t>(x & mask);
    g->top[2 * k] = top[p];
    g->top[2 * k + 1] = top[p + 1];
    g->bottom[2 * k] = bottom[p];
    g->bottom[2 * k + 1] = bottom[p + 1];
  }
}

__m128i Load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// Eight outputs: weights (g * g') >> 16 by unsigned high multiplies, the
// four products summed in 32 bits by two multiply-adds.
void FastRow(uint8_t* d, const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps, uint32_t fy,
             int32_t columns) {
  const __m128i vfy = _mm_set1_epi16(static_cast<int16_t>(fy));
  const __m128i vgy = _mm_set1_epi16(static_cast<int16_t>(0x7fff - fy));
  int32_t j = 0;
  for (; j + 8 <= columns; j += 8) {
    Gathered<8> g;
    Gather(top, bottom, steps, j, &g);
    const __m128i fx = _mm_load_si128(reinterpret_cast<const __m128i*>(g.fraction));
    const __m128i gx = _mm_xor_si128(fx, _mm_set1_epi16(-1));  // 0xffff - fx
    const __m128i w_top_left = _mm_mulhi_epu16(gx, vgy), w_top_right = _mm_mulhi_epu16(fx, vgy);
    const __m128i w_bottom_left = _mm_mulhi_epu16(gx, vfy), w_bottom_right = _mm_mulhi_epu16(fx, vfy);
    __m128i v[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i wt = half ? _mm_unpackhi_epi16(w_top_left, w_top_right) : _mm_unpacklo_epi16(w_top_left, w_top_right);
      const __m128i wb =
          half ? _mm_unpackhi_epi16(w_bottom_left, w_bottom_right) : _mm_unpacklo_epi16(w_bottom_left, w_bottom_right);
      const __m128i sum = _mm_add_epi32(_mm_madd_epi16(wt, Load(g.top + 8 * half)),
                                        _mm_madd_epi16(wb, Load(g.bottom + 8 * half)));
      v[half] = _mm_srli_epi32(_mm_add_epi32(_mm_srli_epi32(sum, 14), _mm_set1_epi32(1)), 1);
    }
    const __m128i words = _mm_packs_epi32(v[0], v[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + j), _mm_packus_epi16(words, words));
  }
  for (; j < columns; ++j)
    d[j] = DownsampleFastSample(top, bottom, steps.x_start + static_cast<uint32_t>(j) * steps.x_increment, fy);
}

// Four outputs: the row sums gx P(p) + fx P(p + 1) by multiply-adds (23
// bits), then times the vertical weights in 64-bit lanes.
void AccurateRow(uint8_t* d, const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps, uint32_t fy,
                 int32_t columns) {
  const __m128i vfy = _mm_set1_epi32(static_cast<int32_t>(fy));
  const __m128i vgy = _mm_set1_epi32(static_cast<int32_t>(0x7fff - fy));
  const __m128i round = _mm_set1_epi64x(0x20000000);
  int32_t j = 0;
  for (; j + 4 <= columns; j += 4) {
    Gathered<4> g;
    Gather(top, bottom, steps, j, &g);
    const __m128i fx = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g.fraction));
    const __m128i gx = _mm_sub_epi16(_mm_set1_epi16(0x7fff), fx);
    const __m128i weights = _mm_unpacklo_epi16(gx, fx);
    const __m128i row_top = _mm_madd_epi16(weights, Load(g.top));
    const __m128i row_bottom = _mm_madd_epi16(weights, Load(g.bottom));
    auto lanes = [&](__m128i t, __m128i b) {  // lanes 0 and 2
      const __m128i v = _mm_add_epi64(_mm_mul_epu32(t, vgy), _mm_mul_epu32(b, vfy));
      return _mm_srli_epi64(_mm_add_epi64(v, round), 30);
    };
    const __m128i even = lanes(row_top, row_bottom);
    const __m128i odd = lanes(_mm_srli_epi64(row_top, 32), _mm_srli_epi64(row_bottom, 32));
    const __m128i values = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    const __m128i words = _mm_packs_epi32(values, values);
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    memcpy(d + j, &bytes, 4);
  }
  for (; j < columns; ++j)
    d[j] = DownsampleAccurateSample(top, bottom, steps.x_start + static_cast<uint32_t>(j) * steps.x_increment, fy);
}

using RowFunc = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const SDownsampleSteps&, uint32_t, int32_t);

void Rows(RowFunc row, uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height, const uint8_t* src,
          int32_t src_stride, const SDownsampleSteps& steps) {
  for (int32_t i = 0; i + 1 < dst_height; ++i) {
    const uint32_t y = steps.y_start + static_cast<uint32_t>(i) * steps.y_increment;
    const uint8_t* top = src + static_cast<intptr_t>(y >> 15) * src_stride;
    row(dst + static_cast<intptr_t>(i) * dst_stride, top, top + src_stride, steps, y & 0x7fff, dst_width - 1);
  }
  DownsampleNearestEdges(dst, dst_stride, dst_width, dst_height, src, src_stride, steps);
}

}  // namespace

void DownsampleBilinearFast_sse2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                 const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height) {
  Rows(FastRow, dst, dst_stride, dst_width, dst_height, src, src_stride,
       DownsampleFastSteps(dst_width, dst_height, src_width, src_height));
}

void DownsampleBilinearAccurate_sse2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                     const uint8_t* src, int32_t src_stride, int32_t src_width,
                                     int32_t src_height) {
  Rows(AccurateRow, dst, dst_stride, dst_width, dst_height, src, src_stride,
       DownsampleAccurateSteps(dst_width, dst_height, src_width, src_height));
}

}  // namespace wels
