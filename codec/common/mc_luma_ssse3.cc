// The SSSE3 luma interpolation: first passes as byte multiply-adds, the row
// walks and the exact centre of the SSE2 forms.
#include <tmmintrin.h>

#include "codec/common/luma_taps_ssse3.h"
#include "codec/common/mc.h"
#include "codec/common/mc_luma_positions.h"
#include "codec/common/mc_luma_rows.h"

namespace wels {
namespace {

struct Ssse3Kernels {
  static constexpr PLumaHalfFunc Copy = WelsLumaCopy_sse2;
  static constexpr PLumaHalfFunc Hor = WelsLumaHalfHor_ssse3;
  static constexpr PLumaHalfFunc Ver = WelsLumaHalfVer_ssse3;
  static constexpr PLumaHalfFunc Cen = WelsLumaHalfCentre_ssse3;
  static constexpr PSampleAverageFunc Average = WelsSampleAverage_sse2;
};

}  // namespace

void WelsLumaHalfHor_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                           int32_t width, int32_t height) {
  HalfRows(src, src_stride, dst, dst_stride, width, height, [](const uint8_t* p) { return HorizontalPairSums(p); },
           [](const uint8_t* p) { return HorizontalPairSums<4>(p); }, WelsLumaHalfHor_c);
}

void WelsLumaHalfVer_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                           int32_t width, int32_t height) {
  HalfRows(src, src_stride, dst, dst_stride, width, height,
           [src_stride](const uint8_t* p) { return VerticalPairSums(p, src_stride); },
           [src_stride](const uint8_t* p) { return VerticalPairSums<4>(p, src_stride); }, WelsLumaHalfVer_c);
}

void WelsLumaHalfCentre_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                              int32_t width, int32_t height) {
  CentreRows(src, src_stride, dst, dst_stride, width, height,
             [src_stride](const uint8_t* p) { return VerticalPairSums(p, src_stride); });
}

const PLumaHalfFunc (&g_kpfMcLumaPos_ssse3)[16] = SLumaPositions<Ssse3Kernels>::kTable;

void WelsMcLuma_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                      int32_t mvy, int32_t width, int32_t height) {
  g_kpfMcLumaPos_ssse3[(mvx & 3) * 4 + (mvy & 3)](src, src_stride, dst, dst_stride, width, height);
}

}  // namespace wels
