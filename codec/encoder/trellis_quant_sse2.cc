#include <emmintrin.h>

#include "codec/encoder/trellis_body.h"
#include "codec/encoder/trellis_quant.h"

namespace wels {
namespace {

// Two nodes per register: the 32 x 32-bit rate products in 64-bit lanes
// (PMULUDQ), shifted, added to scores and distortions (PADDQ).
struct Sse2Totals {
  static void Totals(const uint64_t score[8], const uint32_t rate[8], const uint64_t dist[8], uint32_t lambda2,
                     uint64_t total[8]) {
    const __m128i lambda = _mm_set1_epi32(static_cast<int32_t>(lambda2));
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 8; k += 2) {
      const __m128i rates = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rate + k)), zero);
      const __m128i weighted = _mm_srli_epi64(_mm_mul_epu32(rates, lambda), 4);
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(score + k));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dist + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(total + k), _mm_add_epi64(_mm_add_epi64(s, d), weighted));
    }
  }
};

}  // namespace

WELS_DEFINE_TRELLIS_FORMS(sse2, Sse2Totals)

}  // namespace wels
