#ifndef CODEC_COMMON_DEBLOCK_FILTERS_BODY_H_
#define CODEC_COMMON_DEBLOCK_FILTERS_BODY_H_

// The arithmetic of the SIMD deblocking forms over lines of samples in
// 16-bit lanes, written once over a lane type: 8 lines in 128-bit registers
// for the SSSE3 forms, 16 lines in 256-bit registers in files built for
// AVX2. Every sum is exact in 16 bits, so the results are the portable
// ones for any samples. Included only by files built with SSSE3 or later.

#include <tmmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

struct DeblockLanes128 {
  using V = __m128i;
  static V Zero() { return _mm_setzero_si128(); }
  static V Set1(int16_t v) { return _mm_set1_epi16(v); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Abs(V a) { return _mm_abs_epi16(a); }
  static V Min(V a, V b) { return _mm_min_epi16(a, b); }
  static V Max(V a, V b) { return _mm_max_epi16(a, b); }
  static V Avg(V a, V b) { return _mm_avg_epu16(a, b); }
  static V Greater(V a, V b) { return _mm_cmpgt_epi16(a, b); }
  static V Select(V mask, V yes, V no) { return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no)); }
  template <int kShift>
  static V Shl(V a) { return _mm_slli_epi16(a, kShift); }
  template <int kShift>
  static V Sar(V a) { return _mm_srai_epi16(a, kShift); }
};

#if defined(__AVX2__)
struct DeblockLanes256 {
  using V = __m256i;
  static V Zero() { return _mm256_setzero_si256(); }
  static V Set1(int16_t v) { return _mm256_set1_epi16(v); }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Abs(V a) { return _mm256_abs_epi16(a); }
  static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
  static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
  static V Avg(V a, V b) { return _mm256_avg_epu16(a, b); }
  static V Greater(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
  static V Select(V mask, V yes, V no) { return _mm256_blendv_epi8(no, yes, mask); }
  template <int kShift>
  static V Shl(V a) { return _mm256_slli_epi16(a, kShift); }
  template <int kShift>
  static V Sar(V a) { return _mm256_srai_epi16(a, kShift); }
};
#endif

template <class L>
struct DeblockFilters {
  using V = typename L::V;

  // The samples p0..p3 and q0..q3 of the lines, one lane per line.
  struct Lines {
    V p[4], q[4];
  };

  static V Below(V a, V limit) { return L::Greater(limit, a); }
  static V AbsDiff(V a, V b) { return L::Abs(L::Sub(a, b)); }
  static V Clip3(V low, V high, V x) { return L::Min(L::Max(x, low), high); }

  static V FilterCondition(const Lines& h, V alpha, V beta) {
    return L::And(Below(AbsDiff(h.p[0], h.q[0]), alpha),
                  L::And(Below(AbsDiff(h.p[1], h.p[0]), beta), Below(AbsDiff(h.q[1], h.q[0]), beta)));
  }

  // (4 (q0 - p0) + (p1 - q1) + 4) >> 3 clipped to +-t, applied to p0 and q0
  // of the lanes in `mask`; the clip to 0..255 comes with the narrowing.
  static void ApplyDelta(Lines& h, V t, V mask) {
    const V raw = L::template Sar<3>(
        L::Add(L::Add(L::template Shl<2>(L::Sub(h.q[0], h.p[0])), L::Sub(h.p[1], h.q[1])), L::Set1(4)));
    const V delta = L::And(mask, Clip3(L::Sub(L::Zero(), t), t, raw));
    h.p[0] = L::Add(h.p[0], delta);
    h.q[0] = L::Sub(h.q[0], delta);
  }

