// The AVX2 luma interpolation: blocks of 16 columns and more in 16-column
// groups (the last overlapping the one before), narrower ones by the SSSE3
// forms; the same reach, writes and exact centre as those.
#include <immintrin.h>

#include <type_traits>

#include "codec/common/luma_taps_avx2.h"
#include "codec/common/mc.h"
#include "codec/common/mc_luma_positions.h"

namespace wels {
namespace {

constexpr int32_t kMaxCentreWidth = 17;

template <typename Group>
void Groups16(int32_t width, Group group) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16)
    group(x);
  if (x < width)
    group(width - 16);
}

// body(columns) with the partitions' width 16 as a constant, so that its
// groups are known and take no loop; other widths as they are.
template <typename Body>
void WithWidth(int32_t width, Body body) {
  if (width == 16)
    body(std::integral_constant<int32_t, 16>());
  else
    body(width);
}

// A half-sample block's rows by row(dst, src) on 16 columns; the 16x16 and
// 16x8 partitions' rows unrolled (no row count).
template <typename Row16>
void GroupRows(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width, int32_t height,
               Row16 row) {
  WithWidth(width, [&](auto columns) {
    auto rows = [&](auto count) {
#pragma GCC unroll 16
      for (int32_t y = 0; y < count; ++y, src += src_stride, dst += dst_stride)
        Groups16(columns, [&](int32_t x) { row(dst + x, src + x); });
    };
    if (columns == 16 && height == 16)
      rows(std::integral_constant<int32_t, 16>());
    else if (columns == 16 && height == 8)
      rows(std::integral_constant<int32_t, 8>());
    else
      rows(height);
  });
}

// One 16-column group down its rows with the filter's six rows widened in
// registers: each source row is loaded once for the six outputs it enters.
// The partitions' heights 16 and 8 as constants, so that the window moves
// by renaming instead of copies.
template <typename Rows>
void VerticalGroup(const uint8_t* s, int32_t src_stride, uint8_t* d, int32_t dst_stride, Rows rows) {
  const intptr_t stride = src_stride;
  __m256i r0 = Widen16(s - 2 * stride), r1 = Widen16(s - stride), r2 = Widen16(s), r3 = Widen16(s + stride),
          r4 = Widen16(s + 2 * stride);
  s += 3 * stride;
#pragma GCC unroll 16
  for (int32_t y = 0; y < rows; ++y, s += stride, d += dst_stride) {
    const __m256i r5 = Widen16(s);
    StoreHalfSamples16(d, SixTap16x2(r0, r1, r2, r3, r4, r5));
    r0 = r1;
    r1 = r2;
    r2 = r3;
    r3 = r4;
    r4 = r5;
  }
}

struct Avx2Kernels {
  static constexpr PLumaHalfFunc Copy = WelsLumaCopy_sse2;
  static constexpr PLumaHalfFunc Hor = WelsLumaHalfHor_avx2;
  static constexpr PLumaHalfFunc Ver = WelsLumaHalfVer_avx2;
  static constexpr PLumaHalfFunc Cen = WelsLumaHalfCentre_avx2;
  static constexpr PSampleAverageFunc Average = WelsSampleAverage_sse2;
};

}  // namespace

void WelsLumaHalfHor_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height) {
  if (width < 16) {
    WelsLumaHalfHor_ssse3(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  GroupRows(src, src_stride, dst, dst_stride, width, height,
            [](uint8_t* d, const uint8_t* s) { StoreHalfSamples16(d, HorizontalSums16(s)); });
  _mm256_zeroupper();
}

void WelsLumaHalfVer_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                          int32_t height) {
  if (width < 16) {
    WelsLumaHalfVer_ssse3(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  WithWidth(width, [&](auto columns) {
    Groups16(columns, [&](int32_t x) {
      if (height == 16)
        VerticalGroup(src + x, src_stride, dst + x, dst_stride, std::integral_constant<int32_t, 16>());
      else if (height == 8)
        VerticalGroup(src + x, src_stride, dst + x, dst_stride, std::integral_constant<int32_t, 8>());
      else
        VerticalGroup(src + x, src_stride, dst + x, dst_stride, height);
    });
  });
  _mm256_zeroupper();
}

// Widths 16 and 17: the vertical sums of columns -2 .. width + 2 on the
// stack, 16 at a time, then the second pass over them.
void WelsLumaHalfCentre_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                             int32_t width, int32_t height) {
  if (width < 16) {
    WelsLumaHalfCentre_ssse3(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  alignas(32) int16_t sums[2 + kMaxCentreWidth + 3 + 16] = {};
  int16_t* t = sums + 2;
  WithWidth(width, [&](auto columns) {
    for (int32_t y = 0; y < height; ++y, src += src_stride, dst += dst_stride) {
      Groups16(columns + 5, [&](int32_t x) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + x - 2), VerticalSums16(src + x - 2, src_stride));
      });
      Groups16(columns, [&](int32_t x) { StoreCentreSamples16(dst + x, t + x); });
    }
  });
  _mm256_zeroupper();
}

const PLumaHalfFunc (&g_kpfMcLumaPos_avx2)[16] = SLumaPositions<Avx2Kernels>::kTable;

void WelsMcLuma_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                     int32_t mvy, int32_t width, int32_t height) {
  g_kpfMcLumaPos_avx2[(mvx & 3) * 4 + (mvy & 3)](src, src_stride, dst, dst_stride, width, height);
}

}  // namespace wels
