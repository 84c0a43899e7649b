// Portable luma interpolation, H.264 clause 8.4.2.2.1.
#include <assert.h>
#include <string.h>

#include "codec/common/mc.h"
#include "codec/common/sample_math.h"

namespace wels {
namespace {

// The 6-tap sum p0 - 5 p1 + 20 p2 + 20 p3 - 5 p4 + p5 of samples `step` apart.
template <typename T>
int32_t SixTap(const T* p, intptr_t step) {
  return (p[-2 * step] + p[3 * step]) - 5 * (p[-step] + p[2 * step]) + 20 * (p[0] + p[step]);
}

constexpr int32_t kMaxCentreWidth = 17;
constexpr int32_t kBlock = 16;

void CopyLumaBlock(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                   int32_t height) {
  const size_t bytes = (width == 16 || width == 8 || width == 4) ? width : 2;
  for (int32_t y = 0; y < height; ++y)
    memcpy(dst + static_cast<intptr_t>(y) * dst_stride, src + static_cast<intptr_t>(y) * src_stride, bytes);
}

// The averaging positions: one or two half-sample (or full-sample) operands
// computed into 16x16 stack blocks, then averaged.
enum class Operand { kFull, kHor, kVer, kCen };

void Compute(Operand op, const uint8_t* src, int32_t src_stride, uint8_t* block, int32_t width, int32_t height) {
  switch (op) {
    case Operand::kFull: CopyLumaBlock(src, src_stride, block, kBlock, width, height); break;
    case Operand::kHor: WelsLumaHalfHor_c(src, src_stride, block, kBlock, width, height); break;
    case Operand::kVer: WelsLumaHalfVer_c(src, src_stride, block, kBlock, width, height); break;
    case Operand::kCen: WelsLumaHalfCentre_c(src, src_stride, block, kBlock, width, height); break;
  }
}

// avg(A at (ax, ay), B at (bx, by)): the offsets are the x+1 and y+1 shifts
// of the position table.
template <Operand kA, int kAx, int kAy, Operand kB, int kBx, int kBy>
void AveragePosition(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                     int32_t height) {
  assert(width <= kBlock && height <= kBlock);
  uint8_t a[kBlock * kBlock];
  uint8_t b[kBlock * kBlock];
  Compute(kA, src + kAx + static_cast<intptr_t>(kAy) * src_stride, src_stride, a, width, height);
  Compute(kB, src + kBx + static_cast<intptr_t>(kBy) * src_stride, src_stride, b, width, height);
  WelsSampleAverage_c(dst, dst_stride, a, kBlock, b, kBlock, width, height);
}

using O = Operand;

}  // namespace

void WelsLumaHalfHor_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    for (int32_t x = 0; x < width; ++x)
      d[x] = Clip255((SixTap(s + x, 1) + 16) >> 5);
  }
}

void WelsLumaHalfVer_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    for (int32_t x = 0; x < width; ++x)
      d[x] = Clip255((SixTap(s + x, src_stride) + 16) >> 5);
  }
}

void WelsLumaHalfCentre_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height) {
  assert(width <= kMaxCentreWidth);
  // Unrounded vertical sums of columns -2 .. width+2 (at most 10710 in
  // magnitude, so 16 bits hold them), then the horizontal tap over them.
  int16_t sums[kMaxCentreWidth + 5];
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    for (int32_t x = -2; x < width + 3; ++x)
      sums[x + 2] = static_cast<int16_t>(SixTap(s + x, src_stride));
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    for (int32_t x = 0; x < width; ++x)
      d[x] = Clip255((SixTap(sums + x + 2, 1) + 512) >> 10);
  }
}

// Indexed by fx * 4 + fy; the H.264 names of the positions beside.
const PLumaHalfFunc g_kpfMcLumaPos_c[16] = {
    CopyLumaBlock,                                   // (0,0) G
    AveragePosition<O::kFull, 0, 0, O::kVer, 0, 0>,  // (0,1) d
    WelsLumaHalfVer_c,                               // (0,2) h
    AveragePosition<O::kFull, 0, 1, O::kVer, 0, 0>,  // (0,3) n
    AveragePosition<O::kFull, 0, 0, O::kHor, 0, 0>,  // (1,0) a
    AveragePosition<O::kHor, 0, 0, O::kVer, 0, 0>,   // (1,1) e
    AveragePosition<O::kVer, 0, 0, O::kCen, 0, 0>,   // (1,2) i
    AveragePosition<O::kHor, 0, 1, O::kVer, 0, 0>,   // (1,3) p
    WelsLumaHalfHor_c,                               // (2,0) b
    AveragePosition<O::kHor, 0, 0, O::kCen, 0, 0>,   // (2,1) f
    WelsLumaHalfCentre_c,                            // (2,2) j
    AveragePosition<O::kHor, 0, 1, O::kCen, 0, 0>,   // (2,3) q
    AveragePosition<O::kFull, 1, 0, O::kHor, 0, 0>,  // (3,0) c
    AveragePosition<O::kHor, 0, 0, O::kVer, 1, 0>,   // (3,1) g
    AveragePosition<O::kVer, 1, 0, O::kCen, 0, 0>,   // (3,2) k
    AveragePosition<O::kHor, 0, 1, O::kVer, 1, 0>,   // (3,3) r
};

void WelsMcLuma_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                  int32_t mvy, int32_t width, int32_t height) {
  g_kpfMcLumaPos_c[(mvx & 3) * 4 + (mvy & 3)](src, src_stride, dst, dst_stride, width, height);
}

}  // namespace wels
