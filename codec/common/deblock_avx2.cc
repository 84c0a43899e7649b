// The deblocking edge filters on 16 lines at once, as the SSSE3 forms load
// and store them, with all 16 lines widened into one vector of 16-bit lanes
// for the arithmetic.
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

// The tc bytes of 16 lines, each entry repeated over `lines_each` lanes
// (chroma: Cb's eight lines, then Cr's with the same entries), sign-extended
// to 16 bits.
__m256i TcLanes(const int8_t* tc, int lines_each) {
  int8_t lanes[16];
  for (int i = 0; i < 16; ++i)
    lanes[i] = tc[(i % (lines_each == 4 ? 16 : 8)) / lines_each];
  return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)));
}

// A segment filter over all 16 lines; `filter` takes the lines and the
// alpha and beta lanes.
template <typename Filter>
auto OnLines(int32_t alpha, int32_t beta, Filter filter) {
  return [=](Segment& s) {
    Lines l = LinesOf(s);
    filter(l, _mm256_set1_epi16(static_cast<int16_t>(alpha)), _mm256_set1_epi16(static_cast<int16_t>(beta)));
    Store(s, l);
  };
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
  LumaH(pix, stride, LumaLt4Filter(alpha, beta, tc));
  _mm256_zeroupper();
}
void WelsDeblockLumaEq4V_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  LumaV(pix, stride, LumaEq4Filter(alpha, beta));
  _mm256_zeroupper();
}
void WelsDeblockLumaEq4H_avx2(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  LumaH(pix, stride, LumaEq4Filter(alpha, beta));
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
