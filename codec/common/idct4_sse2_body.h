#ifndef CODEC_COMMON_IDCT4_SSE2_BODY_H_
#define CODEC_COMMON_IDCT4_SSE2_BODY_H_

// The 4x4 inverse transform and reconstruction in 16-bit lanes, included by
// the MMX-flag, SSE2 and AVX2 files so that each compiles it with its own
// encoding. Internal linkage: every including file gets its own copy.

#include <assert.h>

#include "codec/common/simd_lanes.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

inline void TransformAdd4x4(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct) {
  assert(reinterpret_cast<uintptr_t>(dct) % 16 == 0);
  const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(dct));
  const __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(dct + 8));
  __m128i r[4] = {first, _mm_srli_si128(first, 8), second, _mm_srli_si128(second, 8)};
  // Rows: the transpose puts element k of every row into register k.
  Transpose4x4<Lanes128>(r);
  InverseButterfly4<Lanes128>(r);
  // Columns: register y now holds t[0..3][y]; transposed, register k holds
  // row k, so the butterfly runs down the columns.
  Transpose4x4<Lanes128>(r);
  InverseButterfly4<Lanes128>(r);
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 4; ++y) {
    const __m128i residual = RoundedShift6(r[y]);
    const __m128i p = _mm_unpacklo_epi8(Load4Bytes(pred + y * pred_stride), zero);
    Store4Bytes(rec + y * stride, _mm_packus_epi16(_mm_adds_epi16(p, residual), zero));
  }
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_IDCT4_SSE2_BODY_H_
