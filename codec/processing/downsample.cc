/*
 * Scales 8-bit planes down in portable code and fills a table of kernels according to the CPU
 * feature bits. The fixed ratios run through one block-averaging loop and differ only in step and
 * output size. The general kernels turn the sizes into fixed-point starts and increments,
 * interpolate everything but the last row and column, then fill those two edges from the same
 * steps. Nothing is kept between calls.
 */
#include "codec/processing/downsample.h"

#include "codec/common/cpu_features.h"
#include "codec/processing/downsample_steps.h"

namespace wels {
namespace {

inline int32_t Avg(int32_t a, int32_t b) { return (a + b + 1) >> 1; }

}  // namespace

// Each output averages the 2x2 pixels at the top left of its source block and ignores the rest:
// with step 3, output column 2 reads source columns 6 and 7 and skips 8. Both sizes count outputs,
// and output columns before `from` are left untouched.
void DownsampleTopLeftPairs(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t step,
                            int32_t from, int32_t out_width, int32_t out_height) {
  for (int32_t i = 0; i < out_height; ++i) {
    const uint8_t* top = src + static_cast<intptr_t>(step * i) * src_stride;
    const uint8_t* bottom = top + src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(i) * dst_stride;
    for (int32_t j = from; j < out_width; ++j) {
      const int32_t x = step * j;
      // Both levels round a half up, so the nesting is part of the result: 0, 1 above 0, 0 gives
      // Avg(1, 0) = 1, where one rounded mean of the four would give 0.
      d[j] = static_cast<uint8_t>(Avg(Avg(top[x], top[x + 1]), Avg(bottom[x], bottom[x + 1])));
    }
  }
}

// An odd last source column or row is dropped: a width of 5 gives 2 outputs, from columns 0 to 3.
void DownsampleHalf_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t src_width,
                      int32_t src_height) {
  DownsampleTopLeftPairs(dst, dst_stride, src, src_stride, 2, 0, src_width >> 1, src_height >> 1);
}

// The width is divided here but the height is already in output rows, so the source must hold at
// least 3 * dst_height - 1 rows.
void DownsampleThird_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t src_width,
                       int32_t dst_height) {
  DownsampleTopLeftPairs(dst, dst_stride, src, src_stride, 3, 0, src_width / 3, dst_height);
}

void DownsampleQuarter_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                         int32_t src_width, int32_t src_height) {
  DownsampleTopLeftPairs(dst, dst_stride, src, src_stride, 4, 0, src_width >> 2, src_height >> 2);
}

// Source distance between neighbouring outputs in fixed point, `scale` being the value of one
// whole pixel: 1920 to 1280 at 65536 gives 1.5 * 65536 = 98304. dst_size must be positive.
uint32_t DownsampleIncrement(int32_t src_size, int32_t dst_size, float scale) {
  const float ratio = static_cast<float>(src_size) / static_cast<float>(dst_size) * scale;
  // The half is added in double because a float sum could lose it to rounding when the ratio is
  // large.
  return static_cast<uint32_t>(static_cast<double>(ratio) + 0.5);
}

// The last column and row are copied, not blended, since their right or lower neighbour can lie
// outside the source: going from 4 columns to 3, the last position is about 3.17, and blending
// would need column 4. Both output sizes must be at least 1.
void DownsampleNearestEdges(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                            const uint8_t* src, int32_t src_stride, const SDownsampleSteps& steps) {
  const int32_t last_column = dst_width - 1;
  const uint32_t last_x = (steps.x_increment * static_cast<uint32_t>(last_column) + steps.x_start) >> steps.x_bits;
  // Stops before the last row, whose corner pixel the final loop writes.
  for (int32_t i = 0; i + 1 < dst_height; ++i) {
    const uint32_t row = (steps.y_start + static_cast<uint32_t>(i) * steps.y_increment) >> 15;
    dst[static_cast<intptr_t>(i) * dst_stride + last_column] = src[static_cast<intptr_t>(row) * src_stride + last_x];
  }
  const uint32_t last_row =
      dst_height < 2 ? 0 : (steps.y_increment * static_cast<uint32_t>(dst_height - 1) + steps.y_start) >> 15;
  const uint8_t* s = src + static_cast<intptr_t>(last_row) * src_stride;
  uint8_t* d = dst + static_cast<intptr_t>(dst_height - 1) * dst_stride;
  for (int32_t j = 0; j < dst_width; ++j)
    d[j] = s[(steps.x_start + static_cast<uint32_t>(j) * steps.x_increment) >> steps.x_bits];
}

// Columns carry 16 fraction bits and rows 15, and both starts are half a pixel. At 2:1 the columns
// fall at 0.5, 2.5, 4.5, an even blend of each source pair. Positions are 32-bit, so a column must
// stay below 65536.
SDownsampleSteps DownsampleFastSteps(int32_t dst_width, int32_t dst_height, int32_t src_width,
                                     int32_t src_height) {
  return {DownsampleIncrement(src_width, dst_width, 65536.0f), DownsampleIncrement(src_height, dst_height, 32768.0f),
          32768, 16384, 16};
}

