// The deblocking edge filters on 16 lines at once, with all 16 lines
// widened into one vector of 16-bit lanes for the arithmetic: loaded and
// stored as the SSSE3 forms do, except the vertical luma edges, which are
// transposed in 16-bit lanes.
#include <immintrin.h>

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

// A vertical edge of 16 luma rows: the eight samples p3..q3 of row y and of
// row y + 8 widened into the two halves of one vector, so one transpose of
// both halves gives the lines' samples in the lanes `filter` takes, and a
// second one gives the rows back.
template <typename Filter>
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
  LumaV(pix, stride, LumaLt4Filter(alpha, beta, tc));
  _mm256_zeroupper();
}
void WelsDeblockLumaLt4H_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  const __m256i a = Lanes(alpha), b = Lanes(beta), tc0 = TcLanes(tc, 4);
  LumaHInWords(pix, stride, [=](Lines& l) { Filters::LumaLt4(l, a, b, tc0); });
  _mm256_zeroupper();
}
void WelsDeblockLumaEq4V_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  LumaV(pix, stride, LumaEq4Filter(alpha, beta));
  _mm256_zeroupper();
}
void WelsDeblockLumaEq4H_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  const __m256i a = Lanes(alpha), b = Lanes(beta);
  LumaHInWords(pix, stride, [=](Lines& l) { Filters::LumaEq4(l, a, b); });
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
