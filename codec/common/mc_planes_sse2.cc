// The SSE2 forms of the three half-sample planes: the MMX extensions' row
// kernels (on XMM registers) with their outer loop, and the whole-region SSE2
// form. Both compute every written column exactly, the centre included.
#include <emmintrin.h>

#include "codec/common/luma_taps_sse2.h"
#include "codec/common/mc_planes.h"
#include "codec/common/mc_planes_blocks.h"

namespace wels {
namespace {

void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
void StoreWords(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
__m128i LoadWords(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

int32_t RoundUp8(int32_t v) { return (v + 7) & ~7; }

}  // namespace

// Columns 0 .. W - 1 (W the width rounded up to 8) into the plane and the
// scratch row; the scratch also gets the sums of columns -8 .. -1 and W ..
// W + 7, which the centre row reads, so its edge columns are exact too.
void WelsLumaHalfRowVer_mmxext(uint8_t* dst_ver, const uint8_t* src, int16_t* tmp, intptr_t stride,
                               intptr_t width) {
  const int32_t w = RoundUp8(static_cast<int32_t>(width));
  StoreWords(tmp - 8, VerticalSums8(src - 8, stride));
  for (int32_t x = 0; x < w; x += 8) {
    const __m128i t = VerticalSums8(src + x, stride);
    StoreWords(tmp + x, t);
    Store8(dst_ver + x, HalfSamples8(t));
  }
  StoreWords(tmp + w, VerticalSums8(src + w, stride));
}

void WelsLumaHalfRowCentre_mmxext(uint8_t* dst_centre, const int16_t* tmp, intptr_t width) {
  const int32_t w = RoundUp8(static_cast<int32_t>(width));
  for (int32_t x = 0; x < w; x += 8)
    Store8(dst_centre + x, CentreSamples8(LoadWords(tmp + x - 2), LoadWords(tmp + x - 1), LoadWords(tmp + x),
                                          LoadWords(tmp + x + 1), LoadWords(tmp + x + 2), LoadWords(tmp + x + 3)));
}

void WelsLumaHalfRowHor_mmxext(uint8_t* dst_hor, const uint8_t* src, intptr_t width) {
  const int32_t w = RoundUp8(static_cast<int32_t>(width));
  for (int32_t x = 0; x < w; x += 8)
    Store8(dst_hor + x, HalfSamples8(HorizontalSums8(src + x)));
}

// Rows from an 8-byte aligned start: the pointers move back by src mod 8 and
// the width grows by as much.
void WelsLumaHalfPlanes_mmxext(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                               int32_t width, int32_t height, int16_t* scratch) {
  const intptr_t k = reinterpret_cast<uintptr_t>(src) & 7;
  hor -= k;
  ver -= k;
  cen -= k;
  src -= k;
  const intptr_t w = width + k;
  for (int32_t y = 0; y < height; ++y) {
    WelsLumaHalfRowVer_mmxext(ver, src, scratch + 16, stride, w);
    WelsLumaHalfRowCentre_mmxext(cen, scratch + 16, w);
    WelsLumaHalfRowHor_mmxext(hor, src, w);
    hor += stride;
    ver += stride;
    cen += stride;
    src += stride;
  }
}

// Blocks of 16 columns from src rounded down to 16.
void WelsLumaHalfPlanes_sse2(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                             int32_t width, int32_t height, int16_t* /*scratch*/) {
  LumaHalfPlanesBlocks16(hor, ver, cen, src, stride, width, height,
                         [stride](const uint8_t* p) { return VerticalSums8(p, stride); },
                         [](const uint8_t* p) { return HorizontalSums8(p); });
}

}  // namespace wels
