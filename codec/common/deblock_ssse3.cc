// The deblocking edge filters on 16 lines at once: one byte lane per line,
// widened to two vectors of 16-bit lanes for the arithmetic, so every sum is
// exact and the results are the portable ones for any samples.
#include <string.h>
#include <tmmintrin.h>

#include "codec/common/deblock.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

// The rows p3, p2, p1, p0, q0, q1, q2, q3 of 16 lines, one byte per line.
struct Segment {
  __m128i row[8];
  __m128i& p(int k) { return row[3 - k]; }
  __m128i& q(int k) { return row[4 + k]; }
};

// Eight lines in 16-bit lanes.
struct Half {
  __m128i p[4], q[4];
};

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
  for (int k = 0; k < 3; ++k) {
    s.p(k) = _mm_packus_epi16(low.p[k], high.p[k]);
    s.q(k) = _mm_packus_epi16(low.q[k], high.q[k]);
  }
}

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

__m128i Below(__m128i a, __m128i limit) { return _mm_cmplt_epi16(a, limit); }

__m128i AbsDiff(__m128i a, __m128i b) { return _mm_abs_epi16(_mm_sub_epi16(a, b)); }

__m128i Clip3(__m128i low, __m128i high, __m128i x) { return _mm_min_epi16(_mm_max_epi16(x, low), high); }

__m128i FilterCondition(const Half& h, __m128i alpha, __m128i beta) {
  return _mm_and_si128(Below(AbsDiff(h.p[0], h.q[0]), alpha),
                       _mm_and_si128(Below(AbsDiff(h.p[1], h.p[0]), beta), Below(AbsDiff(h.q[1], h.q[0]), beta)));
}

// (4 (q0 - p0) + (p1 - q1) + 4) >> 3 clipped to +-t, applied to p0 and q0
// of the lanes in `mask`; the clip to 0..255 comes with the narrowing.
void ApplyDelta(Half& h, __m128i t, __m128i mask) {
  const __m128i raw = _mm_srai_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(h.q[0], h.p[0]), 2), _mm_sub_epi16(h.p[1], h.q[1])),
                    _mm_set1_epi16(4)),
      3);
  const __m128i delta = _mm_and_si128(mask, Clip3(_mm_sub_epi16(_mm_setzero_si128(), t), t, raw));
  h.p[0] = _mm_add_epi16(h.p[0], delta);
  h.q[0] = _mm_sub_epi16(h.q[0], delta);
}

void LumaLt4(Half& h, __m128i alpha, __m128i beta, __m128i tc0) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i mask = _mm_and_si128(FilterCondition(h, alpha, beta), _mm_cmpgt_epi16(tc0, _mm_set1_epi16(-1)));
  const __m128i filter_p1 = _mm_and_si128(mask, Below(AbsDiff(h.p[2], h.p[0]), beta));
  const __m128i filter_q1 = _mm_and_si128(mask, Below(AbsDiff(h.q[2], h.q[0]), beta));
  const __m128i m = _mm_avg_epu16(h.p[0], h.q[0]);  // (p0 + q0 + 1) >> 1
  const __m128i minus_tc0 = _mm_sub_epi16(zero, tc0);
  const __m128i dp1 = Clip3(minus_tc0, tc0, _mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(h.p[2], m), _mm_slli_epi16(h.p[1], 1)), 1));
  const __m128i dq1 = Clip3(minus_tc0, tc0, _mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(h.q[2], m), _mm_slli_epi16(h.q[1], 1)), 1));
  // tc0 + 1 for each side filtered: the masks are -1 there.
  const __m128i t = _mm_sub_epi16(_mm_sub_epi16(tc0, filter_p1), filter_q1);
  ApplyDelta(h, t, mask);  // reads p1 and q1 from before their update
  h.p[1] = _mm_add_epi16(h.p[1], _mm_and_si128(filter_p1, dp1));
  h.q[1] = _mm_add_epi16(h.q[1], _mm_and_si128(filter_q1, dq1));
}

