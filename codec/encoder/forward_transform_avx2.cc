/*
 * Transforms two neighbouring blocks at once with AVX2, the left one in the low 128-bit half of
 * each register and the right one in the high half. The shared butterflies and transposes work on
 * both halves in parallel, and the results are then separated so that each block's coefficients
 * are contiguous. A macroblock or quadrant takes two such pairs, the upper before the lower. The
 * single 4x4 block uses the shared 128-bit body.
 */
#include <assert.h>
#include <immintrin.h>

#include "codec/common/simd_lanes.h"
#include "codec/encoder/dct4_sse2_body.h"
#include "codec/encoder/forward_transform.h"

namespace wels {
namespace {

// Widens to 16 bits before subtracting, because differences span -255 to 255.
__m128i Difference8(const uint8_t* src, const uint8_t* pred) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_sub_epi16(_mm_unpacklo_epi8(Load8Bytes(src), zero), _mm_unpacklo_epi8(Load8Bytes(pred), zero));
}

// Two horizontally adjacent 4x4 blocks, one per 128-bit half.
void TransformPair(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred, int32_t pred_stride) {
  __m256i r[4];
  for (int i = 0; i < 4; ++i) {
    const __m128i d = Difference8(src + i * src_stride, pred + i * pred_stride);
    // The right block's four differences are shifted down to the low lanes of the upper half,
    // where the left block's lie in the lower half.
    r[i] = _mm256_set_m128i(_mm_srli_si128(d, 8), d);
  }
  Transpose4x4<Lanes256>(r);
  ForwardButterfly4<Lanes256>(r);
  Transpose4x4<Lanes256>(r);
  ForwardButterfly4<Lanes256>(r);
  // Only the low four lanes of each half are results. After joining rows, 0x20 collects the two
  // low halves (left block) and 0x31 the two high halves (right block).
  const __m256i rows01 = _mm256_unpacklo_epi64(r[0], r[1]);
  const __m256i rows23 = _mm256_unpacklo_epi64(r[2], r[3]);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dct), _mm256_permute2x128_si256(rows01, rows23, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dct + 16), _mm256_permute2x128_si256(rows01, rows23, 0x31));
}

// Two horizontally adjacent 8x8 blocks, one per 128-bit half.
void Transform8x8Pair(int16_t* dct, const uint8_t* src, const uint8_t* pred) {
  __m256i r[8];
  for (int i = 0; i < 8; ++i)
    r[i] = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * i))),
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pred + 32 * i))));
  // The vertical pass must come first, as in the portable form, because the floor shifts make the
  // order visible.
  ForwardButterfly8<Lanes256>(r);
  Transpose8x8<Lanes256>(r);
  ForwardButterfly8<Lanes256>(r);
  for (int u = 0; u < 8; ++u) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dct + 8 * u), _mm256_castsi256_si128(r[u]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dct + 64 + 8 * u), _mm256_extracti128_si256(r[u], 1));
  }
}

}  // namespace

void WelsDctT4_avx2(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                    int32_t pred_stride) {
  Transform4x4(dct, src, src_stride, pred, pred_stride);
}

void WelsDctFourT4_avx2(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                        int32_t pred_stride) {
  TransformPair(dct, src, src_stride, pred, pred_stride);
  // Four rows down, blocks 2 and 3 start at coefficient 2 * 16 = 32.
  TransformPair(dct + 32, src + 4 * src_stride, src_stride, pred + 4 * pred_stride, pred_stride);
}

void WelsDctFourT8_avx2(int16_t* dct, const uint8_t* src, const uint8_t* pred) {
  Transform8x8Pair(dct, src, pred);
  Transform8x8Pair(dct + 128, src + 16 * 8, pred + 32 * 8);
}

}  // namespace wels
