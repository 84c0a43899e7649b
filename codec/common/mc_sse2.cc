#include <emmintrin.h>

#include "codec/common/kept_stride.h"
#include "codec/common/mc.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

// Bilinear chroma over `columns` (4 or 8) samples of one row in 16-bit
// lanes; every product and sum stays below 64 * 255 + 32.
template <int kColumns>
void ChromaRows(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, const uint8_t* w,
                int32_t columns_total, int32_t height) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i w0 = _mm_set1_epi16(w[0]);
  const __m128i w1 = _mm_set1_epi16(w[1]);
  const __m128i w2 = _mm_set1_epi16(w[2]);
  const __m128i w3 = _mm_set1_epi16(w[3]);
  const __m128i round = _mm_set1_epi16(32);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    const uint8_t* b = s + src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    for (int32_t x = 0; x < columns_total; x += kColumns) {
      auto load = [](const uint8_t* p) { return kColumns == 8 ? Load8Bytes(p) : Load4Bytes(p); };
      const __m128i a0 = _mm_unpacklo_epi8(load(s + x), zero);
      const __m128i a1 = _mm_unpacklo_epi8(load(s + x + 1), zero);
      const __m128i b0 = _mm_unpacklo_epi8(load(b + x), zero);
      const __m128i b1 = _mm_unpacklo_epi8(load(b + x + 1), zero);
      __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a0, w0), _mm_mullo_epi16(a1, w1));
      sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_mullo_epi16(b0, w2), _mm_mullo_epi16(b1, w3)));
      const __m128i out = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(sum, round), 6), zero);
      if (kColumns == 8)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), out);
      else
        Store4Bytes(d + x, out);
    }
  }
}

}  // namespace

// Width 16, which the two-entry width table of the original form could not
// index, is served as two 8-wide halves; heights need no rounding, so
// nothing below the block is written.
void WelsMcChroma_sse2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                       int32_t mvy, int32_t width, int32_t height) {
  const int32_t dx = mvx & 7;
  const int32_t dy = mvy & 7;
  if (dx == 0 && dy == 0) {
    WelsLumaCopy_sse2(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  const uint8_t* w = g_kuiMcChromaWeights[dy * 8 + dx];
  if (width % 8 == 0)
    ChromaRows<8>(src, src_stride, dst, dst_stride, w, width, height);
  else if (width == 4)
    ChromaRows<4>(src, src_stride, dst, dst_stride, w, width, height);
  else
    WelsMcChroma_c(src, src_stride, dst, dst_stride, mvx, mvy, width, height);
}

// Widths of 32 and more, beyond the original two-entry table, are served in
// 16-wide steps; width 4 writes 4 samples per row, not 8. The partitions'
// heights 16 and 8 are unrolled, a loop's count and branch costing almost
// as much as a row.
void WelsSampleAverage_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src_a, int32_t stride_a,
                            const uint8_t* src_b, int32_t stride_b, int32_t width, int32_t height) {
  const auto rows = [&](auto average_row) {
    const auto next = [&]() {
      dst += dst_stride;
      src_a += stride_a;
      src_b += stride_b;
    };
    // Two rows a step, the second addressed from the first's pointers.
    const intptr_t d2 = KeptStride(2 * static_cast<intptr_t>(dst_stride));
    const intptr_t a2 = KeptStride(2 * static_cast<intptr_t>(stride_a));
    const intptr_t b2 = KeptStride(2 * static_cast<intptr_t>(stride_b));
    const auto two = [&]() {
      average_row(dst, src_a, src_b);
      average_row(dst + dst_stride, src_a + stride_a, src_b + stride_b);
      dst += d2;
      src_a += a2;
      src_b += b2;
    };
    if (height == 16) {
#pragma GCC unroll 8
      for (int32_t y = 0; y < 16; y += 2) two();
      return;
    }
    if (height == 8) {
#pragma GCC unroll 4
      for (int32_t y = 0; y < 8; y += 2) two();
      return;
    }
    for (int32_t y = 0; y < height; ++y, next()) average_row(dst, src_a, src_b);
  };
  if (width == 4) {
    rows([](uint8_t* d, const uint8_t* a, const uint8_t* b) { Store4Bytes(d, _mm_avg_epu8(Load4Bytes(a), Load4Bytes(b))); });
  } else if (width == 8) {
    rows([](uint8_t* d, const uint8_t* a, const uint8_t* b) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_avg_epu8(Load8Bytes(a), Load8Bytes(b)));
    });
  } else if (width == 16) {
    rows([](uint8_t* d, const uint8_t* a, const uint8_t* b) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_avg_epu8(va, vb));
    });
  } else {
    rows([width](uint8_t* d, const uint8_t* a, const uint8_t* b) {
      for (int32_t x = 0; x < width; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_avg_epu8(va, vb));
      }
    });
  }
}

}  // namespace wels
