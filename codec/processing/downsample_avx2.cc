// The AVX2 forms of the general kernels: sixteen outputs a step, each
// 128-bit lane holding eight of them with the arithmetic of the SSE forms.
// The source pairs of a step come by the step's size: up to about 2:1 one
// 16-byte load per lane, up to about 4:1 two, each byte-shuffled by a
// control built from the positions; larger steps, and the end of a row where
// a load would reach past the pairs the row reads, take the eight-wide walk
// of the SSSE3 form (a hardware gather of the pairs measured slower than
// it). Nothing is written past the row's interpolated columns.
#include <immintrin.h>

#include "codec/processing/downsample.h"
#include "codec/processing/downsample_general_rows.h"
#include "codec/processing/downsample_shuffle_gather.h"
#include "codec/processing/downsample_steps.h"

namespace wels {
namespace {

// Outputs j .. j + 15: lane 0 outputs j .. j + 7, lane 1 outputs j + 8 ..
// j + 15; the fractions as words, the pairs (P(p), P(p + 1)) as 16 bytes a
// lane.
struct Gathered16 {
  __m256i fraction, top, bottom;
};

// The words of the 32-bit lanes of a (outputs 0..7) and b (8..15), in that
// order across the two lanes (each value below 65536).
__m256i Words16(__m256i a, __m256i b) { return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xd8); }

__m256i LoadLanes(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The control bytes (r, r + 1) of each output's pair at r bytes from its
// load, from the offsets of outputs 0..7 (a) and 8..15 (b).
__m256i Control(__m256i a, __m256i b) {
  const __m256i rel = Words16(a, b);
  return _mm256_or_si256(rel, _mm256_slli_epi16(_mm256_add_epi16(rel, _mm256_set1_epi16(1)), 8));
}

// The walk of one row: how the pairs of sixteen outputs are gathered, by
// the step's size, and how far the row's loads may reach.
class RowWalk {
 public:
  RowWalk(const SDownsampleSteps& steps, int32_t columns)
      : step_(steps.x_increment),
        bits_(steps.x_bits),
        shift_(_mm_cvtsi32_si128(static_cast<int32_t>(steps.x_bits))),
        mask_(_mm256_set1_epi32(static_cast<int32_t>((1u << steps.x_bits) - 1))),
        ramp_(_mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                 _mm256_set1_epi32(static_cast<int32_t>(steps.x_increment)))),
        start_(steps.x_start),
        readable_(((steps.x_start + static_cast<uint32_t>(columns - 1) * steps.x_increment) >> steps.x_bits) + 1) {
    // The bytes from a group's first pair to the end of its last one, at
    // most, whatever the first position's fraction.
    const uint32_t fraction_max = (1u << bits_) - 1;
    eight_fit_ = ((fraction_max + 7 * step_) >> bits_) + 2 <= 16;
    four_fit_ = ((fraction_max + 3 * step_) >> bits_) + 2 <= 16;
  }

  // Pairs of outputs j .. j + 15 into `g`; false (g untouched) where no
  // load may serve them: the rest of the row is for the eight-wide walk.
  __attribute__((always_inline)) bool Gather(const uint8_t* top, const uint8_t* bottom, int32_t j,
                                             Gathered16* g) const {
    const uint32_t x0 = start_ + static_cast<uint32_t>(j) * step_;
    const __m256i xa = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(x0)), ramp_);
    const __m256i xb = _mm256_add_epi32(xa, _mm256_set1_epi32(static_cast<int32_t>(8 * step_)));
    const __m256i pa = _mm256_srl_epi32(xa, shift_), pb = _mm256_srl_epi32(xb, shift_);
    const uint32_t p0 = x0 >> bits_, p8 = (x0 + 8 * step_) >> bits_;
    if (eight_fit_ && p8 + 15 <= readable_) {
      // Eight pairs within 16 bytes: one load a lane.
      const __m256i control = Control(_mm256_sub_epi32(pa, _mm256_set1_epi32(static_cast<int32_t>(p0))),
                                      _mm256_sub_epi32(pb, _mm256_set1_epi32(static_cast<int32_t>(p8))));
      g->top = _mm256_shuffle_epi8(LoadLanes(top + p0, top + p8), control);
      g->bottom = _mm256_shuffle_epi8(LoadLanes(bottom + p0, bottom + p8), control);
    } else if (four_fit_ && ((x0 + 12 * step_) >> bits_) + 15 <= readable_) {
      // Four pairs within 16 bytes: two loads a lane, one for each half
      // (control bytes with the top bit set clear the other half).
      const uint32_t p4 = (x0 + 4 * step_) >> bits_, p12 = (x0 + 12 * step_) >> bits_;
      const __m256i groups = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
      const __m256i control = Control(_mm256_sub_epi32(pa, _mm256_permutevar8x32_epi32(pa, groups)),
                                      _mm256_sub_epi32(pb, _mm256_permutevar8x32_epi32(pb, groups)));
      const __m256i high_half = _mm256_setr_epi64x(0, -1, 0, -1);
      const __m256i first = _mm256_or_si256(control, high_half);
      const __m256i second = _mm256_or_si256(control, _mm256_xor_si256(high_half, _mm256_set1_epi8(-1)));
      g->top = _mm256_or_si256(_mm256_shuffle_epi8(LoadLanes(top + p0, top + p8), first),
                               _mm256_shuffle_epi8(LoadLanes(top + p4, top + p12), second));
      g->bottom = _mm256_or_si256(_mm256_shuffle_epi8(LoadLanes(bottom + p0, bottom + p8), first),
                                  _mm256_shuffle_epi8(LoadLanes(bottom + p4, bottom + p12), second));
    } else {
      return false;
    }
    g->fraction = Words16(_mm256_and_si256(xa, mask_), _mm256_and_si256(xb, mask_));
    return true;
  }

  // The steps of the row's rest from output j on.
  SDownsampleSteps From(const SDownsampleSteps& steps, int32_t j) const {
    SDownsampleSteps rest = steps;
    rest.x_start = start_ + static_cast<uint32_t>(j) * step_;
    return rest;
  }

 private:
  uint32_t step_, bits_;
  __m128i shift_;
  __m256i mask_, ramp_;
  uint32_t start_, readable_;
  bool eight_fit_, four_fit_;
};

