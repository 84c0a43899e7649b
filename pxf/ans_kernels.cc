/*
 * Portable reference arithmetic of the filter. A high-pass kernel fills hsum and then the residual
 * plane, which ans_enhance_c reads beside the source to write the output rows; both need the same
 * pitch. The high-pass leaves a border of one box radius unwritten, so the residual must already
 * be zero there for the enhancement to pass those pixels through.
 */
#include "pxf/ans_kernels.h"

#include <stdlib.h>

#include <algorithm>

namespace pxf {
namespace {

// 65536 / box area, rounded down: a flat area of p >= 1 has the mean p - 1.
template <int kRadius, int32_t kReciprocal>
void HighpassBox(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                 int src_stride) {
  if (width < 2 * kRadius + 1 || rows < 2 * kRadius + 1) return;
  // Edge rows get their horizontal sums too, because the vertical pass reaches kRadius rows up and
  // down.
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = src + static_cast<int64_t>(y) * src_stride;
    uint16_t* sums = hsum + static_cast<int64_t>(y) * pitch;
    for (int c = kRadius; c < width - kRadius; ++c) {
      int sum = 0;
      for (int k = -kRadius; k <= kRadius; ++k) sum += in[c + k];
      sums[c] = static_cast<uint16_t>(sum);
    }
  }
  for (int y = kRadius; y < rows - kRadius; ++y) {
    const uint8_t* in = src + static_cast<int64_t>(y) * src_stride;
    int16_t* out = residual + static_cast<int64_t>(y) * pitch;
    for (int c = kRadius; c < width - kRadius; ++c) {
      int32_t sum = 0;
      for (int k = -kRadius; k <= kRadius; ++k) sum += hsum[static_cast<int64_t>(y + k) * pitch + c];
      // The largest product, 49 * 255 * 1337 = 16705815, fits in 32 bits.
      const int32_t mean = (sum * kReciprocal) >> 16;
      out[c] = static_cast<int16_t>(in[c] - mean);
    }
  }
}

}  // namespace

void ans_set_strength(Ans_Params* params, float sharp_str) {
  // Needs gain_shift set beforehand. Shifting a negative value rounds down: strength 0.8 gives
  // -570, and -570 >> 2 is -143.
  const int32_t a = static_cast<int32_t>(sharp_str * -713.0f);
  const int32_t b = static_cast<int32_t>(sharp_str * 72812.0f);
  params->coef_a = static_cast<int16_t>(a >> (16 - params->gain_shift));
  params->coef_b = b >> (16 - params->gain_shift);
}

void ans_highpass_box7_c(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                         int src_stride) {
  HighpassBox<3, 1337>(residual, src, width, rows, hsum, pitch, src_stride);
}

void ans_highpass_box5_c(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                         int src_stride) {
  HighpassBox<2, 2621>(residual, src, width, rows, hsum, pitch, src_stride);
}

void ans_highpass_box3_c(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                         int src_stride) {
  HighpassBox<1, 7281>(residual, src, width, rows, hsum, pitch, src_stride);
}

uint8_t ans_enhance_pixel(int p, int v, int nr_factor, const Ans_Params& params) {
  if (v == 0) return static_cast<uint8_t>(p);
  const int a = abs(v);
  // With threshold 1 a residual of 29 gives t 28; at strength 0.8 the gain is ((-143 * 28 + 14562)
  // * 28) >> 14 = 18.
  const int t = std::min(std::max(a - params.threshold, 0), static_cast<int>(params.mag_cap));
  // |A t + B| t stays below 2^31 for every strength up to 2.0 and t <= 63.
  const int32_t s = std::min(((params.coef_a * t + params.coef_b) * t) >> params.gain_shift,
                             static_cast<int32_t>(params.gain_cap));
  // The pull towards the mean is 0 once nr_factor * a reaches 256: with factor 85, a of 1, 2 and 3
  // gives 1, 1 and 0.
  const int32_t c = (a * (256 - std::min(nr_factor * a, 256)) + 128) >> 8;
  const int32_t out = v > 0 ? p - c + s : p + c - s;
  return static_cast<uint8_t>(std::min(std::max(out, 0), 255));
}

void ans_enhance_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, const int16_t* residual,
                   int pitch, int width, int rows, uint16_t nr_factor, const Ans_Params& params, int slice_type,
                   int overlap, int box) {
  (void)box;
  // Rows within the box radius of an inner edge have no residual, so the overlap must be at least
  // that radius.
  const int first = slice_type == kAnsSliceFirst ? 0 : overlap;
  const int end = slice_type == kAnsSliceLast ? rows : rows - overlap;
  for (int y = first; y < end; ++y) {
    const uint8_t* in = src + static_cast<int64_t>(y) * src_stride;
    uint8_t* out = dst + static_cast<int64_t>(y) * dst_stride;
    const int16_t* v = residual + static_cast<int64_t>(y) * pitch;
    for (int x = 0; x < width; ++x) out[x] = ans_enhance_pixel(in[x], v[x], nr_factor, params);
  }
}

}  // namespace pxf