// Here both axes carry 15 fraction bits, so half a pixel is 16384 on each.
SDownsampleSteps DownsampleAccurateSteps(int32_t dst_width, int32_t dst_height, int32_t src_width,
                                         int32_t src_height) {
  return {DownsampleIncrement(src_width, dst_width, 32768.0f), DownsampleIncrement(src_height, dst_height, 32768.0f),
          16384, 16384, 15};
}

// The high bits of y choose the upper source row and the low 15 weight the row below it. Output
// sizes of 1 leave nothing to do here, and the edge pass then writes the whole result.
void DownsampleBilinearFastRows(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                const uint8_t* src, int32_t src_stride, const SDownsampleSteps& steps) {
  for (int32_t i = 0; i + 1 < dst_height; ++i) {
    const uint32_t y = steps.y_start + static_cast<uint32_t>(i) * steps.y_increment;
    const uint8_t* top = src + static_cast<intptr_t>(y >> 15) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(i) * dst_stride;
    for (int32_t j = 0; j + 1 < dst_width; ++j)
      d[j] = DownsampleFastSample(top, top + src_stride, steps.x_start + static_cast<uint32_t>(j) * steps.x_increment,
                                  y & 0x7fff);
  }
}

// The sample function is given no bit count, so `steps` must come from DownsampleAccurateSteps;
// the fast steps would put columns at twice the distance.
void DownsampleBilinearAccurateRows(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                    const uint8_t* src, int32_t src_stride, const SDownsampleSteps& steps) {
  for (int32_t i = 0; i + 1 < dst_height; ++i) {
    const uint32_t y = steps.y_start + static_cast<uint32_t>(i) * steps.y_increment;
    const uint8_t* top = src + static_cast<intptr_t>(y >> 15) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(i) * dst_stride;
    for (int32_t j = 0; j + 1 < dst_width; ++j)
      d[j] = DownsampleAccurateSample(top, top + src_stride,
                                      steps.x_start + static_cast<uint32_t>(j) * steps.x_increment, y & 0x7fff);
  }
}

void DownsampleBilinearFast_c(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                              const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height) {
  const SDownsampleSteps steps = DownsampleFastSteps(dst_width, dst_height, src_width, src_height);
  DownsampleBilinearFastRows(dst, dst_stride, dst_width, dst_height, src, src_stride, steps);
  // Must get the same steps as the rows, or the edges would be sampled on a different grid from
  // the interior.
  DownsampleNearestEdges(dst, dst_stride, dst_width, dst_height, src, src_stride, steps);
}

void DownsampleBilinearAccurate_c(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                  const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height) {
  const SDownsampleSteps steps = DownsampleAccurateSteps(dst_width, dst_height, src_width, src_height);
  DownsampleBilinearAccurateRows(dst, dst_stride, dst_width, dst_height, src, src_stride, steps);
  DownsampleNearestEdges(dst, dst_stride, dst_width, dst_height, src, src_stride, steps);
}

// The portable forms go in first so that no entry is left unset, whatever bits are given.
void WelsInitDownsampleFuncs(SDownsampleKernels* kernels, uint32_t cpu_features) {
  kernels->pfDownsampleHalfW32 = DownsampleHalf_c;
  kernels->pfDownsampleHalfW16 = DownsampleHalf_c;
  kernels->pfDownsampleThird = DownsampleThird_c;
  kernels->pfDownsampleQuarter = DownsampleQuarter_c;
  kernels->pfDownsampleGeneralFast = DownsampleBilinearFast_c;
  kernels->pfDownsampleGeneralAccurate = DownsampleBilinearAccurate_c;
  if (cpu_features & CPU_FEATURE_SSE) {
    kernels->pfDownsampleHalfW32 = DownsampleHalfW32_sse;
    kernels->pfDownsampleHalfW16 = DownsampleHalfW16_sse;
    kernels->pfDownsampleQuarter = DownsampleQuarter_sse;
  }
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfDownsampleGeneralFast = DownsampleBilinearFast_sse2;
    kernels->pfDownsampleGeneralAccurate = DownsampleBilinearAccurate_sse2;
  }
  // Has no accurate general form, so that entry keeps what the earlier tests chose.
  if (cpu_features & CPU_FEATURE_SSSE3) {
    kernels->pfDownsampleHalfW32 = DownsampleHalfW32_ssse3;
    kernels->pfDownsampleHalfW16 = DownsampleHalfW16_ssse3;
    kernels->pfDownsampleThird = DownsampleThird_ssse3;
    kernels->pfDownsampleQuarter = DownsampleQuarter_ssse3;
    kernels->pfDownsampleGeneralFast = DownsampleBilinearFast_ssse3;
  }
  // The 2:1 and fast general entries stay as they were; the order of these tests decides the
  // winner, so a newer set belongs after the older ones.
  if (cpu_features & CPU_FEATURE_SSE41) {
    kernels->pfDownsampleThird = DownsampleThird_sse41;
    kernels->pfDownsampleQuarter = DownsampleQuarter_sse41;
    kernels->pfDownsampleGeneralAccurate = DownsampleBilinearAccurate_sse41;
  }
  if (cpu_features & CPU_FEATURE_AVX2) {
    kernels->pfDownsampleGeneralFast = DownsampleBilinearFast_avx2;
    kernels->pfDownsampleGeneralAccurate = DownsampleBilinearAccurate_avx2;
  }
}

}  // namespace wels
