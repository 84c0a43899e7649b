/*
 * Computes the cross-correlation eight products at a time and leaves the last dim_seq % 8 products
 * to a scalar loop. Wrapping addition gives the same total in any order, so lanes can be summed
 * separately and folded at the end. The match with the portable form depends on shifting each
 * product on its own.
 */
#include <emmintrin.h>

#include "webrtc/common_audio/sig_proc_energy.h"
#include "webrtc/common_audio/sig_proc_inline.h"

namespace webrtc {

void SigProcCrossCorrelationSse2(int32_t* out, const int16_t* seq1, const int16_t* seq2,
                                 size_t dim_seq, size_t dim_corr, int right_shifts, int step) {
  // Eight products at a time, each formed in 32 bits and shifted before it
  // is added, as in the portable form.
  const __m128i shift = _mm_cvtsi32_si128(right_shifts);
  for (size_t k = 0; k < dim_corr; ++k) {
    const int16_t* shifted = seq2 + static_cast<ptrdiff_t>(k) * step;
    __m128i sum = _mm_setzero_si128();
    size_t j = 0;
    for (; j + 8 <= dim_seq; j += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seq1 + j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shifted + j));
      // The low and high halves interleave into full 32-bit products. A pairwise multiply-add
      // would sum before shifting: two products of 1 with shift 1 must give 0, not 1.
      const __m128i low = _mm_mullo_epi16(a, b);
      const __m128i high = _mm_mulhi_epi16(a, b);
      sum = _mm_add_epi32(sum, _mm_sra_epi32(_mm_unpacklo_epi16(low, high), shift));
      sum = _mm_add_epi32(sum, _mm_sra_epi32(_mm_unpackhi_epi16(low, high), shift));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    int32_t total = _mm_cvtsi128_si32(sum);
    for (; j < dim_seq; ++j)
      total = SigProcWrapAdd32(total, (seq1[j] * shifted[j]) >> right_shifts);
    out[k] = total;
  }
}

}  // namespace webrtc
