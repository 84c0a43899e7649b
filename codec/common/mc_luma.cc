// Portable luma interpolation, H.264 clause 8.4.2.2.1.
#include <assert.h>
#include <string.h>

#include "codec/common/mc.h"
#include "codec/common/mc_luma_positions.h"
#include "codec/common/sample_math.h"

namespace wels {
namespace {

// The 6-tap sum p0 - 5 p1 + 20 p2 + 20 p3 - 5 p4 + p5 of samples `step` apart.
template <typename T>
int32_t SixTap(const T* p, intptr_t step) {
  // The weights add up to 32, so a flat area of value 100 gives 200 - 1000 + 4000 = 3200, and the
  // callers' (sum + 16) >> 5 brings back 100.
  return (p[-2 * step] + p[3 * step]) - 5 * (p[-step] + p[2 * step]) + 20 * (p[0] + p[step]);
}

constexpr int32_t kMaxCentreWidth = 17;

void CopyLumaBlock(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                   int32_t height) {
  // Any width other than 16, 8 or 4 is copied as two bytes a row.
  const size_t bytes = (width == 16 || width == 8 || width == 4) ? width : 2;
  for (int32_t y = 0; y < height; ++y)
    memcpy(dst + static_cast<intptr_t>(y) * dst_stride, src + static_cast<intptr_t>(y) * src_stride, bytes);
}

struct PortableKernels {
  static constexpr PLumaHalfFunc Copy = CopyLumaBlock;
  static constexpr PLumaHalfFunc Hor = WelsLumaHalfHor_c;
  static constexpr PLumaHalfFunc Ver = WelsLumaHalfVer_c;
  static constexpr PLumaHalfFunc Cen = WelsLumaHalfCentre_c;
  static constexpr PSampleAverageFunc Average = WelsSampleAverage_c;
};

}  // namespace

void WelsLumaHalfHor_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    // The taps read columns -2 to width + 2 of the row. The result can leave the byte range:
    // samples 0, 0, 255, 255, 0, 0 sum to 10200, which rounds to 319 and is clipped to 255.
    for (int32_t x = 0; x < width; ++x)
      d[x] = Clip255((SixTap(s + x, 1) + 16) >> 5);
  }
}

void WelsLumaHalfVer_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    // Stepping by the stride turns the filter upright, so two rows above the block and three below
    // it must be readable.
    for (int32_t x = 0; x < width; ++x)
      d[x] = Clip255((SixTap(s + x, src_stride) + 16) >> 5);
  }
}

void WelsLumaHalfCentre_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height) {
  // A wider block would write past the end of the stack row.
  assert(width <= kMaxCentreWidth);
  // Unrounded vertical sums of columns -2 .. width+2 (at most 10710 in
  // magnitude, so 16 bits hold them), then the horizontal tap over them.
  int16_t sums[kMaxCentreWidth + 5];
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    for (int32_t x = -2; x < width + 3; ++x)
      sums[x + 2] = static_cast<int16_t>(SixTap(s + x, src_stride));
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    // Two passes scale by 32 * 32 = 1024, hence one shift by 10. Rounding the vertical sums first
    // would change the result.
    for (int32_t x = 0; x < width; ++x)
      d[x] = Clip255((SixTap(sums + x + 2, 1) + 512) >> 10);
  }
}

const PLumaHalfFunc (&g_kpfMcLumaPos_c)[16] = SLumaPositions<PortableKernels>::kTable;

void WelsMcLuma_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                  int32_t mvy, int32_t width, int32_t height) {
  // Only the quarter fractions choose the kernel, so `src` must already include the whole-sample
  // offset. For mvx = 5 and mvy = -1 the index is 1 * 4 + 3 = 7, position (1,3).
  g_kpfMcLumaPos_c[(mvx & 3) * 4 + (mvy & 3)](src, src_stride, dst, dst_stride, width, height);
}

}  // namespace wels
