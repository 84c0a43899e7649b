#ifndef CODEC_ENCODER_DCT4_SSE2_BODY_H_
#define CODEC_ENCODER_DCT4_SSE2_BODY_H_

// The 4x4 forward transform in 16-bit lanes, included by the MMX-flag, SSE2
// and AVX2 files so that each compiles it with its own encoding. Internal
// linkage: every including file gets its own copy.

#include <assert.h>

#include "codec/common/simd_lanes.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

inline __m128i Widen4(const uint8_t* p) { return _mm_unpacklo_epi8(Load4Bytes(p), _mm_setzero_si128()); }

inline void Transform4x4(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred, int32_t pred_stride) {
  assert(reinterpret_cast<uintptr_t>(dct) % 16 == 0);
  __m128i r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = _mm_sub_epi16(Widen4(src + i * src_stride), Widen4(pred + i * pred_stride));
  Transpose4x4<Lanes128>(r);  // register k: element k of every row
  ForwardButterfly4<Lanes128>(r);   // register u: t[0..3][u]
  Transpose4x4<Lanes128>(r);  // register i: t[i][0..3]
  ForwardButterfly4<Lanes128>(r);   // register v: coefficients of row v
  _mm_store_si128(reinterpret_cast<__m128i*>(dct), _mm_unpacklo_epi64(r[0], r[1]));
  _mm_store_si128(reinterpret_cast<__m128i*>(dct + 8), _mm_unpacklo_epi64(r[2], r[3]));
}

}  // namespace
}  // namespace wels

#endif  // CODEC_ENCODER_DCT4_SSE2_BODY_H_
