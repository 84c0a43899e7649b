/*
 * Copies 16-byte-wide blocks with SSE2, through one template whose parameters fix the row count
 * and whether the source is read with aligned loads. The destination is stored with aligned writes
 * in each form.
 */
#include <assert.h>
#include <emmintrin.h>

#include "codec/common/block_copy.h"

namespace wels {
namespace {

// Called only inside an assert, which NDEBUG removes, hence maybe_unused. The stride counts too:
// an aligned first row with a stride of 24 misaligns the second.
[[maybe_unused]] bool Aligned16(const void* p, int32_t stride) { return reinterpret_cast<uintptr_t>(p) % 16 == 0 && stride % 16 == 0; }

// Reads all rows of a group of 8 before writing them.
template <int kRows, bool kAlignedSource>
void Copy16Wide(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  assert(Aligned16(dst, dst_stride) && (!kAlignedSource || Aligned16(src, src_stride)));
  for (int group = 0; group < kRows; group += 8) {
    __m128i rows[8];
    for (int y = 0; y < 8; ++y) {
      // The row offset is widened to pointer size before the multiplication, so it cannot overflow
      // 32 bits and negative strides work.
      const __m128i* p = reinterpret_cast<const __m128i*>(src + static_cast<intptr_t>(y) * src_stride);
      rows[y] = kAlignedSource ? _mm_load_si128(p) : _mm_loadu_si128(p);
    }
    for (int y = 0; y < 8; ++y)
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + static_cast<intptr_t>(y) * dst_stride), rows[y]);
    src += 8 * static_cast<intptr_t>(src_stride);
    dst += 8 * static_cast<intptr_t>(dst_stride);
  }
}

}  // namespace

void WelsBlockCopy16x16_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  Copy16Wide<16, true>(dst, dst_stride, src, src_stride);
}

void WelsBlockCopy16x16AnySrc_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  Copy16Wide<16, false>(dst, dst_stride, src, src_stride);
}

void WelsBlockCopy16x8AnySrc_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  Copy16Wide<8, false>(dst, dst_stride, src, src_stride);
}

}  // namespace wels
