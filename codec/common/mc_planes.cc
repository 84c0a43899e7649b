// The encoder's half-sample planes and the quarter-sample blocks built from
// them: a quarter sample is one plane sample or the rounded average of two.
#include <string.h>

#include "codec/common/mc.h"
#include "codec/common/mc_planes.h"
#include "codec/common/sample_math.h"

namespace wels {
namespace {

int32_t SixTap(const uint8_t* p, intptr_t step) {
  return (p[-2 * step] + p[3 * step]) - 5 * (p[-step] + p[2 * step]) + 20 * (p[0] + p[step]);
}

// The second pass over stored vertical sums. The operands promote to int, so the result, up to
// 261120 for a flat area of 255, does not wrap at 16 bits.
int32_t SixTap(const int16_t* p) { return (p[-2] + p[3]) - 5 * (p[-1] + p[2]) + 20 * (p[0] + p[1]); }

void AverageRows(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, const uint8_t* second,
                 intptr_t plane_stride, int32_t width, int32_t height) {
  // Adding 1 rounds halves up: 10 and 13 give 12.
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x)
      dst[x] = static_cast<uint8_t>((first[x] + second[x] + 1) >> 1);
    dst += dst_stride;
    first += plane_stride;
    second += plane_stride;
  }
}

}  // namespace

// The values index `planes`: 0 full, 1 horizontal, 2 vertical, 3 centre. With fx = 1 and fy = 2
// the index is 9, which averages centre and vertical. At indices 0, 2, 8 and 10 both tables agree
// and the second is not used.
const uint8_t g_kuiQuarterPlaneFirst[16] = {0, 1, 1, 1, 0, 1, 1, 1, 2, 3, 3, 3, 0, 1, 1, 1};
const uint8_t g_kuiQuarterPlaneSecond[16] = {0, 0, 1, 0, 2, 2, 3, 2, 2, 2, 3, 2, 2, 2, 3, 2};

SQuarterSources QuarterSources(const uint8_t* const planes[4], intptr_t plane_stride, int32_t mvx, int32_t mvy) {
  // Masking and shifting split negative vectors consistently: -3 becomes fraction 1 and whole
  // offset -1.
  const int32_t fx = mvx & 3;
  const int32_t fy = mvy & 3;
  const int32_t index = fy * 4 + fx;
  // Whole-sample offset in 32 bits, as the motion search computes it.
  const intptr_t offset = static_cast<int32_t>((mvy >> 2) * static_cast<int32_t>(plane_stride) + (mvx >> 2));
  SQuarterSources s;
  // At fy = 3 the nearer full or horizontal sample lies in the row below.
  s.first = planes[g_kuiQuarterPlaneFirst[index]] + offset + (fy == 3 ? plane_stride : 0);
  // Bits 0 and 2 of the index are the low bits of fx and fy, so the test holds when either
  // fraction is odd.
  s.averaged = (index & 5) != 0;
  // At fx = 3 the second operand, full or vertical, is the one a column to the right.
  s.second = s.averaged ? planes[g_kuiQuarterPlaneSecond[index]] + offset + (fx == 3 ? 1 : 0) : nullptr;
  return s;
}

SPlaneFilterColumns PlaneFilterColumns(uintptr_t src, int32_t width, int32_t block) {
  const int32_t r = static_cast<int32_t>(src % static_cast<uintptr_t>(block));
  // With remainder 5, width 16 and block 16 this gives 36 / 16 = 2 blocks. With remainder 0 it
  // gives one, yet the vertical plane still gets two.
  const int32_t blocks = (r + width + block - 1) / block;
  return {-r, (blocks < 2 ? 2 : blocks) * block, blocks * block};
}

void WelsLumaHalfPlanes_c(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                          int32_t width, int32_t height, int16_t* scratch) {
  for (int32_t y = 0; y < height; ++y) {
    const intptr_t row = static_cast<intptr_t>(y) * stride;
    const uint8_t* s = src + row;
    // The vertical plane is written from column -2 to width + 2, so it needs that margin, and
    // `scratch` needs width + 5 values.
    for (int32_t x = -2; x < width + 3; ++x) {
      const int32_t v = SixTap(s + x, stride);
      ver[row + x] = Clip255((v + 16) >> 5);
      scratch[x + 2] = static_cast<int16_t>(v);
    }
    // Needs the whole scratch row finished, since each output reads up to three columns ahead.
    for (int32_t x = 0; x < width; ++x)
      cen[row + x] = Clip255((SixTap(scratch + x + 2) + 512) >> 10);
    for (int32_t x = 0; x < width; ++x)
      hor[row + x] = Clip255((SixTap(s + x, 1) + 16) >> 5);
  }
}

void WelsQuarterBlockFromPlanes_c(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
  const SQuarterSources s = QuarterSources(planes, plane_stride, mvx, mvy);
  if (s.averaged) {
    AverageRows(dst, dst_stride, s.first, s.second, plane_stride, width, height);
    return;
  }
  for (int32_t y = 0; y < height; ++y)
    memcpy(dst + y * dst_stride, s.first + y * plane_stride, static_cast<size_t>(width));
}

const uint8_t* WelsQuarterRefFromPlanes_c(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height) {
  const SQuarterSources s = QuarterSources(planes, plane_stride, mvx, mvy);
  // The caller gets a pointer into a plane and that plane's stride, with `buffer` left untouched.
  // Otherwise `*buffer_stride` is an input, so it must be set before each call.
  if (!s.averaged) {
    *buffer_stride = plane_stride;
    return s.first;
  }
  AverageRows(buffer, *buffer_stride, s.first, s.second, plane_stride, width, height);
  return buffer;
}

}  // namespace wels
