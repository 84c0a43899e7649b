/*
 * Instantiates the trellis kernels with a totals step that loads four rates at once and computes
 * two 64-bit node scores per register.
 */
#include <tmmintrin.h>

#include "codec/encoder/trellis_body.h"
#include "codec/encoder/trellis_quant.h"

namespace wels {
namespace {

// As the SSE2 form, with the four rates of a register spread to 64-bit
// lanes by byte shuffles.
struct Ssse3Totals {
  static void Totals(const uint64_t score[8], const uint32_t rate[8], const uint64_t dist[8], uint32_t lambda2,
                     uint64_t total[8]) {
    const __m128i lambda = _mm_set1_epi32(static_cast<int32_t>(lambda2));
    // A shuffle index with its top bit set writes a zero byte, so the -1 entries zero-extend each
    // 32-bit rate into its 64-bit lane, where the unsigned multiply reads the low half.
    const __m128i low_pair = _mm_setr_epi8(0, 1, 2, 3, -1, -1, -1, -1, 4, 5, 6, 7, -1, -1, -1, -1);
    const __m128i high_pair = _mm_setr_epi8(8, 9, 10, 11, -1, -1, -1, -1, 12, 13, 14, 15, -1, -1, -1, -1);
    for (int k = 0; k < 8; k += 4) {
      const __m128i rates = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rate + k));
      const __m128i pairs[2] = {_mm_shuffle_epi8(rates, low_pair), _mm_shuffle_epi8(rates, high_pair)};
      for (int half = 0; half < 2; ++half) {
        // First node of the pair: k = 4 and half = 1 give nodes 6 and 7.
        const int j = k + 2 * half;
        const __m128i weighted = _mm_srli_epi64(_mm_mul_epu32(pairs[half], lambda), 4);
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(score + j));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dist + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(total + j), _mm_add_epi64(_mm_add_epi64(s, d), weighted));
      }
    }
  }
};

}  // namespace

WELS_DEFINE_TRELLIS_FORMS(ssse3, Ssse3Totals)

}  // namespace wels
