// The SSE2 luma interpolation: first passes widened to 16-bit lanes.
#include <emmintrin.h>
#include <string.h>

#include "codec/common/kept_stride.h"
#include "codec/common/luma_taps_sse2.h"
#include "codec/common/mc.h"
#include "codec/common/mc_luma_positions.h"
#include "codec/common/mc_luma_rows.h"

namespace wels {
namespace {

// The composed positions also call these kernels with a 16-byte-stride stack block as the
// destination, so each must honour any `dst_stride` it is given.
struct Sse2Kernels {
  static constexpr PLumaHalfFunc Copy = WelsLumaCopy_sse2;
  static constexpr PLumaHalfFunc Hor = WelsLumaHalfHor_sse2;
  static constexpr PLumaHalfFunc Ver = WelsLumaHalfVer_sse2;
  static constexpr PLumaHalfFunc Cen = WelsLumaHalfCentre_sse2;
  static constexpr PSampleAverageFunc Average = WelsSampleAverage_sse2;
};

}  // namespace

// The partitions' heights 16 and 8 unrolled, a loop's count and branch
// costing as much as a row's copy; every height two rows a step, the second
// addressed from the first's pointers, an odd height's first row before.
void WelsLumaCopy_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                       int32_t height) {
  // Generic over the row copy, so each width gets its own walk with the copy built in. It captures
  // `src` and `dst` by reference and moves them as it goes, so it can run once per call.
  const auto rows = [&](auto copy_row) {
    const intptr_t s1 = src_stride, s2 = KeptStride(2 * s1);
    const intptr_t d1 = dst_stride, d2 = KeptStride(2 * d1);
    const auto two = [&] {
      copy_row(dst, src);
      copy_row(dst + d1, src + s1);
      src += s2;
      dst += d2;
    };
    // The return leaves the lambda, skipping the general loop below.
    if (height == 16) {
#pragma GCC unroll 8
      for (int32_t y = 0; y < 16; y += 2) two();
      return;
    }
    if (height == 8) {
#pragma GCC unroll 4
      for (int32_t y = 0; y < 8; y += 2) two();
      return;
    }
    // Copying one row first leaves an even count: height 5 copies one row here and then 5 >> 1 = 2
    // pairs, while height 1 leaves no pairs.
    if (height & 1) {
      copy_row(dst, src);
      src += s1;
      dst += d1;
    }
    for (int32_t pairs = height >> 1; pairs > 0; --pairs) two();
  };
  if (width == 16) {
    rows([](uint8_t* d, const uint8_t* s) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    });
  } else if (width == 8) {
    rows([](uint8_t* d, const uint8_t* s) { StoreLow8(d, Load8Bytes(s)); });
  } else if (width == 4) {
    rows([](uint8_t* d, const uint8_t* s) { memcpy(d, s, 4); });
  } else {
    // Takes every width other than 16, 8 and 4, as the portable copy does.
    rows([](uint8_t* d, const uint8_t* s) { memcpy(d, s, 2); });
  }
}

void WelsLumaHalfHor_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height) {
  // The first lambda serves widths from 8, the second widths 4 to 7. Width 17 runs groups at
  // columns 0, 8 and 9; width 5 runs four-column groups at 0 and 1. The overlapping columns are
  // simply written twice with equal values.
  HalfRows(src, src_stride, dst, dst_stride, width, height, [](const uint8_t* p) { return HorizontalSums8(p); },
           [](const uint8_t* p) { return HorizontalSums8<4>(p); }, WelsLumaHalfHor_c);
}

void WelsLumaHalfVer_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height) {
  // The row walk hands over just a column pointer, so the lambdas capture the stride they need to
  // reach the rows above and below.
  HalfRows(src, src_stride, dst, dst_stride, width, height,
           [src_stride](const uint8_t* p) { return VerticalSums8(p, src_stride); },
           [src_stride](const uint8_t* p) { return VerticalSums8<4>(p, src_stride); }, WelsLumaHalfVer_c);
}

void WelsLumaHalfCentre_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                             int32_t width, int32_t height) {
  // No four-column form is needed: even width 4 has 4 + 5 = 9 columns of vertical sums, covered by
  // eight-column groups starting at columns -2 and -1.
  CentreRows(src, src_stride, dst, dst_stride, width, height,
             [src_stride](const uint8_t* p) { return VerticalSums8(p, src_stride); });
}

const PLumaHalfFunc (&g_kpfMcLumaPos_sse2)[16] = SLumaPositions<Sse2Kernels>::kTable;

void WelsMcLuma_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                     int32_t mvy, int32_t width, int32_t height) {
  // The horizontal fraction is the major index here, matching the order of `kTable`; swapping the
  // two would transpose the positions.
  g_kpfMcLumaPos_sse2[(mvx & 3) * 4 + (mvy & 3)](src, src_stride, dst, dst_stride, width, height);
}

}  // namespace wels
