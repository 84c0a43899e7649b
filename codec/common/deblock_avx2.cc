// The deblocking edge filters on 16 lines at once, with all 16 lines
// widened into one vector of 16-bit lanes for the arithmetic: loaded and
// stored as the SSSE3 forms do, except the vertical luma edges, which are
// transposed in 16-bit lanes (the bS < 4 ones written back by their four
// middle columns alone).
#include <immintrin.h>
#include <string.h>

#include "codec/common/deblock.h"
#include "codec/common/deblock_filters_body.h"
#include "codec/common/deblock_lines.h"

namespace wels {
namespace {

using Filters = DeblockFilters<DeblockLanes256>;
using Lines = Filters::Lines;  // all 16

Lines LinesOf(Segment& s) {
  Lines l;
  for (int k = 0; k < 4; ++k) {
    l.p[k] = _mm256_cvtepu8_epi16(s.p(k));
    l.q[k] = _mm256_cvtepu8_epi16(s.q(k));
  }
  return l;
}

__m128i Narrow(__m256i words) {
  return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// Writes the filtered lines back into the byte rows p2..q2.
void Store(Segment& s, const Lines& l) {
  for (int k = 0; k < 3; ++k) {
    s.p(k) = Narrow(l.p[k]);
    s.q(k) = Narrow(l.q[k]);
  }
}

// The tc values of 16 lines (chroma: Cb's eight lines, then Cr's with the
// same entries), sign-extended to 16 bits.
__m256i TcLanes(const int8_t* tc, int lines_each) { return _mm256_cvtepi8_epi16(TcBytes(tc, lines_each)); }

__m256i Lanes(int32_t v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }

// A segment filter over all 16 lines; `filter` takes the lines and the
// alpha and beta lanes.
template <typename Filter>
auto OnLines(int32_t alpha, int32_t beta, Filter filter) {
  return [=](Segment& s) {
    Lines l = LinesOf(s);
    filter(l, Lanes(alpha), Lanes(beta));
    Store(s, l);
  };
}

// The 8 x 8 16-bit samples in each 128-bit half of v[0..7] transposed in
// place: row k of a half becomes column k. Inline, so that both calls of an
// edge keep the eight vectors in registers.
inline void Transpose8x8Words(__m256i v[8]) {
  __m256i t[8], u[8];
  for (int k = 0; k < 4; ++k) {
    t[2 * k] = _mm256_unpacklo_epi16(v[2 * k], v[2 * k + 1]);
    t[2 * k + 1] = _mm256_unpackhi_epi16(v[2 * k], v[2 * k + 1]);
  }
  for (int k = 0; k < 2; ++k) {
    u[4 * k] = _mm256_unpacklo_epi32(t[4 * k], t[4 * k + 2]);
    u[4 * k + 1] = _mm256_unpackhi_epi32(t[4 * k], t[4 * k + 2]);
    u[4 * k + 2] = _mm256_unpacklo_epi32(t[4 * k + 1], t[4 * k + 3]);
    u[4 * k + 3] = _mm256_unpackhi_epi32(t[4 * k + 1], t[4 * k + 3]);
  }
  for (int k = 0; k < 4; ++k) {
    v[2 * k] = _mm256_unpacklo_epi64(u[k], u[k + 4]);
    v[2 * k + 1] = _mm256_unpackhi_epi64(u[k], u[k + 4]);
  }
}

// Writes back only p1, p0, q0 and q1 of the 16 rows of a vertical luma edge
// (all the bS < 4 filter changes), from their columns in 16-bit lanes (rows
// 0..7 in the low halves): the four columns' bytes interleaved into one
// 32-bit word a row.
inline void StoreMiddleColumns(uint8_t* first, int32_t stride, __m256i p1, __m256i p0, __m256i q0, __m256i q1) {
  // Each half: p1 then p0 (q0 then q1) of its eight rows, bytes.
  const __m256i p = _mm256_packus_epi16(p1, p0);
  const __m256i q = _mm256_packus_epi16(q0, q1);
  const __m256i pairs = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3,
                                         11, 4, 12, 5, 13, 6, 14, 7, 15);
  const __m256i pp = _mm256_shuffle_epi8(p, pairs), qq = _mm256_shuffle_epi8(q, pairs);
  // Rows 0..3 and 8..11, rows 4..7 and 12..15: p1 p0 q0 q1 a word.
  const __m256i low = _mm256_unpacklo_epi16(pp, qq), high = _mm256_unpackhi_epi16(pp, qq);
  uint8_t* const middle = first + 2;
  const auto store_four = [middle, stride](int32_t row, __m128i r) {
    uint8_t* const at = middle + row * stride;
    const int32_t w0 = _mm_cvtsi128_si32(r), w1 = _mm_extract_epi32(r, 1), w2 = _mm_extract_epi32(r, 2),
                  w3 = _mm_extract_epi32(r, 3);
    memcpy(at, &w0, 4);
    memcpy(at + stride, &w1, 4);
    memcpy(at + 2 * stride, &w2, 4);
    memcpy(at + 3 * stride, &w3, 4);
  };
  store_four(0, _mm256_castsi256_si128(low));
  store_four(4, _mm256_castsi256_si128(high));
  store_four(8, _mm256_extracti128_si256(low, 1));
  store_four(12, _mm256_extracti128_si256(high, 1));
}

// A vertical edge of 16 luma rows: the eight samples p3..q3 of row y and of
// row y + 8 widened into the two halves of one vector, so one transpose of
// both halves gives the lines' samples in the lanes `filter` takes, and a
// second one gives the rows back; with kMiddleOnly (a filter that changes
// only p1..q1) those four columns are stored without it.
template <bool kMiddleOnly, typename Filter>
void LumaHInWords(uint8_t* pix, int32_t stride, Filter filter) {
  uint8_t* const first = pix - 4;
  __m256i v[8];
  for (int y = 0; y < 8; ++y) {
    v[y] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_cvtepu8_epi16(Load8Bytes(first + y * stride))),
                                   _mm_cvtepu8_epi16(Load8Bytes(first + (y + 8) * stride)), 1);
  }
  Transpose8x8Words(v);
  Lines l;
  for (int k = 0; k < 4; ++k) {
    l.p[k] = v[3 - k];
    l.q[k] = v[4 + k];
  }
  filter(l);
  if constexpr (kMiddleOnly) {
    StoreMiddleColumns(first, stride, l.p[1], l.p[0], l.q[0], l.q[1]);
    return;
  }
  for (int k = 0; k < 4; ++k) {
    v[3 - k] = l.p[k];
    v[4 + k] = l.q[k];
  }
  Transpose8x8Words(v);
  for (int y = 0; y < 8; y += 2) {
    // Half 0: rows y and y + 1, half 1: rows y + 8 and y + 9.
    const __m256i bytes = _mm256_packus_epi16(v[y], v[y + 1]);
    const __m128i top = _mm256_castsi256_si128(bytes), bottom = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first + y * stride), top);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first + (y + 1) * stride), _mm_srli_si128(top, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first + (y + 8) * stride), bottom);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first + (y + 9) * stride), _mm_srli_si128(bottom, 8));
  }
}

