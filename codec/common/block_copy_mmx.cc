// The 8-byte copies selected by CPU_FEATURE_MMXEX. They move 8 bytes at a
// time in XMM registers (every x86-64 processor has SSE2), so no MMX state
// is left in use and x87 code after them needs no EMMS.
#include <emmintrin.h>
#include <xmmintrin.h>

#include "codec/common/block_copy.h"

namespace wels {
namespace {

template <int kRows>
void Copy8Wide(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  for (int y = 0; y < kRows; y += 2) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + src_stride));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), a);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + dst_stride), b);
    src += 2 * src_stride;
    dst += 2 * dst_stride;
  }
}

}  // namespace

void WelsBlockCopy8x16_mmx(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  Copy8Wide<16>(dst, dst_stride, src, src_stride);
}

void WelsBlockCopy8x8_mmx(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  // Hints the rows two and three ahead of each pair to the cache; a
  // prefetch never faults, so the hints past the block are harmless.
  for (int y = 0; y < 8; y += 2) {
    _mm_prefetch(reinterpret_cast<const char*>(src + 2 * src_stride), _MM_HINT_NTA);
    _mm_prefetch(reinterpret_cast<const char*>(src + 3 * src_stride), _MM_HINT_NTA);
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + src_stride));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), a);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + dst_stride), b);
    src += 2 * src_stride;
    dst += 2 * dst_stride;
  }
}

}  // namespace wels
