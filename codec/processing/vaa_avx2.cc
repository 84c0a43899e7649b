/*
 * Measures a macroblock with AVX2 as two bands of eight rows, each band giving its left and right
 * 8x8 block at once. Byte statistics are gathered two rows at a time, squares one widened row at a
 * time, and the lanes are folded into scalars only after the last row. The results go through the
 * same VaaKernelsOf template as the portable form, so both must fill a block's statistics with the
 * same meaning and block order.
 */
#include <immintrin.h>

#include "codec/processing/vaa.h"
#include "codec/processing/vaa_measure.h"

namespace wels {
namespace {

// The upper row lands in the low half and the next row in the high half. The cast leaves the high
// half undefined until the insert fills it.
__m256i LoadTwoRows(const uint8_t* p, int32_t stride) {
  const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + stride));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(top), bottom, 1);
}

// The two 64-bit lanes of each half added: left block low, right block high.
__m128i FoldRows(__m256i v) { return _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)); }

// Adds the four 32-bit lanes: the first step adds the swapped 64-bit halves, the second the
// swapped neighbours. Lanes 1, 2, 3, 4 become 4, 6, 4, 6 and then 10 in the lowest lane.
int32_t Sum32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// Reduces only the low eight bytes, so a block held in the high half must be moved down first. The
// shifts bring in zeros, which cannot win an unsigned maximum, and the mask drops the leftover
// bytes.
int32_t MaxByte(__m128i v) {
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 32));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 16));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 8));
  return _mm_cvtsi128_si32(v) & 0xff;
}

// Eight rows of 16 columns, two rows per step: the left and the right 8x8.
void MeasureBand(const uint8_t* cur, const uint8_t* ref, int32_t stride, SVaaBlockStats* left,
                 SVaaBlockStats* right) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i sad = zero, cur_sum = zero, ref_sum = zero, mad = zero, square = zero, ssd = zero;
  for (int32_t y = 0; y < 8; y += 2) {
    const __m256i c = LoadTwoRows(cur + y * stride, stride);
    const __m256i r = LoadTwoRows(ref + y * stride, stride);
    // The instruction gives one sum per eight bytes in its own 64-bit lane, which keeps the left
    // and right blocks apart.
    sad = _mm256_add_epi64(sad, _mm256_sad_epu8(c, r));
    // A SAD against zero is the plain sum of the samples.
    cur_sum = _mm256_add_epi64(cur_sum, _mm256_sad_epu8(c, zero));
    ref_sum = _mm256_add_epi64(ref_sum, _mm256_sad_epu8(r, zero));
    // Unsigned saturation turns the negative direction into 0, so the OR is the absolute
    // difference: 10 against 250 gives 0 and 240, hence 240.
    mad = _mm256_max_epu8(mad, _mm256_or_si256(_mm256_subs_epu8(c, r), _mm256_subs_epu8(r, c)));
    // One row widened: its left 8 columns give 32-bit lanes 0..3, the right 4..7.
    for (int32_t row = 0; row < 2; ++row) {
      const __m128i cr = row ? _mm256_extracti128_si256(c, 1) : _mm256_castsi256_si128(c);
      const __m128i rr = row ? _mm256_extracti128_si256(r, 1) : _mm256_castsi256_si128(r);
      const __m256i c16 = _mm256_cvtepu8_epi16(cr);
      // Differences lie in -255..255, so 16 bits hold them with their sign.
      const __m256i d16 = _mm256_sub_epi16(c16, _mm256_cvtepu8_epi16(rr));
      // Each 32-bit lane takes the squares of two neighbouring columns, at most 2 * 65025 = 130050
      // per row and 1040400 over the eight rows.
      square = _mm256_add_epi32(square, _mm256_madd_epi16(c16, c16));
      ssd = _mm256_add_epi32(ssd, _mm256_madd_epi16(d16, d16));
    }
  }
  const __m128i sads = FoldRows(sad), cur_sums = FoldRows(cur_sum), ref_sums = FoldRows(ref_sum);
  auto high = [](__m128i v) { return _mm_cvtsi128_si32(_mm_unpackhi_epi64(v, v)); };
  left->sad = _mm_cvtsi128_si32(sads);
  right->sad = high(sads);
  left->sum = _mm_cvtsi128_si32(cur_sums);
  right->sum = high(cur_sums);
  // The signed difference sum equals the current sum minus the reference sum, so it needs no loop
  // of its own, but left->sum must be set before it.
  left->sd = left->sum - _mm_cvtsi128_si32(ref_sums);
  right->sd = right->sum - high(ref_sums);
  left->square_sum = Sum32(_mm256_castsi256_si128(square));
  right->square_sum = Sum32(_mm256_extracti128_si256(square, 1));
  left->ssd = Sum32(_mm256_castsi256_si128(ssd));
  right->ssd = Sum32(_mm256_extracti128_si256(ssd, 1));
  const __m128i mads = _mm_max_epu8(_mm256_castsi256_si128(mad), _mm256_extracti128_si256(mad, 1));
  left->mad = MaxByte(mads);
  // Moves the right block's eight bytes down to where MaxByte looks.
  right->mad = MaxByte(_mm_unpackhi_epi64(mads, mads));
}

void MeasureMacroblock(const uint8_t* cur, const uint8_t* ref, int32_t stride, SVaaBlockStats out[4]) {
  MeasureBand(cur, ref, stride, &out[0], &out[1]);
  const intptr_t below = static_cast<intptr_t>(8) * stride;
  MeasureBand(cur + below, ref + below, stride, &out[2], &out[3]);
  // Clears the upper register halves, so that SSE code run afterwards does not pay for a mix with
  // AVX state.
  _mm256_zeroupper();
}

using Avx2 = VaaKernelsOf<MeasureMacroblock>;

}  // namespace

void WelsVaaSadBgd_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sd8x8, uint8_t* mad8x8) {
  Avx2::SadBgd(cur, ref, width, height, stride, frame_sad, sad8x8, sd8x8, mad8x8);
}

void WelsVaaSadSsdBgd_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                           int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                           int32_t* ssd16x16, int32_t* sd8x8, uint8_t* mad8x8) {
  Avx2::SadSsdBgd(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16, ssd16x16, sd8x8,
                  mad8x8);
}

void WelsVaaSad_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8) {
  Avx2::Sad(cur, ref, width, height, stride, frame_sad, sad8x8);
}

void WelsVaaSadVar_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16) {
  Avx2::SadVar(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16);
}

void WelsVaaSadSsd_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                        int32_t* ssd16x16) {
  Avx2::SadSsd(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16, ssd16x16);
}

}  // namespace wels
