/*
 * Measures the four 8x8 blocks of a macroblock with SSE2 and exports the five picture kernels
 * built on that measure. MeasureBand covers 16 columns by 8 rows, so one pass yields a left and a
 * right block, and MeasureMacroblock runs it twice. VaaKernelsOf wraps the result in the shared
 * picture walk. Each kernel computes the full set of statistics; the kernels differ only in which
 * arrays the walk stores.
 */
#include <emmintrin.h>

#include "codec/processing/vaa.h"
#include "codec/processing/vaa_measure.h"

namespace wels {
namespace {

// Per half (8 columns) of a macroblock row band of 8 rows.
struct HalfSums {
  // _mm_sad_epu8 adds each group of eight bytes into its own 64-bit lane, which is what separates
  // the two blocks. A block sum is at most 64 * 255 = 16320.
  __m128i sad, cur_sum, ref_sum;  // two 64-bit lanes: left and right block
  // _mm_madd_epi16 adds neighbouring products, so a lane grows by at most 2 * 255 * 255 = 130050 a
  // row and 1,040,400 over 8 rows.
  __m128i square_left, square_right, ssd_left, ssd_right;  // four 32-bit lanes each
  __m128i mad;  // bytes: left block in 0..7, right in 8..15
};

// Sum of the four lanes: (a, b, c, d) becomes a+c and b+d in the low lanes, then the second step
// adds these two.
int32_t Lanes32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// Largest of the low eight bytes, folded from 8 to 4 to 2 to 1 candidates. The shifts stay within
// 64 bits, so the upper eight bytes never take part; the final mask drops leftovers of the
// folding.
int32_t MaxByte(__m128i v) {
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 32));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 16));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 8));
  return _mm_cvtsi128_si32(v) & 0xff;
}

void MeasureBand(const uint8_t* cur, const uint8_t* ref, int32_t stride, SVaaBlockStats* left,
                 SVaaBlockStats* right) {
  const __m128i zero = _mm_setzero_si128();
  HalfSums s{zero, zero, zero, zero, zero, zero, zero, zero};
  for (int32_t y = 0; y < 8; ++y) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + y * stride));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref + y * stride));
    s.sad = _mm_add_epi64(s.sad, _mm_sad_epu8(c, r));
    s.cur_sum = _mm_add_epi64(s.cur_sum, _mm_sad_epu8(c, zero));
    s.ref_sum = _mm_add_epi64(s.ref_sum, _mm_sad_epu8(r, zero));
    // Saturating subtraction gives 0 in the direction that would go negative, so the OR is the
    // absolute difference: 10 and 13 give 0 | 3 = 3.
    s.mad = _mm_max_epu8(s.mad, _mm_or_si128(_mm_subs_epu8(c, r), _mm_subs_epu8(r, c)));
    // Samples are widened to 16 bits before subtracting, so differences of -255 .. 255 keep their
    // sign and square exactly.
    const __m128i cl = _mm_unpacklo_epi8(c, zero), ch = _mm_unpackhi_epi8(c, zero);
    const __m128i dl = _mm_sub_epi16(cl, _mm_unpacklo_epi8(r, zero));
    const __m128i dh = _mm_sub_epi16(ch, _mm_unpackhi_epi8(r, zero));
    s.square_left = _mm_add_epi32(s.square_left, _mm_madd_epi16(cl, cl));
    s.square_right = _mm_add_epi32(s.square_right, _mm_madd_epi16(ch, ch));
    s.ssd_left = _mm_add_epi32(s.ssd_left, _mm_madd_epi16(dl, dl));
    s.ssd_right = _mm_add_epi32(s.ssd_right, _mm_madd_epi16(dh, dh));
  }
  auto low = [](__m128i v) { return _mm_cvtsi128_si32(v); };
  auto high = [](__m128i v) { return _mm_cvtsi128_si32(_mm_unpackhi_epi64(v, v)); };
  left->sad = low(s.sad);
  right->sad = high(s.sad);
  left->sum = low(s.cur_sum);
  right->sum = high(s.cur_sum);
  // The signed difference is the current sum minus the reference sum, positive where the current
  // block is brighter.
  left->sd = left->sum - low(s.ref_sum);
  right->sd = right->sum - high(s.ref_sum);
  left->square_sum = Lanes32(s.square_left);
  right->square_sum = Lanes32(s.square_right);
  left->ssd = Lanes32(s.ssd_left);
  right->ssd = Lanes32(s.ssd_right);
  left->mad = MaxByte(s.mad);
  // MaxByte sees only the low half, so the right block's bytes are moved down first.
  right->mad = MaxByte(_mm_unpackhi_epi64(s.mad, s.mad));
}

// Block order is top left, top right, bottom left, bottom right, which the walk stores at 4 * m +
// 0 .. 3.
void MeasureMacroblock(const uint8_t* cur, const uint8_t* ref, int32_t stride, SVaaBlockStats out[4]) {
  MeasureBand(cur, ref, stride, &out[0], &out[1]);
  const intptr_t below = static_cast<intptr_t>(8) * stride;
  MeasureBand(cur + below, ref + below, stride, &out[2], &out[3]);
}

using Sse2 = VaaKernelsOf<MeasureMacroblock>;

}  // namespace

void WelsVaaSadBgd_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sd8x8, uint8_t* mad8x8) {
  Sse2::SadBgd(cur, ref, width, height, stride, frame_sad, sad8x8, sd8x8, mad8x8);
}

void WelsVaaSadSsdBgd_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                           int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                           int32_t* ssd16x16, int32_t* sd8x8, uint8_t* mad8x8) {
  Sse2::SadSsdBgd(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16, ssd16x16, sd8x8,
                  mad8x8);
}

void WelsVaaSad_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8) {
  Sse2::Sad(cur, ref, width, height, stride, frame_sad, sad8x8);
}

void WelsVaaSadVar_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16) {
  Sse2::SadVar(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16);
}

void WelsVaaSadSsd_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                        int32_t* ssd16x16) {
  Sse2::SadSsd(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16, ssd16x16);
}

}  // namespace wels
