/*
 * Turns 24 count bytes in place into 0 or 1 flags, sixteen through one full vector and the last
 * eight through a half-width store.
 */
#include <emmintrin.h>

#include "codec/common/deblock.h"
#include "codec/common/sse2_helpers.h"

namespace wels {

// The unsigned byte-wise minimum with 1.
void WelsNonZeroCountToFlags_sse2(uint8_t* counts) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i* first = reinterpret_cast<__m128i*>(counts);
  _mm_storeu_si128(first, _mm_min_epu8(_mm_loadu_si128(first), one));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(counts + 16), _mm_min_epu8(Load8Bytes(counts + 16), one));
}

}  // namespace wels
