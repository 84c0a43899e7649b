// The block zeroing form of CPU_FEATURE_SSE2: aligned 16-byte stores in
// 64-byte steps.
#include <emmintrin.h>
#include <string.h>

#include "codec/encoder/memory_zero.h"

namespace wels {

void WelsSetMemZero64Aligned_sse2(void* block, int32_t size) {
  if (size <= 0) return;
  uint8_t* p = static_cast<uint8_t*>(block);
  const __m128i zero = _mm_setzero_si128();
  int32_t left = size;
  for (; left >= 64; left -= 64, p += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), zero);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), zero);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), zero);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), zero);
  }
  memset(p, 0, static_cast<size_t>(left));
}

}  // namespace wels
