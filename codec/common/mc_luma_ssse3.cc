// The SSSE3 luma interpolation: first passes as byte multiply-adds, the row
// walks and the exact centre of the SSE2 forms.
#include <tmmintrin.h>

#include <type_traits>

#include "codec/common/luma_taps_ssse3.h"
#include "codec/common/mc.h"
#include "codec/common/mc_luma_positions.h"
#include "codec/common/mc_luma_rows.h"

namespace wels {
namespace {

// kColumns (4 or 8) columns down `rows` rows, each row loaded once: the tap
// pairs (row k, row k + 1) kept as they are made, output row y taking those
// of k = y - 2, y, y + 2. Heights 16, 8 and 4 as constants, so that the
// pairs move by renaming instead of copies.
template <int kColumns, typename Rows>
void VerticalColumns(const uint8_t* s, intptr_t stride, uint8_t* d, int32_t dst_stride, Rows rows) {
  auto load = [](const uint8_t* p) { return kColumns == 8 ? Load8Bytes(p) : Load4Bytes(p); };
  const __m128i r0 = load(s - 2 * stride), r1 = load(s - stride), r2 = load(s), r3 = load(s + stride);
  __m128i last = load(s + 2 * stride);
  __m128i back2 = _mm_unpacklo_epi8(r0, r1), back1 = _mm_unpacklo_epi8(r1, r2), here = _mm_unpacklo_epi8(r2, r3),
          next = _mm_unpacklo_epi8(r3, last);
  s += 3 * stride;
#pragma GCC unroll 16
  for (int32_t y = 0; y < rows; ++y, s += stride, d += dst_stride) {
    const __m128i row = load(s);
    const __m128i ahead = _mm_unpacklo_epi8(last, row);
    const __m128i out = HalfSamples8(LumaTapPairs(back2, here, ahead));
    if (kColumns == 8)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), out);
    else
      Store4Bytes(d, out);
    back2 = back1;
    back1 = here;
    here = next;
    next = ahead;
    last = row;
  }
}

template <int kColumns>
void VerticalGroup(const uint8_t* s, intptr_t stride, uint8_t* d, int32_t dst_stride, int32_t height) {
  if (height == 16)
    VerticalColumns<kColumns>(s, stride, d, dst_stride, std::integral_constant<int32_t, 16>());
  else if (height == 8)
    VerticalColumns<kColumns>(s, stride, d, dst_stride, std::integral_constant<int32_t, 8>());
  else if (height == 4)
    VerticalColumns<kColumns>(s, stride, d, dst_stride, std::integral_constant<int32_t, 4>());
  else
    VerticalColumns<kColumns>(s, stride, d, dst_stride, height);
}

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

// Widths 4 and multiples of 8 down each column group; the others by the
// row walk.
void WelsLumaHalfVer_ssse3(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride,
                           int32_t width, int32_t height) {
  if (width == 4) {
    VerticalGroup<4>(src, src_stride, dst, dst_stride, height);
    return;
  }
  if (width % 8 == 0) {
    for (int32_t x = 0; x < width; x += 8) VerticalGroup<8>(src + x, src_stride, dst + x, dst_stride, height);
    return;
  }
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
