// The SSSE3 form of the three half-sample planes: the first passes as byte
// multiply-adds of tap pairs with the weights (1, -5), (20, 20), (-5, 1);
// every pair sum stays within 16 bits, so the sums equal the SSE2 ones.
#include <tmmintrin.h>

#include "codec/common/mc_planes.h"
#include "codec/common/mc_planes_blocks.h"

namespace wels {
namespace {

__m128i TapPairs(__m128i p0p1, __m128i p2p3, __m128i p4p5) {
  const __m128i outer = _mm_maddubs_epi16(p0p1, _mm_set1_epi16(static_cast<int16_t>(0xfb01)));  // (1, -5)
  const __m128i inner = _mm_maddubs_epi16(p2p3, _mm_set1_epi16(0x1414));                         // (20, 20)
  const __m128i last = _mm_maddubs_epi16(p4p5, _mm_set1_epi16(0x01fb));                          // (-5, 1)
  return _mm_add_epi16(_mm_add_epi16(outer, inner), last);
}

// Rows -2 .. 3 of 8 columns, interleaved in pairs.
__m128i VerticalSums(const uint8_t* p, intptr_t stride) {
  auto rows = [&](int a) {
    return _mm_unpacklo_epi8(Load8Bytes(p + a * stride), Load8Bytes(p + (a + 1) * stride));
  };
  return TapPairs(rows(-2), rows(0), rows(2));
}

// Columns -2 .. 13 at p, paired with their right neighbours.
__m128i HorizontalSums(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 2));
  const __m128i pairs = _mm_unpacklo_epi8(v, _mm_srli_si128(v, 1));
  const __m128i next = _mm_srli_si128(v, 2);
  const __m128i pairs2 = _mm_unpacklo_epi8(next, _mm_srli_si128(v, 3));
  const __m128i after = _mm_srli_si128(v, 4);
  const __m128i pairs4 = _mm_unpacklo_epi8(after, _mm_srli_si128(v, 5));
  return TapPairs(pairs, pairs2, pairs4);
}

}  // namespace

void WelsLumaHalfPlanes_ssse3(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                              int32_t width, int32_t height, int16_t* /*scratch*/) {
  LumaHalfPlanesBlocks16(hor, ver, cen, src, stride, width, height,
                         [stride](const uint8_t* p) { return VerticalSums(p, stride); }, HorizontalSums);
}

}  // namespace wels
