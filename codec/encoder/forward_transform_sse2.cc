#include <assert.h>
#include <emmintrin.h>

#include "codec/common/sse2_helpers.h"
#include "codec/encoder/forward_transform.h"

namespace wels {
namespace {

// The 4x4 forward butterfly on four registers, lane by lane.
void ForwardLanes(__m128i e[4]) {
  const __m128i s03 = _mm_add_epi16(e[0], e[3]);
  const __m128i d03 = _mm_sub_epi16(e[0], e[3]);
  const __m128i s12 = _mm_add_epi16(e[1], e[2]);
  const __m128i d12 = _mm_sub_epi16(e[1], e[2]);
  e[0] = _mm_add_epi16(s03, s12);
  e[1] = _mm_add_epi16(_mm_add_epi16(d03, d03), d12);
  e[2] = _mm_sub_epi16(s03, s12);
  e[3] = _mm_sub_epi16(d03, _mm_add_epi16(d12, d12));
}

__m128i Widen4(const uint8_t* p) { return _mm_unpacklo_epi8(Load4Bytes(p), _mm_setzero_si128()); }

void Transform4x4(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred, int32_t pred_stride) {
  assert(reinterpret_cast<uintptr_t>(dct) % 16 == 0);
  __m128i r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = _mm_sub_epi16(Widen4(src + i * src_stride), Widen4(pred + i * pred_stride));
  Transpose4x4Epi16(r);  // register k: element k of every row
  ForwardLanes(r);   // register u: t[0..3][u]
  Transpose4x4Epi16(r);  // register i: t[i][0..3]
  ForwardLanes(r);   // register v: coefficients of row v
  _mm_store_si128(reinterpret_cast<__m128i*>(dct), _mm_unpacklo_epi64(r[0], r[1]));
  _mm_store_si128(reinterpret_cast<__m128i*>(dct + 8), _mm_unpacklo_epi64(r[2], r[3]));
}

}  // namespace

void WelsDctT4_sse2(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                    int32_t pred_stride) {
  Transform4x4(dct, src, src_stride, pred, pred_stride);
}

void WelsDctFourT4_sse2(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                        int32_t pred_stride) {
  for (int k = 0; k < 4; ++k) {
    const int x = (k & 1) * 4;
    const int y = (k >> 1) * 4;
    Transform4x4(dct + 16 * k, src + y * src_stride + x, src_stride, pred + y * pred_stride + x, pred_stride);
  }
}

}  // namespace wels
