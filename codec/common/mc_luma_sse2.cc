// The SSE2 luma interpolation: first passes widened to 16-bit lanes.
#include <emmintrin.h>
#include <string.h>

#include "codec/common/luma_taps_sse2.h"
#include "codec/common/mc.h"
#include "codec/common/mc_luma_positions.h"
#include "codec/common/mc_luma_rows.h"

namespace wels {
namespace {

struct Sse2Kernels {
  static constexpr PLumaHalfFunc Copy = WelsLumaCopy_sse2;
  static constexpr PLumaHalfFunc Hor = WelsLumaHalfHor_sse2;
  static constexpr PLumaHalfFunc Ver = WelsLumaHalfVer_sse2;
  static constexpr PLumaHalfFunc Cen = WelsLumaHalfCentre_sse2;
  static constexpr PSampleAverageFunc Average = WelsSampleAverage_sse2;
};

}  // namespace

void WelsLumaCopy_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height) {
  const size_t bytes = (width == 16 || width == 8 || width == 4) ? width : 2;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    if (bytes == 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    else if (bytes == 8)
      StoreLow8(d, Load8Bytes(s));
    else
      memcpy(d, s, bytes);
  }
}

void WelsLumaHalfHor_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height) {
  HalfRows(src, src_stride, dst, dst_stride, width, height, [](const uint8_t* p) { return HorizontalSums8(p); },
           [](const uint8_t* p) { return HorizontalSums8<4>(p); }, WelsLumaHalfHor_c);
}

void WelsLumaHalfVer_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height) {
  HalfRows(src, src_stride, dst, dst_stride, width, height,
           [src_stride](const uint8_t* p) { return VerticalSums8(p, src_stride); },
           [src_stride](const uint8_t* p) { return VerticalSums8<4>(p, src_stride); }, WelsLumaHalfVer_c);
}

void WelsLumaHalfCentre_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                             int32_t width, int32_t height) {
  CentreRows(src, src_stride, dst, dst_stride, width, height,
             [src_stride](const uint8_t* p) { return VerticalSums8(p, src_stride); });
}

const PLumaHalfFunc (&g_kpfMcLumaPos_sse2)[16] = SLumaPositions<Sse2Kernels>::kTable;

void WelsMcLuma_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                     int32_t mvy, int32_t width, int32_t height) {
  g_kpfMcLumaPos_sse2[(mvx & 3) * 4 + (mvy & 3)](src, src_stride, dst, dst_stride, width, height);
}

}  // namespace wels
