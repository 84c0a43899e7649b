#ifndef CODEC_COMMON_MC_LUMA_ROWS_H_
#define CODEC_COMMON_MC_LUMA_ROWS_H_

// The row walks of the 8-column luma interpolation forms (SSE2, SSSE3),
// given their first passes: 8 columns per step, a last group that overlaps
// the one before where the width is not a multiple of 8 (4 columns for
// widths 4 to 7), so every width from 4 reads the filter's reach and writes
// its samples only; the centre's second pass in 32 bits gives the
// standard's value on any content. Widths below 4 take the portable forms.

#include <emmintrin.h>
#include <stdint.h>

#include <type_traits>

#include "codec/common/luma_taps_sse2.h"
#include "codec/common/mc.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

constexpr int32_t kMaxLumaCentreWidth = 17;

inline void StoreLow8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// Runs `group(x)` (8 outputs from column x) over a row of `width` >= 8.
template <typename Group>
inline void Groups(int32_t width, Group group) {
  int32_t x = 0;
  for (; x + 8 <= width; x += 8)
    group(x);
  if (x < width)
    group(width - 8);
}

// `sums(p)` and `sums4(p)` give the unrounded sums of 8 and 4 columns at p;
// widths below 4 take `portable`.
template <typename Sums, typename Sums4>
void HalfRows(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
              int32_t height, Sums sums, Sums4 sums4, PLumaHalfFunc portable) {
  if (width < 4) {
    portable(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  auto rows = [&](auto count) {
#pragma GCC unroll 16
    for (int32_t y = 0; y < count; ++y) {
      const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
      uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
      if (width < 8) {
        Store4Bytes(d, HalfSamples8(sums4(s)));
        Store4Bytes(d + width - 4, HalfSamples8(sums4(s + width - 4)));
      } else {
        Groups(width, [&](int32_t x) { StoreLow8(d + x, HalfSamples8(sums(s + x))); });
      }
    }
  };
  // Width 8 at the partitions' heights 16 and 8 unrolled (no row count).
  if (width == 8 && height == 16)
    rows(std::integral_constant<int32_t, 16>());
  else if (width == 8 && height == 8)
    rows(std::integral_constant<int32_t, 8>());
  else
    rows(height);
}

// The vertical sums of columns -2 .. width + 2 of a row on the stack (8 at a
// time, the last group overlapping), then the second pass over them.
template <typename Sums>
void CentreRows(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                int32_t height, Sums vertical) {
  if (width < 4) {
    WelsLumaHalfCentre_c(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  alignas(16) int16_t sums[8 + kMaxLumaCentreWidth + 15] = {};
  int16_t* t = sums + 8;
  auto load = [](const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto centre = [&](int32_t x) {
    return CentreSamples8(load(t + x - 2), load(t + x - 1), load(t + x), load(t + x + 1), load(t + x + 2),
                          load(t + x + 3));
  };
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    Groups(width + 5, [&](int32_t x) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(t + x - 2), vertical(s + x - 2));
    });
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    if (width < 8) {
      Store4Bytes(d, centre(0));
      Store4Bytes(d + width - 4, centre(width - 4));
    } else {
      Groups(width, [&](int32_t x) { StoreLow8(d + x, centre(x)); });
    }
  }
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_MC_LUMA_ROWS_H_