auto LumaLt4Filter(int32_t alpha, int32_t beta, const int8_t* tc) {
  const __m256i tc0 = TcLanes(tc, 4);
  return OnLines(alpha, beta, [=](Lines& l, __m256i a, __m256i b) { Filters::LumaLt4(l, a, b, tc0); });
}
auto LumaEq4Filter(int32_t alpha, int32_t beta) { return OnLines(alpha, beta, Filters::LumaEq4); }
auto ChromaLt4Filter(int32_t alpha, int32_t beta, const int8_t* tc) {
  const __m256i lanes = TcLanes(tc, 2);
  return OnLines(alpha, beta, [=](Lines& l, __m256i a, __m256i b) { Filters::ChromaLt4(l, a, b, lanes); });
}
auto ChromaEq4Filter(int32_t alpha, int32_t beta) { return OnLines(alpha, beta, Filters::ChromaEq4); }

}  // namespace

void WelsDeblockLumaLt4V_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  LumaV<true>(pix, stride, LumaLt4Filter(alpha, beta, tc));
  _mm256_zeroupper();
}
void WelsDeblockLumaLt4H_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  const __m256i a = Lanes(alpha), b = Lanes(beta), tc0 = TcLanes(tc, 4);
  LumaHInWords<true>(pix, stride, [=](Lines& l) { Filters::LumaLt4(l, a, b, tc0); });
  _mm256_zeroupper();
}
void WelsDeblockLumaEq4V_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  LumaV<false>(pix, stride, LumaEq4Filter(alpha, beta));
  _mm256_zeroupper();
}
void WelsDeblockLumaEq4H_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  const __m256i a = Lanes(alpha), b = Lanes(beta);
  LumaHInWords<false>(pix, stride, [=](Lines& l) { Filters::LumaEq4(l, a, b); });
  _mm256_zeroupper();
}
void WelsDeblockChromaLt4V_avx2(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                const int8_t* tc) {
  ChromaV(cb, cr, stride, ChromaLt4Filter(alpha, beta, tc));
  _mm256_zeroupper();
}
void WelsDeblockChromaLt4H_avx2(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                const int8_t* tc) {
  ChromaH(cb, cr, stride, ChromaLt4Filter(alpha, beta, tc));
  _mm256_zeroupper();
}
void WelsDeblockChromaEq4V_avx2(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta) {
  ChromaV(cb, cr, stride, ChromaEq4Filter(alpha, beta));
  _mm256_zeroupper();
}
void WelsDeblockChromaEq4H_avx2(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta) {
  ChromaH(cb, cr, stride, ChromaEq4Filter(alpha, beta));
  _mm256_zeroupper();
}

}  // namespace wels
