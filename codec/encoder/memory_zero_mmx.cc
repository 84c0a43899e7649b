// The block zeroing forms of CPU_FEATURE_MMXEX in 8- and 64-byte steps,
// written on XMM registers (every x86-64 processor has SSE2): no MMX state
// is left in use.
#include <emmintrin.h>
#include <string.h>

#include "codec/encoder/memory_zero.h"

namespace wels {

void WelsSetMemZero8_mmx(void* block, int32_t size) {
  if (size <= 0) return;
  uint8_t* p = static_cast<uint8_t*>(block);
  const __m128i zero = _mm_setzero_si128();
  int32_t left = size;
  for (; left >= 8; left -= 8, p += 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), zero);
  memset(p, 0, static_cast<size_t>(left));
}

void WelsSetMemZero64_mmx(void* block, int32_t size) {
  if (size <= 0) return;
  uint8_t* p = static_cast<uint8_t*>(block);
  const __m128i zero = _mm_setzero_si128();
  int32_t left = size;
  for (; left >= 64; left -= 64, p += 64) {
    for (int32_t i = 0; i < 64; i += 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i), zero);
  }
  memset(p, 0, static_cast<size_t>(left));
}

}  // namespace wels
