#include <assert.h>
#include <immintrin.h>

#include "codec/common/h264_tables.h"
#include "codec/common/idct4_sse2_body.h"
#include "codec/common/reconstruction.h"
#include "codec/common/simd_lanes.h"

namespace wels {
namespace {

// The 8-wide prediction plus one residual row for all four rows.
void AddRowToFour(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, __m128i residual) {
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 4; ++y) {
    const __m128i p = _mm_unpacklo_epi8(Load8Bytes(pred + y * pred_stride), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rec + y * stride), _mm_packus_epi16(_mm_adds_epi16(p, residual), zero));
  }
}

// Two horizontally adjacent 4x4 blocks (coefficients `left` and
// `left + 16`), one per 128-bit half, inverse transformed and added to the
// 8-wide prediction. Where neither block has an AC coefficient, every
// sample of a block takes its DC as both passes leave it.
void TransformAddPair(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* left) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + 16));
  const __m256i ac_lanes = _mm256_set_epi16(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0);
  if (_mm256_testz_si256(_mm256_or_si256(a, b), ac_lanes)) {
    // DC of the left block, of the right block, each four times.
    const __m128i dcs = _mm_unpacklo_epi16(_mm256_castsi256_si128(a), _mm256_castsi256_si128(b));
    const __m128i doubled = _mm_shufflelo_epi16(dcs, _MM_SHUFFLE(1, 1, 0, 0));
    AddRowToFour(rec, stride, pred, pred_stride, RoundedShift6(_mm_unpacklo_epi32(doubled, doubled)));
    return;
  }
  const __m256i rows01 = _mm256_permute2x128_si256(a, b, 0x20);
  const __m256i rows23 = _mm256_permute2x128_si256(a, b, 0x31);
  __m256i r[4] = {rows01, _mm256_srli_si256(rows01, 8), rows23, _mm256_srli_si256(rows23, 8)};
  Transpose4x4<Lanes256>(r);
  InverseButterfly4<Lanes256>(r);
  Transpose4x4<Lanes256>(r);
  InverseButterfly4<Lanes256>(r);
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 4; ++y) {
    // Row y of the left block in the low half, of the right block in the high.
    const __m128i residual = _mm_unpacklo_epi64(_mm256_castsi256_si128(r[y]), _mm256_extracti128_si256(r[y], 1));
    const __m128i p = _mm_unpacklo_epi8(Load8Bytes(pred + y * pred_stride), zero);
    const __m128i sum = _mm_adds_epi16(p, RoundedShift6(residual));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rec + y * stride), _mm_packus_epi16(sum, zero));
  }
}

void TransformAddFour(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct) {
  TransformAddPair(rec, stride, pred, pred_stride, dct);
  TransformAddPair(rec + 4 * stride, stride, pred + 4 * pred_stride, pred_stride, dct + 32);
}

}  // namespace

void WelsIDctT4Rec_avx2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct) {
  TransformAdd4x4(rec, stride, pred, pred_stride, dct);
}

void WelsIDctFourT4Rec_avx2(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                            const int16_t* dct) {
  TransformAddFour(rec, stride, pred, pred_stride, dct);
}

void WelsIdct4x4Add_avx2(uint8_t* dst, int32_t stride, const int16_t* coef) {
  TransformAdd4x4(dst, stride, dst, stride, coef);
}

// All four blocks, whatever their counts: a block without coefficients adds
// zero, so the caller's coefficient buffers must be cleared.
void WelsIdctFour4x4_avx2(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* /*non_zero_counts*/) {
  TransformAddFour(dst, stride, dst, stride, coef);
}

// As the SSE2 form, sixteen lanes at a time; the table rows need no alignment.
void WelsDequant8x8_avx2(int16_t* dct, const int32_t (*level_scale)[64], int32_t qp) {
  assert(reinterpret_cast<uintptr_t>(dct) % 32 == 0);
  const int32_t q6 = qp / 6;
  const int32_t m = qp % 6;
  if (qp >= 12) {
    for (int i = 0; i < 64; i += 16) {
      __m256i* p = reinterpret_cast<__m256i*>(dct + i);
      const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g_kiNormAdjust8x8[m] + i));
      _mm256_store_si256(p, _mm256_mullo_epi16(_mm256_load_si256(p), _mm256_slli_epi16(n, q6 - 2)));
    }
    return;
  }
  const __m256i round = _mm256_set1_epi32(1 << (5 - q6));
  const __m128i shift = _mm_cvtsi32_si128(6 - q6);
  for (int i = 0; i < 64; i += 16) {
    __m256i* p = reinterpret_cast<__m256i*>(dct + i);
    const __m256i d = _mm256_load_si256(p);
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i wide = _mm256_cvtepi16_epi32(h == 0 ? _mm256_castsi256_si128(d) : _mm256_extracti128_si256(d, 1));
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level_scale[m] + i + 8 * h));
      half[h] = _mm256_sra_epi32(_mm256_add_epi32(_mm256_mullo_epi32(wide, s), round), shift);
    }
    // packs works per 128-bit half: restore the order of the quadwords.
    _mm256_store_si256(p, _mm256_permute4x64_epi64(_mm256_packs_epi32(half[0], half[1]), 0xd8));
  }
}

}  // namespace wels
