#include <assert.h>
#include <emmintrin.h>

#include "codec/common/simd_lanes.h"
#include "codec/common/sse2_helpers.h"
#include "codec/encoder/dct4_sse2_body.h"
#include "codec/encoder/forward_transform.h"

namespace wels {
namespace {

void Transform8x8(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred, int32_t pred_stride) {
  assert(reinterpret_cast<uintptr_t>(dct) % 16 == 0);
  const __m128i zero = _mm_setzero_si128();
  __m128i r[8];
  for (int i = 0; i < 8; ++i)
    r[i] = _mm_sub_epi16(_mm_unpacklo_epi8(Load8Bytes(src + i * src_stride), zero),
                         _mm_unpacklo_epi8(Load8Bytes(pred + i * pred_stride), zero));
  ForwardButterfly8<Lanes128>(r);      // vertical pass: register v holds t[v][0..7]
  Transpose8x8<Lanes128>(r);  // register j holds t[0..7][j]
  ForwardButterfly8<Lanes128>(r);      // horizontal pass: register u holds Y[0..7][u]
  for (int u = 0; u < 8; ++u)
    _mm_store_si128(reinterpret_cast<__m128i*>(dct + 8 * u), r[u]);
}

// Four 32-bit lanes of the luma DC Hadamard across four registers.
void Hadamard4Epi32(__m128i r[4]) {
  const __m128i s01 = _mm_add_epi32(r[0], r[1]), d01 = _mm_sub_epi32(r[0], r[1]);
  const __m128i s23 = _mm_add_epi32(r[2], r[3]), d23 = _mm_sub_epi32(r[2], r[3]);
  r[0] = _mm_add_epi32(s01, s23);
  r[1] = _mm_sub_epi32(s01, s23);
  r[2] = _mm_sub_epi32(d01, d23);
  r[3] = _mm_add_epi32(d01, d23);
}

}  // namespace

void WelsDctFourT8_sse2(int16_t* dct, const uint8_t* src, const uint8_t* pred) {
  for (int k = 0; k < 4; ++k) {
    const int x = (k & 1) * 8;
    const int y = (k >> 1) * 8;
    Transform8x8(dct + 64 * k, src + 16 * y + x, 16, pred + 32 * y + x, 32);
  }
}

void WelsHadamardT4Dc_sse2(int16_t* luma_dc, const int16_t* dct) {
  assert(reinterpret_cast<uintptr_t>(luma_dc) % 16 == 0);
  // Row y of DC values in macroblock position: block k = 4q + s lies at
  // x = 2 (q & 1) + (s & 1), y = 2 (q >> 1) + (s >> 1).
  static constexpr int kBlockAt[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
  __m128i r[4];
  for (int y = 0; y < 4; ++y)
    r[y] = _mm_setr_epi32(dct[16 * kBlockAt[y][0]], dct[16 * kBlockAt[y][1]], dct[16 * kBlockAt[y][2]],
                          dct[16 * kBlockAt[y][3]]);
  Hadamard4Epi32(r);  // register v: vertical sums, lanes x
  Transpose4x4Epi32(r);
  Hadamard4Epi32(r);  // register u: lanes v
  Transpose4x4Epi32(r);
  const __m128i one = _mm_set1_epi32(1);
  for (int v = 0; v < 4; ++v)
    r[v] = _mm_srai_epi32(_mm_add_epi32(r[v], one), 1);
  _mm_store_si128(reinterpret_cast<__m128i*>(luma_dc), _mm_packs_epi32(r[0], r[1]));
  _mm_store_si128(reinterpret_cast<__m128i*>(luma_dc + 8), _mm_packs_epi32(r[2], r[3]));
}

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
