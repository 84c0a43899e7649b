/*
 * Holds the portable kernels and the scalar rules behind them: box sums, edge columns, integer
 * constants and the per-pixel blend. The filter derives its constants once per call, turns the
 * high-pass plane into magnitudes, smooths those into the activity plane, and then blends each
 * pixel by that activity. Box must therefore have filled the smoothed and high-pass planes before
 * the filter runs.
 */
#include "pxf/nrsharp_kernels.h"

#include <stdlib.h>

#include <algorithm>

namespace pxf {
namespace {

// Also keeps the divisor in nrsharp_constants at 2 or more when both strengths are zero or
// negative.
constexpr float kNoiseFloor = 2.0f;
constexpr float kSharpToNoise = 3.0f;

// 57 / 512 stands in for 1 / 9. A flat area keeps its value, since 57 * 9 = 513, and the largest
// sum, 2295, gives 131071 >> 9 = 255, so the cast loses nothing.
inline uint8_t BoxValue(int sum) { return static_cast<uint8_t>((57 * sum + 256) >> 9); }

// Horizontal sums of taps `gap` apart into tmp, then vertical ones: the
// box value into out and, with hp, 9 * p - sum.
template <int kGap>
void Box(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch,
         int src_stride) {
  const int w = width;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* p = src + static_cast<int64_t>(y) * src_stride;
    uint16_t* h = tmp + static_cast<int64_t>(y) * pitch;
    // Leaves out the kGap columns at each side, which nrsharp_edge_sums fills. At width 4 and gap
    // 2 this loop does nothing.
    for (int x = kGap; x < w - kGap; ++x) h[x] = static_cast<uint16_t>(p[x - kGap] + p[x] + p[x + kGap]);
    nrsharp_edge_sums(p, w, h, kGap);
  }
  for (int y = 0; y < rows; ++y) {
    const uint16_t* h = tmp + static_cast<int64_t>(y) * pitch;
    const int64_t up = -static_cast<int64_t>(kGap) * pitch;
    const int64_t down = static_cast<int64_t>(kGap) * pitch;
    const uint8_t* p = src + static_cast<int64_t>(y) * src_stride;
    uint8_t* o = out + static_cast<int64_t>(y) * pitch;
    int16_t* q = hp != nullptr ? hp + static_cast<int64_t>(y) * pitch : nullptr;
    for (int x = 0; x < w; ++x) {
      int sum;
      // Needs at least 2 * kGap rows, so that no row misses both its upper and lower tap.
      if (y < kGap)
        sum = 2 * h[x] + h[x + down];
      else if (y >= rows - kGap)
        sum = h[x + up] + 2 * h[x];
      else
        sum = h[x + up] + h[x] + h[x + down];
      o[x] = BoxValue(sum);
      // Stays within +-2040. p is read after o[x] is written, so out must not overlap src when hp
      // is wanted.
      if (q != nullptr) q[x] = static_cast<int16_t>(9 * p[x] - sum);
    }
  }
}

}  // namespace

void nrsharp_edge_sums(const uint8_t* p, int width, uint16_t* h, int gap) {
  const int w = width;
  if (gap == 1) {
    h[0] = static_cast<uint16_t>(2 * p[0] + p[1]);
    h[w - 1] = static_cast<uint16_t>(p[w - 2] + 2 * p[w - 1]);
  } else {
    h[0] = static_cast<uint16_t>(2 * p[0] + p[2]);
    h[1] = static_cast<uint16_t>(2 * p[1] + p[3]);
    h[w - 2] = static_cast<uint16_t>(p[w - 4] + p[w - 2] + p[w - 1]);
    h[w - 1] = static_cast<uint16_t>(p[w - 3] + 2 * p[w - 1]);
  }
}

NrSharpConstants nrsharp_constants(float noise_threshold, float sharp_str) {
  const float f = std::max({noise_threshold, kSharpToNoise * sharp_str, kNoiseFloor});
  NrSharpConstants k;
  // Noise 2.0 and sharpness 0.8 give f 2.4, slope 11 (from 11.85), offset 5 (from 5.28) and gain
  // 22 (from 22.4).
  k.slope = static_cast<int32_t>(((1.0f / f) * 256.0f) / 9.0f);
  k.offset = static_cast<int32_t>(static_cast<float>(k.slope) * f / 5.0f);
  k.gain = static_cast<int32_t>((sharp_str * 7.0f) * 4.0f);
  return k;
}

uint8_t nrsharp_pixel(int p, int b, int hp, int m, const NrSharpConstants& k) {
  // With slope 11 and offset 5, m 0 gives pure b, m 10 gives alpha 105, and m 24 or more gives
  // pure p.
  const int32_t alpha = std::min(std::max(k.slope * m - k.offset, 0), 256);
  int32_t out = (alpha * p + (256 - alpha) * b + 128) >> 8;
  if (hp > kNrSharpCoring)
    out += std::min(kNrSharpMaxCorrection, ((hp - kNrSharpCoring) * k.gain + 128) >> 8);
  else if (hp < -kNrSharpCoring)
    out -= std::min(kNrSharpMaxCorrection, ((-hp - kNrSharpCoring) * k.gain + 128) >> 8);
  return static_cast<uint8_t>(std::min(std::max(out, 0), 255));
}

void nrsharp_box_c(uint8_t* out, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch, int src_stride) {
  Box<1>(out, nullptr, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_box_highpass_c(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                            int pitch, int src_stride) {
  Box<1>(out, hp, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_dilated_highpass_c(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                                int pitch, int src_stride) {
  Box<2>(out, hp, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_filter_c(uint8_t* dst, uint8_t* a, const uint8_t* b, const int16_t* hp, const uint8_t* src, int width,
                      float noise_threshold, float sharp_str, int rows, uint16_t* tmp, int pitch, int src_stride,
                      int dst_stride, uint8_t* m, int skip_top, int skip_bottom) {
  const NrSharpConstants k = nrsharp_constants(noise_threshold, sharp_str);
  for (int y = 0; y < rows; ++y) {
    const int16_t* h = hp + static_cast<int64_t>(y) * pitch;
    uint8_t* magnitude = a + static_cast<int64_t>(y) * pitch;
    for (int x = 0; x < width; ++x) magnitude[x] = static_cast<uint8_t>(std::min(abs(h[x]), 255));
  }
  // Runs over every row, including the skipped ones, because the written rows next to them need
  // their magnitudes.
  nrsharp_box_c(m, a, width, rows, tmp, pitch, pitch);
  // dst is addressed from row 0 of the band, so it must point at the first filtered row, not the
  // first written one.
  for (int y = skip_top; y < rows - skip_bottom; ++y) {
    const int64_t row = static_cast<int64_t>(y) * pitch;
    const uint8_t* p = src + static_cast<int64_t>(y) * src_stride;
    uint8_t* out = dst + static_cast<int64_t>(y) * dst_stride;
    for (int x = 0; x < width; ++x) out[x] = nrsharp_pixel(p[x], b[row + x], hp[row + x], m[row + x], k);
  }
}

}  // namespace pxf
