#include <immintrin.h>

#include "pxf/ans_kernels.h"

namespace pxf {
namespace {

__m256i LoadBytes16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__m256i Load16(const void* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void Store16(void* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The reference kernels' values; 16 columns at a time where every load
// stays inside the row, the columns left over one at a time.
template <int kRadius, uint16_t kReciprocal>
void HighpassBoxAvx2(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                     int src_stride) {
  if (width < 2 * kRadius + 1 || rows < 2 * kRadius + 1) return;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = src + static_cast<int64_t>(y) * src_stride;
    uint16_t* sums = hsum + static_cast<int64_t>(y) * pitch;
    int c = kRadius;
    for (; c + 16 + kRadius <= width; c += 16) {
      __m256i sum = _mm256_setzero_si256();
      for (int k = -kRadius; k <= kRadius; ++k) sum = _mm256_add_epi16(sum, LoadBytes16(in + c + k));
      Store16(sums + c, sum);
    }
    for (; c < width - kRadius; ++c) {
      int sum = 0;
      for (int k = -kRadius; k <= kRadius; ++k) sum += in[c + k];
      sums[c] = static_cast<uint16_t>(sum);
    }
  }
  const __m256i reciprocal = _mm256_set1_epi16(static_cast<int16_t>(kReciprocal));
  for (int y = kRadius; y < rows - kRadius; ++y) {
    const uint8_t* in = src + static_cast<int64_t>(y) * src_stride;
    int16_t* out = residual + static_cast<int64_t>(y) * pitch;
    int c = kRadius;
    for (; c + 16 <= width - kRadius; c += 16) {
      // At most 49 x 255: the sums stay in 16 bits, the mean is the high
      // half of the unsigned product.
      __m256i sum = _mm256_setzero_si256();
      for (int k = -kRadius; k <= kRadius; ++k)
        sum = _mm256_add_epi16(sum, Load16(hsum + static_cast<int64_t>(y + k) * pitch + c));
      const __m256i mean = _mm256_mulhi_epu16(sum, reciprocal);
      Store16(out + c, _mm256_sub_epi16(LoadBytes16(in + c), mean));
    }
    for (; c < width - kRadius; ++c) {
      int32_t sum = 0;
      for (int k = -kRadius; k <= kRadius; ++k) sum += hsum[static_cast<int64_t>(y + k) * pitch + c];
      out[c] = static_cast<int16_t>(in[c] - ((sum * kReciprocal) >> 16));
    }
  }
}

}  // namespace

void ans_highpass_box7_avx2(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                            int src_stride) {
  HighpassBoxAvx2<3, 1337>(residual, src, width, rows, hsum, pitch, src_stride);
}

void ans_highpass_box5_avx2(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                            int src_stride) {
  HighpassBoxAvx2<2, 2621>(residual, src, width, rows, hsum, pitch, src_stride);
}

void ans_highpass_box3_avx2(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                            int src_stride) {
  HighpassBoxAvx2<1, 7281>(residual, src, width, rows, hsum, pitch, src_stride);
}

// Groups of 16 columns form the gain in unsigned 16-bit lanes in two
// shifts, ((((A t + B) mod 2^16) >> (shift - 8)) t mod 2^16) >> 8, which can
// be one below the reference; the columns left over take the reference.
// Where A t + B is negative (tiny strengths only, with |A t + B| t below
// 2^15) the two shifts would give the cap: those lanes take the reference
// gain instead.
void ans_enhance_avx2(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, const int16_t* residual,
                      int pitch, int width, int rows, uint16_t nr_factor, const Ans_Params& params, int slice_type,
                      int overlap, int box) {
  (void)box;
  const int first = slice_type == kAnsSliceFirst ? 0 : overlap;
  const int end = slice_type == kAnsSliceLast ? rows : rows - overlap;
  const __m256i threshold = _mm256_set1_epi16(params.threshold);
  const __m256i mag_cap = _mm256_set1_epi16(params.mag_cap);
  const __m256i coef_a = _mm256_set1_epi16(params.coef_a);
  const __m256i coef_b = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(params.coef_b)));
  const __m256i gain_cap = _mm256_set1_epi16(params.gain_cap);
  const __m128i first_shift = _mm_cvtsi32_si128(params.gain_shift - 8);
  const __m256i factor = _mm256_set1_epi16(static_cast<int16_t>(nr_factor));
  const __m256i full = _mm256_set1_epi16(256);
  const __m256i half = _mm256_set1_epi16(128);
  // Below 2^15 a negative sum shows in the sign bit.
  const bool may_go_negative = params.coef_b < 32768;
  for (int y = first; y < end; ++y) {
    const uint8_t* in = src + static_cast<int64_t>(y) * src_stride;
    uint8_t* out = dst + static_cast<int64_t>(y) * dst_stride;
    const int16_t* v = residual + static_cast<int64_t>(y) * pitch;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
      const __m256i p = LoadBytes16(in + x);
      const __m256i r = Load16(v + x);
      const __m256i a = _mm256_abs_epi16(r);
      const __m256i t = _mm256_min_epu16(_mm256_subs_epu16(a, threshold), mag_cap);
      const __m256i m = _mm256_add_epi16(_mm256_mullo_epi16(coef_a, t), coef_b);
      __m256i s = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_srl_epi16(m, first_shift), t), 8);
      s = _mm256_min_epi16(s, gain_cap);
      if (may_go_negative) {
        const __m256i negative = _mm256_cmpgt_epi16(_mm256_setzero_si256(), m);
        s = _mm256_blendv_epi8(s, _mm256_srai_epi16(_mm256_mullo_epi16(m, t), params.gain_shift), negative);
      }
      const __m256i suppressed = _mm256_sub_epi16(full, _mm256_min_epu16(_mm256_mullo_epi16(factor, a), full));
      const __m256i c = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, suppressed), half), 8);
      // p + sign (s - c), sign -1 for a negative residual and +1 otherwise.
      const __m256i d = _mm256_sub_epi16(s, c);
      const __m256i signed_d = _mm256_blendv_epi8(d, _mm256_sub_epi16(_mm256_setzero_si256(), d),
                                                  _mm256_cmpgt_epi16(_mm256_setzero_si256(), r));
      const __m256i result = _mm256_add_epi16(p, signed_d);
      const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(result, result), 0xd8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    for (; x < width; ++x) out[x] = ans_enhance_pixel(in[x], v[x], nr_factor, params);
  }
}

}  // namespace pxf