// One side of the bS 4 filter: `x` the near side's samples x0..x3, `y` the far side's.
void StrongSide(__m128i x[4], const __m128i y[4], __m128i strong, __m128i mask) {
  const __m128i two = _mm_set1_epi16(2), four = _mm_set1_epi16(4);
  const __m128i x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], y0 = y[0], y1 = y[1];
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(x0, x1), y0);  // x0 + x1 + y0
  // x0 from x2 + 2 x1 + 2 x0 + 2 y0 + y1, x1 from x2 + x1 + x0 + y0,
  // x2 from 2 x3 + 3 x2 + x1 + x0 + y0; the weak x0 from 2 x1 + x0 + y1.
  const __m128i strong0 = _mm_srai_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(x2, _mm_slli_epi16(sum, 1)), y1), four), 3);
  const __m128i strong1 = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(x2, sum), two), 2);
  const __m128i strong2 = _mm_srai_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(x3, 1), _mm_add_epi16(_mm_slli_epi16(x2, 1), x2)),
                    _mm_add_epi16(sum, four)),
      3);
  const __m128i weak0 = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(x1, 1), x0), _mm_add_epi16(y1, two)), 2);
  const __m128i apply_strong = _mm_and_si128(mask, strong);
  x[0] = Select(mask, Select(strong, strong0, weak0), x0);
  x[1] = Select(apply_strong, strong1, x1);
  x[2] = Select(apply_strong, strong2, x2);
}

void LumaEq4(Half& h, __m128i alpha, __m128i beta) {
  const __m128i mask = FilterCondition(h, alpha, beta);
  const __m128i near = Below(AbsDiff(h.p[0], h.q[0]), _mm_add_epi16(_mm_srai_epi16(alpha, 2), _mm_set1_epi16(2)));
  const __m128i strong_p = _mm_and_si128(near, Below(AbsDiff(h.p[2], h.p[0]), beta));
  const __m128i strong_q = _mm_and_si128(near, Below(AbsDiff(h.q[2], h.q[0]), beta));
  const Half before = h;
  StrongSide(h.p, before.q, strong_p, mask);
  StrongSide(h.q, before.p, strong_q, mask);
}

void ChromaLt4(Half& h, __m128i alpha, __m128i beta, __m128i tc) {
  const __m128i mask = _mm_and_si128(FilterCondition(h, alpha, beta), _mm_cmpgt_epi16(tc, _mm_setzero_si128()));
  ApplyDelta(h, tc, mask);
}

void ChromaEq4(Half& h, __m128i alpha, __m128i beta) {
  const __m128i mask = FilterCondition(h, alpha, beta);
  const __m128i two = _mm_set1_epi16(2);
  const __m128i p0 = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(h.p[1], 1), h.p[0]), _mm_add_epi16(h.q[1], two)), 2);
  const __m128i q0 = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(h.q[1], 1), h.q[0]), _mm_add_epi16(h.p[1], two)), 2);
  h.p[0] = Select(mask, p0, h.p[0]);
  h.q[0] = Select(mask, q0, h.q[0]);
}

// The tc bytes of 16 lines, each entry repeated over `lines_each` lanes,
// sign-extended to 16 bits for the low or high eight lines.
__m128i TcLanes(const int8_t* tc, int lines_each, bool high) {
  int8_t lanes[16];
  for (int i = 0; i < 16; ++i)
    lanes[i] = tc[(i % (lines_each == 4 ? 16 : 8)) / lines_each];
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
  const __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), bytes);
  return high ? _mm_unpackhi_epi8(bytes, sign) : _mm_unpacklo_epi8(bytes, sign);
}

// Runs `filter` over both halves of the segment.
template <typename Filter>
void FilterSegment(Segment& s, Filter filter) {
  Half low = HalfOf(s, false), high = HalfOf(s, true);
  filter(low, false);
  filter(high, true);
  Narrow(s, low, high);
}

