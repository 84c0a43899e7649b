// The AVX2 form of the three half-sample planes: 16 columns per step in
// 16-bit lanes, the vertical sums of a row kept on the stack for the
// centre's second pass (32 bits, exact). Rows wider than the stack row take
// the SSE2 form.
#include <immintrin.h>

#include "codec/common/luma_taps_avx2.h"
#include "codec/common/mc_planes.h"

namespace wels {
namespace {

constexpr int32_t kMaxColumns = 4096 + 128;

}  // namespace

void WelsLumaHalfPlanes_avx2(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                             int32_t width, int32_t height, int16_t* scratch) {
  const SPlaneFilterColumns c = PlaneFilterColumns(reinterpret_cast<uintptr_t>(src), width, 32);
  if (c.vertical > kMaxColumns) {
    WelsLumaHalfPlanes_sse2(hor, ver, cen, src, stride, width, height, scratch);
    return;
  }
  alignas(32) int16_t sums[16 + kMaxColumns + 16];
  int16_t* t = sums + 16;
  for (int32_t y = 0; y < height; ++y) {
    const intptr_t row = static_cast<intptr_t>(y) * stride + c.start;
    const uint8_t* s = src + row;
    for (int32_t x = -16; x < c.vertical + 16; x += 16) {
      const __m256i v = VerticalSums16(s + x, stride);
      _mm256_store_si256(reinterpret_cast<__m256i*>(t + x), v);
      if (x >= 0 && x < c.vertical)
        StoreHalfSamples16(ver + row + x, v);
    }
    for (int32_t x = 0; x < c.others; x += 16) {
      StoreCentreSamples16(cen + row + x, t + x);
      StoreHalfSamples16(hor + row + x, HorizontalSums16(s + x));
    }
  }
  _mm256_zeroupper();
}

}  // namespace wels
