#include <assert.h>
#include <emmintrin.h>

#include "codec/common/coded_blocks.h"
#include "codec/common/h264_tables.h"
#include "codec/common/idct4_sse2_body.h"
#include "codec/common/idct8_sse2_body.h"
#include "codec/common/reconstruction.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

[[maybe_unused]] bool Aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

void Dequant8Lanes(int16_t* dct, __m128i multipliers, int count) {
  assert(Aligned16(dct));
  for (int i = 0; i < count; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(dct + i);
    _mm_store_si128(p, _mm_mullo_epi16(_mm_load_si128(p), multipliers));
  }
}

// The luma DC Hadamard across four registers of four lanes.
void Hadamard4Lanes(__m128i r[4]) {
  const __m128i s01 = _mm_add_epi16(r[0], r[1]), d01 = _mm_sub_epi16(r[0], r[1]);
  const __m128i s23 = _mm_add_epi16(r[2], r[3]), d23 = _mm_sub_epi16(r[2], r[3]);
  r[0] = _mm_add_epi16(s01, s23);
  r[1] = _mm_sub_epi16(s01, s23);
  r[2] = _mm_sub_epi16(d01, d23);
  r[3] = _mm_add_epi16(d01, d23);
}

}  // namespace

// Sums wrap in 16 bits: the low 16 bits of the product with the multiplier
// are those of the portable form's 32-bit sum, so every input agrees.
void WelsDequantIHadamard4x4_sse2(int16_t* dct, uint16_t multiplier) {
  assert(Aligned16(dct));
  const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(dct));
  const __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(dct + 8));
  __m128i r[4] = {first, _mm_srli_si128(first, 8), second, _mm_srli_si128(second, 8)};
  Hadamard4Lanes(r);
  Transpose4x4<Lanes128>(r);
  Hadamard4Lanes(r);
  Transpose4x4<Lanes128>(r);
  const __m128i mf = _mm_set1_epi16(static_cast<int16_t>(multiplier));
  _mm_store_si128(reinterpret_cast<__m128i*>(dct), _mm_mullo_epi16(_mm_unpacklo_epi64(r[0], r[1]), mf));
  _mm_store_si128(reinterpret_cast<__m128i*>(dct + 8), _mm_mullo_epi16(_mm_unpacklo_epi64(r[2], r[3]), mf));
}

// From QP 12 on the product with N << (QP / 6 - 2) from the built-in
// normalisation table, which equals the rule for the default table S = 16 N;
// below, S (whose entries must fit 16 bits) with the rounding shift, packed
// with signed saturation.
void WelsDequant8x8_sse2(int16_t* dct, const int32_t (*level_scale)[64], int32_t qp) {
  assert(Aligned16(dct));
  const int32_t q6 = qp / 6;
  const int32_t m = qp % 6;
  if (qp >= 12) {
    for (int i = 0; i < 64; i += 8) {
      __m128i* p = reinterpret_cast<__m128i*>(dct + i);
      const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g_kiNormAdjust8x8[m] + i));
      _mm_store_si128(p, _mm_mullo_epi16(_mm_load_si128(p), _mm_slli_epi16(n, q6 - 2)));
    }
    return;
  }
  const __m128i round = _mm_set1_epi32(1 << (5 - q6));
  const __m128i shift = _mm_cvtsi32_si128(6 - q6);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(dct + i);
    const __m128i d = _mm_load_si128(p);
    const __m128i s = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(level_scale[m] + i)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(level_scale[m] + i + 4)));
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(d, zero), _mm_unpacklo_epi16(s, zero));
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(d, zero), _mm_unpackhi_epi16(s, zero));
    _mm_store_si128(p, _mm_packs_epi32(_mm_sra_epi32(_mm_add_epi32(low, round), shift),
                                       _mm_sra_epi32(_mm_add_epi32(high, round), shift)));
  }
}

void WelsIDctT8Rec_sse2(uint8_t* rec, int16_t* dct) { IDct8RecLanes(rec, dct); }

void WelsIDctFourT8Rec_sse2(uint8_t* rec, int16_t* dct) { IDctFourT8RecLanes(rec, dct); }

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
  const __m128i zero = _mm_setzero_si128();
  for (int band = 0; band < 4; ++band) {
    // The four DC residuals of this band of blocks, each repeated over its
    // four columns: lanes 0..7 for columns 0..7, 8..15 in `right`.
    const __m128i values = RoundedShift6(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dc + 4 * band)));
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
