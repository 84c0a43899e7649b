// The SSE2 texture measure (columns folded by multiply-adds with ones) and
// the 16-integer fill.
#include "codec/encoder/texture_body.h"
#include "codec/encoder/texture_measure.h"

namespace wels {
namespace {

__m128i FoldByMultiplyAdd(__m128i low, __m128i high) {
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(low, ones), _mm_madd_epi16(high, ones));
  return _mm_madd_epi16(pairs, ones);
}

}  // namespace

uint32_t WelsMbTextureVariance_sse2(const uint8_t* block, int32_t stride) {
  return TextureVariance<FoldByMultiplyAdd>(block, stride);
}

void WelsSetInt32x16_sse2(int32_t* dst, int32_t value) {
  assert(reinterpret_cast<uintptr_t>(dst) % 16 == 0);
  const __m128i v = _mm_set1_epi32(value);
  for (int i = 0; i < 16; i += 4)
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), v);
}

}  // namespace wels
