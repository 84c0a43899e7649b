#include <assert.h>
#include <emmintrin.h>

#include "codec/common/coded_blocks.h"
#include "codec/common/reconstruction.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

[[maybe_unused]] bool Aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// The H.264 4x4 inverse butterfly on four registers, lane by lane, in 16 bits.
void Inverse4Lanes(__m128i c[4]) {
  const __m128i e0 = _mm_add_epi16(c[0], c[2]);
  const __m128i e1 = _mm_sub_epi16(c[0], c[2]);
  const __m128i e2 = _mm_sub_epi16(_mm_srai_epi16(c[1], 1), c[3]);
  const __m128i e3 = _mm_add_epi16(c[1], _mm_srai_epi16(c[3], 1));
  c[0] = _mm_add_epi16(e0, e3);
  c[1] = _mm_add_epi16(e1, e2);
  c[2] = _mm_sub_epi16(e1, e2);
  c[3] = _mm_sub_epi16(e0, e3);
}

void TransformAdd4x4(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct) {
  assert(Aligned16(dct));
  const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(dct));
  const __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(dct + 8));
  __m128i r[4] = {first, _mm_srli_si128(first, 8), second, _mm_srli_si128(second, 8)};
  // Rows: the transpose puts element k of every row into register k.
  Transpose4x4Epi16(r);
  Inverse4Lanes(r);
  // Columns: register y now holds t[0..3][y]; transposed, register k holds
  // row k, so the butterfly runs down the columns.
  Transpose4x4Epi16(r);
  Inverse4Lanes(r);
  const __m128i round = _mm_set1_epi16(32);
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 4; ++y) {
    const __m128i residual = _mm_srai_epi16(_mm_add_epi16(r[y], round), 6);
    const __m128i p = _mm_unpacklo_epi8(Load4Bytes(pred + y * pred_stride), zero);
    Store4Bytes(rec + y * stride, _mm_packus_epi16(_mm_adds_epi16(p, residual), zero));
  }
}

void Dequant8Lanes(int16_t* dct, __m128i multipliers, int count) {
  assert(Aligned16(dct));
  for (int i = 0; i < count; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(dct + i);
    _mm_store_si128(p, _mm_mullo_epi16(_mm_load_si128(p), multipliers));
  }
}

}  // namespace

void WelsDequant4x4_sse2(int16_t* dct, const uint16_t* multipliers) {
  Dequant8Lanes(dct, _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers)), 16);
}

void WelsDequantFour4x4_sse2(int16_t* dct, const uint16_t* multipliers) {
  Dequant8Lanes(dct, _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers)), 64);
}

void WelsIDctT4Rec_sse2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct) {
  TransformAdd4x4(rec, stride, pred, pred_stride, dct);
}

void WelsIDctFourT4Rec_sse2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                            const int16_t* dct) {
  for (int k = 0; k < 4; ++k) {
    const int x = (k & 1) * 4;
    const int y = (k >> 1) * 4;
    TransformAdd4x4(rec + y * stride + x, stride, pred + y * pred_stride + x, pred_stride, dct + 16 * k);
  }
}

void WelsIDctRecI16x16Dc_sse2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                              const int16_t* dc) {
  assert(Aligned16(dc));
  const __m128i round = _mm_set1_epi16(32);
  const __m128i zero = _mm_setzero_si128();
  for (int band = 0; band < 4; ++band) {
    // The four DC residuals of this band of blocks, each repeated over its
    // four columns: lanes 0..7 for columns 0..7, 8..15 in `right`.
    const __m128i values = _mm_srai_epi16(_mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dc + 4 * band)), round), 6);
    const __m128i doubled = _mm_unpacklo_epi16(values, values);  // d0 d0 d1 d1 d2 d2 d3 d3
    const __m128i left = _mm_unpacklo_epi32(doubled, doubled);   // d0 x4, d1 x4
    const __m128i right = _mm_unpackhi_epi32(doubled, doubled);  // d2 x4, d3 x4
    for (int y = 4 * band; y < 4 * band + 4; ++y) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pred + y * pred_stride));
      const __m128i low = _mm_adds_epi16(_mm_unpacklo_epi8(p, zero), left);
      const __m128i high = _mm_adds_epi16(_mm_unpackhi_epi8(p, zero), right);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rec + y * stride), _mm_packus_epi16(low, high));
    }
  }
}

void WelsIdct4x4Add_sse2(uint8_t* dst, int32_t stride, const int16_t* coef) {
  TransformAdd4x4(dst, stride, dst, stride, coef);
}

void WelsIdctFour4x4_sse2(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts) {
  ForEachCodedBlock(dst, stride, coef, non_zero_counts, WelsIdct4x4Add_sse2);
}

}  // namespace wels