  static void LumaLt4(Lines& h, V alpha, V beta, V tc0) {
    const V mask = L::And(FilterCondition(h, alpha, beta), L::Greater(tc0, L::Set1(-1)));
    const V filter_p1 = L::And(mask, Below(AbsDiff(h.p[2], h.p[0]), beta));
    const V filter_q1 = L::And(mask, Below(AbsDiff(h.q[2], h.q[0]), beta));
    const V m = L::Avg(h.p[0], h.q[0]);  // (p0 + q0 + 1) >> 1
    const V minus_tc0 = L::Sub(L::Zero(), tc0);
    const auto side = [&](V x2, V x1) {
      return Clip3(minus_tc0, tc0, L::template Sar<1>(L::Sub(L::Add(x2, m), L::template Shl<1>(x1))));
    };
    const V dp1 = side(h.p[2], h.p[1]), dq1 = side(h.q[2], h.q[1]);
    // tc0 + 1 for each side filtered: the masks are -1 there.
    const V t = L::Sub(L::Sub(tc0, filter_p1), filter_q1);
    ApplyDelta(h, t, mask);  // reads p1 and q1 from before their update
    h.p[1] = L::Add(h.p[1], L::And(filter_p1, dp1));
    h.q[1] = L::Add(h.q[1], L::And(filter_q1, dq1));
  }

  // One side of the bS 4 filter: `x` the near side's samples x0..x3, `y`
  // the far side's.
  static void StrongSide(V x[4], const V y[4], V strong, V mask) {
    const V two = L::Set1(2), four = L::Set1(4);
    const V x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], y0 = y[0], y1 = y[1];
    const V sum = L::Add(L::Add(x0, x1), y0);  // x0 + x1 + y0
    // x0 from x2 + 2 x1 + 2 x0 + 2 y0 + y1, x1 from x2 + x1 + x0 + y0,
    // x2 from 2 x3 + 3 x2 + x1 + x0 + y0; the weak x0 from 2 x1 + x0 + y1.
    const V strong0 = L::template Sar<3>(L::Add(L::Add(L::Add(x2, L::template Shl<1>(sum)), y1), four));
    const V strong1 = L::template Sar<2>(L::Add(L::Add(x2, sum), two));
    const V strong2 = L::template Sar<3>(
        L::Add(L::Add(L::template Shl<1>(x3), L::Add(L::template Shl<1>(x2), x2)), L::Add(sum, four)));
    const V weak0 = L::template Sar<2>(L::Add(L::Add(L::template Shl<1>(x1), x0), L::Add(y1, two)));
    const V apply_strong = L::And(mask, strong);
    x[0] = L::Select(mask, L::Select(strong, strong0, weak0), x0);
    x[1] = L::Select(apply_strong, strong1, x1);
    x[2] = L::Select(apply_strong, strong2, x2);
  }

  static void LumaEq4(Lines& h, V alpha, V beta) {
    const V mask = FilterCondition(h, alpha, beta);
    const V near = Below(AbsDiff(h.p[0], h.q[0]), L::Add(L::template Sar<2>(alpha), L::Set1(2)));
    const V strong_p = L::And(near, Below(AbsDiff(h.p[2], h.p[0]), beta));
    const V strong_q = L::And(near, Below(AbsDiff(h.q[2], h.q[0]), beta));
    const Lines before = h;
    StrongSide(h.p, before.q, strong_p, mask);
    StrongSide(h.q, before.p, strong_q, mask);
  }

  static void ChromaLt4(Lines& h, V alpha, V beta, V tc) {
    const V mask = L::And(FilterCondition(h, alpha, beta), L::Greater(tc, L::Zero()));
    ApplyDelta(h, tc, mask);
  }

  static void ChromaEq4(Lines& h, V alpha, V beta) {
    const V mask = FilterCondition(h, alpha, beta);
    const V two = L::Set1(2);
    const auto side = [&](V x1, V x0, V y1) {
      return L::template Sar<2>(L::Add(L::Add(L::template Shl<1>(x1), x0), L::Add(y1, two)));
    };
    const V p0 = side(h.p[1], h.p[0], h.q[1]), q0 = side(h.q[1], h.q[0], h.p[1]);
    h.p[0] = L::Select(mask, p0, h.p[0]);
    h.q[0] = L::Select(mask, q0, h.q[0]);
  }
};

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_DEBLOCK_FILTERS_BODY_H_