__m128i LoadRow(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void StoreRow(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// A horizontal edge of 16 luma lines: row k across the edge is one vector.
template <typename Filter>
void LumaV(uint8_t* pix, int32_t stride, Filter filter) {
  Segment s;
  for (int k = 0; k < 8; ++k)
    s.row[k] = LoadRow(pix + (k - 4) * stride);
  FilterSegment(s, filter);
  for (int k = 1; k < 7; ++k)
    StoreRow(pix + (k - 4) * stride, s.row[k]);
}

// The 8 x 8 bytes at rows[0..7] transposed: result k holds columns 2k and
// 2k + 1 of the eight rows, 8 bytes each.
void Transpose8x8Bytes(const __m128i r[8], __m128i out[4]) {
  const __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]), t1 = _mm_unpacklo_epi8(r[2], r[3]);
  const __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]), t3 = _mm_unpacklo_epi8(r[6], r[7]);
  const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
  const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
  out[0] = _mm_unpacklo_epi32(u0, u2);
  out[1] = _mm_unpackhi_epi32(u0, u2);
  out[2] = _mm_unpacklo_epi32(u1, u3);
  out[3] = _mm_unpackhi_epi32(u1, u3);
}

// The eight samples p3..q3 of 16 rows at `pix` - 4 as a segment (the
// transposed load), and back (the transposed store, all eight samples).
void TransposeLoad(const uint8_t* pix, int32_t stride, Segment& s) {
  __m128i top[8], bottom[8], a[4], b[4];
  for (int y = 0; y < 8; ++y) {
    top[y] = Load8Bytes(pix - 4 + y * stride);
    bottom[y] = Load8Bytes(pix - 4 + (y + 8) * stride);
  }
  Transpose8x8Bytes(top, a);
  Transpose8x8Bytes(bottom, b);
  for (int k = 0; k < 4; ++k) {
    s.row[2 * k] = _mm_unpacklo_epi64(a[k], b[k]);
    s.row[2 * k + 1] = _mm_unpackhi_epi64(a[k], b[k]);
  }
}

void TransposeStore(uint8_t* pix, int32_t stride, const Segment& s) {
  __m128i low[8], high[8], a[4], b[4];
  for (int k = 0; k < 8; ++k) {
    low[k] = s.row[k];
    high[k] = _mm_srli_si128(s.row[k], 8);
  }
  Transpose8x8Bytes(low, a);
  Transpose8x8Bytes(high, b);
  for (int k = 0; k < 4; ++k) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pix - 4 + (2 * k) * stride), a[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pix - 4 + (2 * k + 1) * stride), _mm_srli_si128(a[k], 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pix - 4 + (2 * k + 8) * stride), b[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pix - 4 + (2 * k + 9) * stride), _mm_srli_si128(b[k], 8));
  }
}

// A vertical edge of 16 luma rows.
template <typename Filter>
void LumaH(uint8_t* pix, int32_t stride, Filter filter) {
  Segment s;
  TransposeLoad(pix, stride, s);
  FilterSegment(s, filter);
  TransposeStore(pix, stride, s);
}

// A horizontal chroma edge: lanes 0..7 Cb, 8..15 Cr; rows p1..q1 only.
template <typename Filter>
void ChromaV(uint8_t* cb, uint8_t* cr, int32_t stride, Filter filter) {
  Segment s;
  for (int k = 2; k < 6; ++k)
    s.row[k] = _mm_unpacklo_epi64(Load8Bytes(cb + (k - 4) * stride), Load8Bytes(cr + (k - 4) * stride));
  s.row[0] = s.row[1] = s.row[6] = s.row[7] = _mm_setzero_si128();
  FilterSegment(s, filter);
  for (int k = 3; k < 5; ++k) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + (k - 4) * stride), s.row[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + (k - 4) * stride), _mm_srli_si128(s.row[k], 8));
  }
}

