// The SSSE3 texture measure: columns folded by two horizontal adds.
#include <tmmintrin.h>

#include "codec/encoder/texture_body.h"
#include "codec/encoder/texture_measure.h"

namespace wels {
namespace {

__m128i FoldByHorizontalAdds(__m128i low, __m128i high) {
  const __m128i pairs = _mm_hadd_epi16(low, high);
  return _mm_unpacklo_epi16(_mm_hadd_epi16(pairs, pairs), _mm_setzero_si128());
}

}  // namespace

uint32_t WelsMbTextureVariance_ssse3(const uint8_t* block, int32_t stride) {
  return TextureVariance<FoldByHorizontalAdds>(block, stride);
}

}  // namespace wels