// The pairs of lanes' outputs 0..3 (half 0) or 4..7 (half 1) widened to
// words.
__m256i PairWords(__m256i pairs, int half) {
  return half ? _mm256_unpackhi_epi8(pairs, _mm256_setzero_si256())
              : _mm256_unpacklo_epi8(pairs, _mm256_setzero_si256());
}

// Sixteen outputs from the 32-bit values of each lane's halves.
void Store16(uint8_t* d, __m256i v0, __m256i v1) {
  const __m256i words = _mm256_packs_epi32(v0, v1);
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(bytes));
}

void FastRow16(uint8_t* d, const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps, uint32_t fy,
               int32_t columns) {
  const RowWalk walk(steps, columns);
  const __m256i vfy = _mm256_set1_epi16(static_cast<int16_t>(fy));
  const __m256i vgy = _mm256_set1_epi16(static_cast<int16_t>(0x7fff - fy));
  int32_t j = 0;
  Gathered16 g;
  for (; j + 16 <= columns && walk.Gather(top, bottom, j, &g); j += 16) {
    const __m256i fx = g.fraction;
    const __m256i gx = _mm256_xor_si256(fx, _mm256_set1_epi16(-1));  // 0xffff - fx
    const __m256i w_top_left = _mm256_mulhi_epu16(gx, vgy), w_top_right = _mm256_mulhi_epu16(fx, vgy);
    const __m256i w_bottom_left = _mm256_mulhi_epu16(gx, vfy), w_bottom_right = _mm256_mulhi_epu16(fx, vfy);
    __m256i v[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i wt = half ? _mm256_unpackhi_epi16(w_top_left, w_top_right)
                              : _mm256_unpacklo_epi16(w_top_left, w_top_right);
      const __m256i wb = half ? _mm256_unpackhi_epi16(w_bottom_left, w_bottom_right)
                              : _mm256_unpacklo_epi16(w_bottom_left, w_bottom_right);
      const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(wt, PairWords(g.top, half)),
                                           _mm256_madd_epi16(wb, PairWords(g.bottom, half)));
      v[half] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_srli_epi32(sum, 14), _mm256_set1_epi32(1)), 1);
    }
    Store16(d + j, v[0], v[1]);
  }
  if (j < columns) FastRow<ShuffleGather8>(d + j, top, bottom, walk.From(steps, j), fy, columns - j);
}

void AccurateRow16(uint8_t* d, const uint8_t* top, const uint8_t* bottom, const SDownsampleSteps& steps,
                   uint32_t fy, int32_t columns) {
  const RowWalk walk(steps, columns);
  const __m256i vfy = _mm256_set1_epi32(static_cast<int32_t>(fy));
  const __m256i vgy = _mm256_set1_epi32(static_cast<int32_t>(0x7fff - fy));
  const __m256i round = _mm256_set1_epi64x(0x20000000);
  auto lanes = [&](__m256i t, __m256i b) {  // 32-bit lanes 0 and 2 of each half
    const __m256i v = _mm256_add_epi64(_mm256_mul_epu32(t, vgy), _mm256_mul_epu32(b, vfy));
    return _mm256_srli_epi64(_mm256_add_epi64(v, round), 30);
  };
  int32_t j = 0;
  Gathered16 g;
  for (; j + 16 <= columns && walk.Gather(top, bottom, j, &g); j += 16) {
    const __m256i gx = _mm256_sub_epi16(_mm256_set1_epi16(0x7fff), g.fraction);
    __m256i values[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i weights = half ? _mm256_unpackhi_epi16(gx, g.fraction) : _mm256_unpacklo_epi16(gx, g.fraction);
      const __m256i row_top = _mm256_madd_epi16(weights, PairWords(g.top, half));
      const __m256i row_bottom = _mm256_madd_epi16(weights, PairWords(g.bottom, half));
      const __m256i even = lanes(row_top, row_bottom);
      const __m256i odd = lanes(_mm256_srli_epi64(row_top, 32), _mm256_srli_epi64(row_bottom, 32));
      values[half] = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
    }
    Store16(d + j, values[0], values[1]);
  }
  if (j < columns) AccurateRow<ShuffleGather8>(d + j, top, bottom, walk.From(steps, j), fy, columns - j);
}

}  // namespace

void DownsampleBilinearFast_avx2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                 const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height) {
  DownsampleGeneralRows(FastRow16, dst, dst_stride, dst_width, dst_height, src, src_stride,
                        DownsampleFastSteps(dst_width, dst_height, src_width, src_height));
}

void DownsampleBilinearAccurate_avx2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                     const uint8_t* src, int32_t src_stride, int32_t src_width,
                                     int32_t src_height) {
  DownsampleGeneralRows(AccurateRow16, dst, dst_stride, dst_width, dst_height, src, src_stride,
                        DownsampleAccurateSteps(dst_width, dst_height, src_width, src_height));
}

}  // namespace wels
