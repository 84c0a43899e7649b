/*
 * SSE2 kernels that replicate a plane's edge samples into its border, all through
 * ExpandBorderSse2. The side borders are written first, row by row; the top and bottom borders are
 * then copied from the first and last extended rows, which brings the corners along. Aligned
 * stores rest on the alignment of plane and stride and on borders of 16 or 32.
 */
#include <assert.h>
#include <emmintrin.h>

#include "codec/common/expand_picture.h"

namespace wels {
namespace {

// Left and right borders as 16-byte replicated stores, then the extended top
// and bottom rows copied in 16-byte columns and, when the extended width
// leaves 8 bytes, one 8-byte column.
void ExpandBorderSse2(uint8_t* plane, int32_t stride, int32_t width, int32_t height, int32_t border) {
  // A misaligned address would fault in the aligned loads and stores below. Since border is a
  // multiple of 16, row - border is as aligned as row itself.
  assert(reinterpret_cast<uintptr_t>(plane) % 16 == 0 && stride % 16 == 0 && width % 8 == 0);
  // With width 24 the right border starts 8 bytes past an aligned address and needs unaligned
  // stores; with width 32 it is aligned.
  const bool right_aligned = width % 16 == 0;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = plane + static_cast<intptr_t>(y) * stride;
    const __m128i left = _mm_set1_epi8(static_cast<char>(row[0]));
    const __m128i right = _mm_set1_epi8(static_cast<char>(row[width - 1]));
    for (int32_t i = 0; i < border; i += 16) {
      _mm_store_si128(reinterpret_cast<__m128i*>(row - border + i), left);
      if (right_aligned)
        _mm_store_si128(reinterpret_cast<__m128i*>(row + width + i), right);
      else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + width + i), right);
    }
  }
  // Twice the border is a multiple of 32, so full leaves the same remainder as width: 24 + 32 = 56
  // gives 48 bytes of whole columns and a tail of 8.
  const int32_t full = width + 2 * border;
  const int32_t columns = full & ~15;
  const uint8_t* top = plane - border;
  const uint8_t* bottom = top + static_cast<intptr_t>(height - 1) * stride;
  // Each column is loaded once and stored border times upwards and downwards. The stores stay
  // outside rows 0 to height - 1, so the source rows remain intact for later columns.
  for (int32_t x = 0; x < columns; x += 16) {
    const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(top + x));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(bottom + x));
    for (int32_t k = 1; k <= border; ++k) {
      _mm_store_si128(reinterpret_cast<__m128i*>(plane - border - static_cast<intptr_t>(k) * stride + x), t);
      _mm_store_si128(
          reinterpret_cast<__m128i*>(plane - border + static_cast<intptr_t>(height - 1 + k) * stride + x), b);
    }
  }
  // Eight-byte stores end exactly at the border's edge; a 16-byte store would write 8 bytes beyond
  // it.
  if (columns < full) {
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + columns));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + columns));
    for (int32_t k = 1; k <= border; ++k) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(plane - border - static_cast<intptr_t>(k) * stride + columns), t);
      _mm_storel_epi64(
          reinterpret_cast<__m128i*>(plane - border + static_cast<intptr_t>(height - 1 + k) * stride + columns), b);
    }
  }
}

}  // namespace

void WelsExpandLumaBorder_sse2(uint8_t* plane, int32_t stride, int32_t width, int32_t height) {
  ExpandBorderSse2(plane, stride, width, height, kLumaBorder);
}

// Same body and border as WelsExpandChromaBorder_sse2; the aligned path is chosen inside from the
// width.
void WelsExpandChromaBorderMod16_sse2(uint8_t* plane, int32_t stride, int32_t width, int32_t height) {
  ExpandBorderSse2(plane, stride, width, height, kChromaBorder);
}

void WelsExpandChromaBorder_sse2(uint8_t* plane, int32_t stride, int32_t width, int32_t height) {
  ExpandBorderSse2(plane, stride, width, height, kChromaBorder);
}

}  // namespace wels