// A vertical chroma edge: p1, p0, q0, q1 of each of the 8 rows of both
// planes (lanes 0..7 Cb, 8..15 Cr), transposed in registers; p0 and q0 go
// back as one 2-byte store per row.
template <typename Filter>
void ChromaH(uint8_t* cb, uint8_t* cr, int32_t stride, Filter filter) {
  // Four rows of four samples per register; the shuffle gathers sample k of
  // the four rows into dword k.
  const __m128i by_sample = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  __m128i quads[4];
  for (int g = 0; g < 4; ++g) {
    const uint8_t* plane = g < 2 ? cb : cr;
    const int row = 4 * (g % 2);
    const __m128i rows = _mm_setr_epi32(
        _mm_cvtsi128_si32(Load4Bytes(plane + row * stride - 2)), _mm_cvtsi128_si32(Load4Bytes(plane + (row + 1) * stride - 2)),
        _mm_cvtsi128_si32(Load4Bytes(plane + (row + 2) * stride - 2)), _mm_cvtsi128_si32(Load4Bytes(plane + (row + 3) * stride - 2)));
    quads[g] = _mm_shuffle_epi8(rows, by_sample);
  }
  // Dword k of quads[g] holds sample k of lines 4g .. 4g + 3: a 4x4 dword transpose.
  const __m128i t0 = _mm_unpacklo_epi32(quads[0], quads[1]), t1 = _mm_unpackhi_epi32(quads[0], quads[1]);
  const __m128i t2 = _mm_unpacklo_epi32(quads[2], quads[3]), t3 = _mm_unpackhi_epi32(quads[2], quads[3]);
  Segment s;
  s.row[2] = _mm_unpacklo_epi64(t0, t2);  // p1
  s.row[3] = _mm_unpackhi_epi64(t0, t2);  // p0
  s.row[4] = _mm_unpacklo_epi64(t1, t3);  // q0
  s.row[5] = _mm_unpackhi_epi64(t1, t3);  // q1
  s.row[0] = s.row[1] = s.row[6] = s.row[7] = _mm_setzero_si128();
  FilterSegment(s, filter);
  alignas(16) uint16_t pairs[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(pairs), _mm_unpacklo_epi8(s.row[3], s.row[4]));
  _mm_store_si128(reinterpret_cast<__m128i*>(pairs + 8), _mm_unpackhi_epi8(s.row[3], s.row[4]));
  for (int y = 0; y < 8; ++y) {
    memcpy(cb + y * stride - 1, &pairs[y], 2);
    memcpy(cr + y * stride - 1, &pairs[8 + y], 2);
  }
}

auto LumaLt4Filter(int32_t alpha, int32_t beta, const int8_t* tc) {
  return [=](Half& h, bool high) {
    LumaLt4(h, _mm_set1_epi16(static_cast<int16_t>(alpha)), _mm_set1_epi16(static_cast<int16_t>(beta)),
            TcLanes(tc, 4, high));
  };
}
auto LumaEq4Filter(int32_t alpha, int32_t beta) {
  return [=](Half& h, bool) {
    LumaEq4(h, _mm_set1_epi16(static_cast<int16_t>(alpha)), _mm_set1_epi16(static_cast<int16_t>(beta)));
  };
}
auto ChromaLt4Filter(int32_t alpha, int32_t beta, const int8_t* tc) {
  return [=](Half& h, bool high) {
    ChromaLt4(h, _mm_set1_epi16(static_cast<int16_t>(alpha)), _mm_set1_epi16(static_cast<int16_t>(beta)),
              TcLanes(tc, 2, high));
  };
}
auto ChromaEq4Filter(int32_t alpha, int32_t beta) {
  return [=](Half& h, bool) {
    ChromaEq4(h, _mm_set1_epi16(static_cast<int16_t>(alpha)), _mm_set1_epi16(static_cast<int16_t>(beta)));
  };
}

}  // namespace

void WelsDeblockLumaLt4V_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  LumaV(pix, stride, LumaLt4Filter(alpha, beta, tc));
}
void WelsDeblockLumaLt4H_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  LumaH(pix, stride, LumaLt4Filter(alpha, beta, tc));
}
void WelsDeblockLumaEq4V_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  LumaV(pix, stride, LumaEq4Filter(alpha, beta));
}
void WelsDeblockLumaEq4H_ssse3(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  LumaH(pix, stride, LumaEq4Filter(alpha, beta));
}
void WelsDeblockChromaLt4V_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                 const int8_t* tc) {
  ChromaV(cb, cr, stride, ChromaLt4Filter(alpha, beta, tc));
}
void WelsDeblockChromaLt4H_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                                 const int8_t* tc) {
  ChromaH(cb, cr, stride, ChromaLt4Filter(alpha, beta, tc));
}
void WelsDeblockChromaEq4V_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta) {
  ChromaV(cb, cr, stride, ChromaEq4Filter(alpha, beta));
}
void WelsDeblockChromaEq4H_ssse3(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta) {
  ChromaH(cb, cr, stride, ChromaEq4Filter(alpha, beta));
}

}  // namespace wels
