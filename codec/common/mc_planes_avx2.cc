// The AVX2 form of the three half-sample planes: 16 columns per step in
// 16-bit lanes, the vertical sums of a row kept on the stack for the
// centre's second pass (32 bits, exact). Rows wider than the stack row take
// the SSE2 form.
#include <immintrin.h>

#include "codec/common/mc_planes.h"

namespace wels {
namespace {

constexpr int32_t kMaxColumns = 4096 + 128;

__m256i Widen16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__m256i SixTap(__m256i p0, __m256i p1, __m256i p2, __m256i p3, __m256i p4, __m256i p5) {
  const __m256i outer = _mm256_add_epi16(p0, p5);
  const __m256i second = _mm256_add_epi16(p1, p4);
  const __m256i inner = _mm256_add_epi16(p2, p3);
  return _mm256_add_epi16(_mm256_sub_epi16(outer, _mm256_mullo_epi16(second, _mm256_set1_epi16(5))),
                          _mm256_mullo_epi16(inner, _mm256_set1_epi16(20)));
}

// 16 bytes from 16 words, unsigned saturation, in column order.
void StoreBytes(uint8_t* p, __m256i words) {
  const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}

void StoreHalf(uint8_t* p, __m256i sums) {
  StoreBytes(p, _mm256_srai_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(16)), 5));
}

__m256i LoadSums(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// clip((a - 5 b + 20 c + 512) >> 10) over 16 columns at t; the in-lane
// interleave and pack restore the column order.
void StoreCentre(uint8_t* p, const int16_t* t) {
  const __m256i a = _mm256_add_epi16(LoadSums(t - 2), LoadSums(t + 3));
  const __m256i b = _mm256_add_epi16(LoadSums(t - 1), LoadSums(t + 2));
  const __m256i c = _mm256_add_epi16(LoadSums(t), LoadSums(t + 1));
  const __m256i ab_weights = _mm256_set1_epi32(static_cast<int32_t>(0xfffb0001u));  // (1, -5)
  const __m256i c_weights = _mm256_set1_epi16(10);                                   // (10, 10)
  const __m256i round = _mm256_set1_epi32(512);
  const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), ab_weights),
                                       _mm256_madd_epi16(_mm256_unpacklo_epi16(c, c), c_weights));
  const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), ab_weights),
                                        _mm256_madd_epi16(_mm256_unpackhi_epi16(c, c), c_weights));
  StoreBytes(p, _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(low, round), 10),
                                   _mm256_srai_epi32(_mm256_add_epi32(high, round), 10)));
}

}  // namespace

void WelsLumaHalfPlanes_avx2(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                             int32_t width, int32_t height, int16_t* scratch) {
  const SPlaneFilterColumns c = PlaneFilterColumns(reinterpret_cast<uintptr_t>(src), width, 32);
  if (c.vertical > kMaxColumns) {
    WelsLumaHalfPlanes_sse2(hor, ver, cen, src, stride, width, height, scratch);
    return;
  }
  alignas(32) int16_t sums[16 + kMaxColumns + 16];
  int16_t* t = sums + 16;
  for (int32_t y = 0; y < height; ++y) {
    const intptr_t row = static_cast<intptr_t>(y) * stride + c.start;
    const uint8_t* s = src + row;
    for (int32_t x = -16; x < c.vertical + 16; x += 16) {
      const __m256i v = SixTap(Widen16(s + x - 2 * stride), Widen16(s + x - stride), Widen16(s + x),
                               Widen16(s + x + stride), Widen16(s + x + 2 * stride), Widen16(s + x + 3 * stride));
      _mm256_store_si256(reinterpret_cast<__m256i*>(t + x), v);
      if (x >= 0 && x < c.vertical)
        StoreHalf(ver + row + x, v);
    }
    for (int32_t x = 0; x < c.others; x += 16) {
      StoreCentre(cen + row + x, t + x);
      StoreHalf(hor + row + x, SixTap(Widen16(s + x - 2), Widen16(s + x - 1), Widen16(s + x), Widen16(s + x + 1),
                                      Widen16(s + x + 2), Widen16(s + x + 3)));
    }
  }
  _mm256_zeroupper();
}

}  // namespace wels
