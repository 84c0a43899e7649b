/*
 * Sharpens a range of rows sixteen pixels at a time with AVX2. For each inner row the driver hands
 * blocks to SharpenBlock, which finds the window minima and maxima in bytes, widens them to 32-bit
 * lanes in two halves and lets MixLanes do the float arithmetic. CasPixel finishes the columns
 * left over, given the reciprocal so that its weight is formed the same way. Row y reads source
 * row y - 1 after output row y - 1 is written, so src and dst must not overlap.
 */
#include <immintrin.h>
#include <string.h>

#include "pxf/cas_kernels.h"

namespace pxf {
namespace {

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Eight results from eight lanes of window figures (32-bit integers).
__m256i MixLanes(__m256i mn, __m256i mx, __m256i cross_sum, __m256i centre, __m256 reciprocal) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  // Both figures are sums of two bytes, 0 to 510, so 511 - mx is at least 1. A flat area of 100
  // has mn = mx = 200, a numerator of min(200, 311) = 200 and a ratio of 1.
  const __m256i numerator = _mm256_min_epi32(mn, _mm256_sub_epi32(_mm256_set1_epi32(511), mx));
  __m256 ratio = _mm256_div_ps(_mm256_cvtepi32_ps(numerator), _mm256_cvtepi32_ps(mx));
  // With mx at 0 the ratio is NaN; _mm256_max_ps then returns its second operand, so zero has to
  // stay second.
  ratio = _mm256_min_ps(_mm256_max_ps(ratio, zero), one);
  const __m256 weight = _mm256_mul_ps(_mm256_sqrt_ps(ratio), reciprocal);
  const __m256 c = _mm256_cvtepi32_ps(centre);
  const __m256 num = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(cross_sum), weight), c);
  const __m256 den = _mm256_add_ps(_mm256_mul_ps(weight, _mm256_set1_ps(4.0f)), one);
  const __m256 out = _mm256_div_ps(num, den);
  const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), out);
  // The ordered comparison is false for NaN and infinity alike, which sends those lanes to the
  // centre value.
  const __m256 finite = _mm256_cmp_ps(magnitude, _mm256_set1_ps(INFINITY), _CMP_LT_OQ);
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(out, zero), _mm256_set1_ps(255.0f));
  __m256i result = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(centre),
                                                        _mm256_castsi256_ps(_mm256_cvttps_epi32(clamped)), finite));
  // An all-black window gives 0.
  return _mm256_andnot_si256(_mm256_cmpeq_epi32(mx, _mm256_setzero_si256()), result);
}

__m256i Low8(__m128i bytes) { return _mm256_cvtepu8_epi32(bytes); }
__m256i High8(__m128i bytes) { return _mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8)); }

// Sixteen results at columns x .. x + 15; reads columns x - 1 .. x + 16.
__m128i SharpenBlock(const uint8_t* up, const uint8_t* mid, const uint8_t* down, __m256 reciprocal) {
  const __m128i ul = Load(up - 1), uc = Load(up), ur = Load(up + 1);
  const __m128i ml = Load(mid - 1), mc = Load(mid), mr = Load(mid + 1);
  const __m128i dl = Load(down - 1), dc = Load(down), dr = Load(down + 1);
  const __m128i mn_cross = _mm_min_epu8(_mm_min_epu8(_mm_min_epu8(mc, ml), _mm_min_epu8(mr, uc)), dc);
  const __m128i mx_cross = _mm_max_epu8(_mm_max_epu8(_mm_max_epu8(mc, ml), _mm_max_epu8(mr, uc)), dc);
  const __m128i mn_all = _mm_min_epu8(_mm_min_epu8(mn_cross, _mm_min_epu8(ul, ur)), _mm_min_epu8(dl, dr));
  const __m128i mx_all = _mm_max_epu8(_mm_max_epu8(mx_cross, _mm_max_epu8(ul, ur)), _mm_max_epu8(dl, dr));
  __m256i halves[2];
  for (int h = 0; h < 2; ++h) {
    const auto widen = h == 0 ? Low8 : High8;
    const __m256i mn = _mm256_add_epi32(widen(mn_cross), widen(mn_all));
    const __m256i mx = _mm256_add_epi32(widen(mx_cross), widen(mx_all));
    const __m256i cross = _mm256_add_epi32(_mm256_add_epi32(widen(ml), widen(uc)), _mm256_add_epi32(widen(mr), widen(dc)));
    halves[h] = MixLanes(mn, mx, cross, widen(mc), reciprocal);
  }
  // _mm256_packus_epi32 packs within each 128-bit half, giving pixels 0-3, 8-11, 4-7, 12-15; 0xd8
  // swaps the middle quarters back into order.
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(halves[0], halves[1]), 0xd8);
  return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

}  // namespace

// Rows 2 to height - 3, columns 2 to width - 3; the two outer rows and
// columns are copied. Blocks of sixteen read only inside the row; the columns
// left over take the same arithmetic one pixel at a time.
void cas_sharpen_avx2(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                      float strength, int first_row, int end_row) {
  const float reciprocal = 1.0f / CasDivisor(strength);
  const __m256 reciprocals = _mm256_set1_ps(reciprocal);
  for (int y = first_row; y < end_row; ++y) {
    const uint8_t* mid = src + static_cast<int64_t>(y) * src_stride;
    uint8_t* out = dst + static_cast<int64_t>(y) * dst_stride;
    // Widths under 4 have no inner column, and the border writes below would step outside a row of
    // width 1.
    if (y < 2 || y >= height - 2 || width < 4) {
      if (out != mid) memcpy(out, mid, static_cast<size_t>(width));
      continue;
    }
    const uint8_t* up = mid - src_stride;
    const uint8_t* down = mid + src_stride;
    out[0] = mid[0];
    out[1] = mid[1];
    int x = 2;
    // At width 21 one block takes columns 2 to 17 and column 18 is left over; at width 19 no block
    // fits.
    for (; x + 16 <= width - 2; x += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), SharpenBlock(up + x, mid + x, down + x, reciprocals));
    for (; x < width - 2; ++x) out[x] = CasPixel(up, mid, down, x, width, reciprocal, true);
    out[width - 2] = mid[width - 2];
    out[width - 1] = mid[width - 1];
  }
}

}  // namespace pxf
