// The deblocking edge filters on 16 lines at once: one byte lane per line,
// widened to two vectors of 16-bit lanes for the arithmetic.
#include <tmmintrin.h>

#include "codec/common/deblock.h"
#include "codec/common/deblock_filters_body.h"
#include "codec/common/deblock_lines.h"

namespace wels {
namespace {

using Filters = DeblockFilters<DeblockLanes128>;
using Half = Filters::Lines;  // eight of the 16 lines

__m128i Widen(__m128i bytes, bool high) {
  const __m128i zero = _mm_setzero_si128();
  return high ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpacklo_epi8(bytes, zero);
}

Half HalfOf(Segment& s, bool high) {
  Half h;
  for (int k = 0; k < 4; ++k) {
    h.p[k] = Widen(s.p(k), high);
    h.q[k] = Widen(s.q(k), high);
  }
  return h;
}

// Writes the filtered halves back into the byte rows p2..q2.
void Narrow(Segment& s, const Half& low, const Half& high) {
  // p3 and q3 are not packed back: they keep the bytes that were loaded, and TransposeStore writes
  // those out again. Packing low before high restores the line order, and saturates each lane to
  // 0..255.
  for (int k = 0; k < 3; ++k) {
    s.p(k) = _mm_packus_epi16(low.p[k], high.p[k]);
    s.q(k) = _mm_packus_epi16(low.q[k], high.q[k]);
  }
}

// The tc values of 16 lines, sign-extended to 16 bits for the low or high
// eight lines.
__m128i TcLanes(const int8_t* tc, int lines_each, bool high) {
  const __m128i bytes = TcBytes(tc, lines_each);
  // The mask is 0xFF where a tc is negative, so -1 widens to 0xFFFF and stays -1. Interleaving
  // with zero, as in Widen, would turn it into 255, a large limit instead of "do not filter".
  const __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), bytes);
  return high ? _mm_unpackhi_epi8(bytes, sign) : _mm_unpacklo_epi8(bytes, sign);
}

// A segment filter that runs `filter` over both halves of the segment.
template <typename Filter>
auto OnHalves(Filter filter) {
  // Both halves are widened before either is filtered, and the bytes change only in Narrow. The
  // flag tells the filter which eight lines it has, which the tc lookup needs.
  return [=](Segment& s) {
    Half low = HalfOf(s, false), high = HalfOf(s, true);
    filter(low, false);
    filter(high, true);
    Narrow(s, low, high);
  };
}

// The closure keeps the `tc` pointer, not the four values, so the array must live until the filter
// has run; the kernels below run it before they return.
auto LumaLt4Filter(int32_t alpha, int32_t beta, const int8_t* tc) {
  return [=](Half& h, bool high) {
    Filters::LumaLt4(h, _mm_set1_epi16(static_cast<int16_t>(alpha)), _mm_set1_epi16(static_cast<int16_t>(beta)),
            TcLanes(tc, 4, high));
  };
}
auto LumaEq4Filter(int32_t alpha, int32_t beta) {
  // The flag is unnamed because bS 4 has no tc per line, but OnHalves passes it to whichever
  // filter it is given.
  return [=](Half& h, bool) {
    Filters::LumaEq4(h, _mm_set1_epi16(static_cast<int16_t>(alpha)), _mm_set1_epi16(static_cast<int16_t>(beta)));
  };
}
auto ChromaLt4Filter(int32_t alpha, int32_t beta, const int8_t* tc) {
  return [=](Half& h, bool high) {
    // With 2 lines per entry both halves get entries 0, 0, 1, 1, 2, 2, 3, 3, so Cb and Cr share
    // the same limits.
    Filters::ChromaLt4(h, _mm_set1_epi16(static_cast<int16_t>(alpha)), _mm_set1_epi16(static_cast<int16_t>(beta)),
              TcLanes(tc, 2, high));
  };
}
auto ChromaEq4Filter(int32_t alpha, int32_t beta) {
  return [=](Half& h, bool) {
    Filters::ChromaEq4(h, _mm_set1_epi16(static_cast<int16_t>(alpha)), _mm_set1_epi16(static_cast<int16_t>(beta)));
  };
}

}  // namespace

void WelsDeblockLumaLt4V_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  LumaV<true>(pix, stride, OnHalves(LumaLt4Filter(alpha, beta, tc)));
}
void WelsDeblockLumaLt4H_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  LumaH(pix, stride, OnHalves(LumaLt4Filter(alpha, beta, tc)));
}
void WelsDeblockLumaEq4V_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  // The strong filter can change p2 and q2 as well, so the six rows p2..q2 must be stored.
  LumaV<false>(pix, stride, OnHalves(LumaEq4Filter(alpha, beta)));
}
void WelsDeblockLumaEq4H_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  LumaH(pix, stride, OnHalves(LumaEq4Filter(alpha, beta)));
}
void WelsDeblockChromaLt4V_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                 const int8_t* tc) {
  ChromaV(cb, cr, stride, OnHalves(ChromaLt4Filter(alpha, beta, tc)));
}
void WelsDeblockChromaLt4H_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                 const int8_t* tc) {
  ChromaH(cb, cr, stride, OnHalves(ChromaLt4Filter(alpha, beta, tc)));
}
void WelsDeblockChromaEq4V_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta) {
  ChromaV(cb, cr, stride, OnHalves(ChromaEq4Filter(alpha, beta)));
}
void WelsDeblockChromaEq4H_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta) {
  ChromaH(cb, cr, stride, OnHalves(ChromaEq4Filter(alpha, beta)));
}

}  // namespace wels
