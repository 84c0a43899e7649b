/*
 * Portable scalar kernels that smooth the samples on either side of a block edge, plus the setup
 * that picks a kernel for each table slot. The V and H entry points only turn a stride into an
 * (across, along) pair and pass it to a shared core, so each filter is written once for both edge
 * directions. A core walks its lines, views each through Line, tests the sample steps against
 * alpha and beta, and rewrites the samples in place. WelsInitDeblockFuncs must fill a table before
 * its slots are called; the kernels themselves keep no state between calls.
 */
#include "codec/common/deblock.h"

#include <stdlib.h>

#include "codec/common/cpu_features.h"
#include "codec/common/sample_math.h"

namespace wels {
namespace {

int32_t Clip3(int32_t low, int32_t high, int32_t x) { return x < low ? low : (x > high ? high : x); }

// The samples of one line across the edge: p[k] at -(k + 1) steps, q[k] at k steps.
struct Line {
  // Points into the caller's plane. p() and q() return references, so assigning through them
  // changes the picture. With across = stride, p(0) is the sample directly above q0; with across =
  // 1 it is the one to its left.
  uint8_t* q0;
  int32_t across;
  uint8_t& p(int k) const { return q0[-(k + 1) * across]; }
  uint8_t& q(int k) const { return q0[k * across]; }
};

// The comparisons are strict, so alpha or beta of 0 switches the filter off for the line.
bool FilterCondition(int32_t p1, int32_t p0, int32_t q0, int32_t q1, int32_t alpha, int32_t beta) {
  return abs(p0 - q0) < alpha && abs(p1 - p0) < beta && abs(q1 - q0) < beta;
}

// bS < 4 on p0 and q0 only (chroma), clipped to +-t.
void NormalFilterP0Q0(const Line& l, int32_t t, int32_t alpha, int32_t beta) {
  const int32_t p1 = l.p(1), p0 = l.p(0), q0 = l.q(0), q1 = l.q(1);
  // A t of 0 must leave the line alone, and a negative t would turn the clip range below inside
  // out.
  if (t <= 0 || !FilterCondition(p1, p0, q0, q1, alpha, beta))
    return;
  // For p1 = p0 = 60, q0 = q1 = 68 this is (32 - 8 + 4) >> 3 = 3; t = 2 cuts it to 2, giving p0 =
  // 62 and q0 = 66.
  const int32_t delta = Clip3(-t, t, (4 * (q0 - p0) + (p1 - q1) + 4) >> 3);
  // The sum can leave 0..255: p0 = 254, q0 = p1 = 255 and q1 = 240 give a delta of 2, hence 256.
  l.p(0) = Clip255(p0 + delta);
  l.q(0) = Clip255(q0 - delta);
}

// bS = 4 on p0 and q0 only (chroma).
void StrongFilterP0Q0(const Line& l, int32_t alpha, int32_t beta) {
  const int32_t p1 = l.p(1), p0 = l.p(0), q0 = l.q(0), q1 = l.q(1);
  if (!FilterCondition(p1, p0, q0, q1, alpha, beta))
    return;
  // The weights add up to 4, so the rounded mean stays within 0..255 and the cast loses nothing.
  l.p(0) = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
  l.q(0) = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
}

}  // namespace

void WelsDeblockLumaLt4_c(uint8_t* pix, int32_t across, int32_t along, int32_t alpha, int32_t beta,
                          const int8_t* tc) {
  for (int i = 0; i < 16; ++i) {
    const Line l{pix + i * along, across};
    const int32_t tc0 = tc[i / 4];
    // Local copies are needed because p(1) and q(1) are written below before delta is computed
    // from their old values.
    const int32_t p2 = l.p(2), p1 = l.p(1), p0 = l.p(0), q0 = l.q(0), q1 = l.q(1), q2 = l.q(2);
    // Only a negative tc0 skips the line. With 0, p1 and q1 cannot move, but p0 and q0 still can
    // through the increments to t.
    if (tc0 < 0 || !FilterCondition(p1, p0, q0, q1, alpha, beta))
      continue;
    const bool filter_p1 = abs(p2 - p0) < beta, filter_q1 = abs(q2 - q0) < beta;
    const int32_t m = (p0 + q0 + 1) >> 1;
    // Unclipped, this would move p1 to the mean of p2 and m, so the result cannot leave 0..255.
    // For p2 = 60, p1 = 64, m = 62 the step is -3, and tc0 = 2 limits it to -2.
    if (filter_p1)
      l.p(1) = static_cast<uint8_t>(p1 + Clip3(-tc0, tc0, (p2 + m - 2 * p1) >> 1));
    if (filter_q1)
      l.q(1) = static_cast<uint8_t>(q1 + Clip3(-tc0, tc0, (q2 + m - 2 * q1) >> 1));
    // Each true flag adds 1, so tc0 = 0 with both sides smooth gives t = 2.
    const int32_t t = tc0 + filter_p1 + filter_q1;
    const int32_t delta = Clip3(-t, t, (4 * (q0 - p0) + (p1 - q1) + 4) >> 3);
    l.p(0) = Clip255(p0 + delta);
    l.q(0) = Clip255(q0 - delta);
  }
}

void WelsDeblockLumaEq4_c(uint8_t* pix, int32_t across, int32_t along, int32_t alpha, int32_t beta) {
  for (int i = 0; i < 16; ++i) {
    const Line l{pix + i * along, across};
    // All eight samples are read first: the q side uses p0 and p1 after the p side may have
    // overwritten them.
    const int32_t p3 = l.p(3), p2 = l.p(2), p1 = l.p(1), p0 = l.p(0);
    const int32_t q0 = l.q(0), q1 = l.q(1), q2 = l.q(2), q3 = l.q(3);
    if (!FilterCondition(p1, p0, q0, q1, alpha, beta))
      continue;
    // A tighter limit on the step than alpha for larger alphas: alpha = 40 gives 12, so a step of
    // 11 qualifies and 12 does not.
    const bool near = abs(p0 - q0) < (alpha >> 2) + 2;
    // Each side chooses for itself, so p may have three samples rewritten while q changes only q0.
    if (near && abs(p2 - p0) < beta) {
      // The weights total 8 here and in the p2 formula, and 4 for p1, so no clipping is needed. p3
      // is read but never changed.
      l.p(0) = static_cast<uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
      l.p(1) = static_cast<uint8_t>((p2 + p1 + p0 + q0 + 2) >> 2);
      l.p(2) = static_cast<uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
    } else {
      l.p(0) = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
    }
    if (near && abs(q2 - q0) < beta) {
      l.q(0) = static_cast<uint8_t>((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
      l.q(1) = static_cast<uint8_t>((p0 + q0 + q1 + q2 + 2) >> 2);
      l.q(2) = static_cast<uint8_t>((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
    } else {
      l.q(0) = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
    }
  }
}

void WelsDeblockChromaPlaneLt4_c(uint8_t* pix, int32_t across, int32_t along, int32_t alpha, int32_t beta,
                                 const int8_t* tc) {
  // Two lines share an entry, and it is used as the clip limit directly, without the luma core's
  // increments.
  for (int i = 0; i < 8; ++i)
    NormalFilterP0Q0(Line{pix + i * along, across}, tc[i / 2], alpha, beta);
}

void WelsDeblockChromaPlaneEq4_c(uint8_t* pix, int32_t across, int32_t along, int32_t alpha, int32_t beta) {
  for (int i = 0; i < 8; ++i)
    StrongFilterP0Q0(Line{pix + i * along, across}, alpha, beta);
}

// Both planes get the same alpha, beta and tc; edges that need different values per plane go
// through the single-plane kernels.
void WelsDeblockChromaLt4_c(uint8_t* cb, uint8_t* cr, int32_t across, int32_t along, int32_t alpha, int32_t beta,
                            const int8_t* tc) {
  WelsDeblockChromaPlaneLt4_c(cb, across, along, alpha, beta, tc);
  WelsDeblockChromaPlaneLt4_c(cr, across, along, alpha, beta, tc);
}

void WelsDeblockChromaEq4_c(uint8_t* cb, uint8_t* cr, int32_t across, int32_t along, int32_t alpha, int32_t beta) {
  WelsDeblockChromaPlaneEq4_c(cb, across, along, alpha, beta);
  WelsDeblockChromaPlaneEq4_c(cr, across, along, alpha, beta);
}

void WelsDeblockLumaLt4V_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  WelsDeblockLumaLt4_c(pix, stride, 1, alpha, beta, tc);
}
// Reads pix[-3] to pix[2] in each of 16 rows, and changes at most pix[-2] to pix[1].
void WelsDeblockLumaLt4H_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  WelsDeblockLumaLt4_c(pix, 1, stride, alpha, beta, tc);
}
// Reads four rows above pix and four from pix on, so all eight must exist in the plane.
void WelsDeblockLumaEq4V_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  WelsDeblockLumaEq4_c(pix, stride, 1, alpha, beta);
}
void WelsDeblockLumaEq4H_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  WelsDeblockLumaEq4_c(pix, 1, stride, alpha, beta);
}
void WelsDeblockChromaLt4V_c(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                             const int8_t* tc) {
  WelsDeblockChromaLt4_c(cb, cr, stride, 1, alpha, beta, tc);
}
void WelsDeblockChromaLt4H_c(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta,
                             const int8_t* tc) {
  WelsDeblockChromaLt4_c(cb, cr, 1, stride, alpha, beta, tc);
}
void WelsDeblockChromaEq4V_c(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta) {
  WelsDeblockChromaEq4_c(cb, cr, stride, 1, alpha, beta);
}
void WelsDeblockChromaEq4H_c(uint8_t* cb, uint8_t* cr, int32_t stride, int32_t alpha, int32_t beta) {
  WelsDeblockChromaEq4_c(cb, cr, 1, stride, alpha, beta);
}
void WelsDeblockChromaPlaneLt4V_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  WelsDeblockChromaPlaneLt4_c(pix, stride, 1, alpha, beta, tc);
}
void WelsDeblockChromaPlaneLt4H_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc) {
  WelsDeblockChromaPlaneLt4_c(pix, 1, stride, alpha, beta, tc);
}
void WelsDeblockChromaPlaneEq4V_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  WelsDeblockChromaPlaneEq4_c(pix, stride, 1, alpha, beta);
}
void WelsDeblockChromaPlaneEq4H_c(uint8_t* pix, int32_t stride, int32_t alpha, int32_t beta) {
  WelsDeblockChromaPlaneEq4_c(pix, 1, stride, alpha, beta);
}

// Running it again changes nothing, since 0 and 1 map to themselves.
void WelsNonZeroCountToFlags_c(uint8_t* counts) {
  for (int i = 0; i < 24; ++i)
    counts[i] = counts[i] != 0;
}

// All twelve slots get a portable kernel first, so none is left unset whatever the feature bits;
// the later blocks only replace some of them.
void WelsInitDeblockFuncs(SDeblockKernelTable* table, uint32_t cpu_features) {
  table->pfLumaLt4V = WelsDeblockLumaLt4V_c;
  table->pfLumaEq4V = WelsDeblockLumaEq4V_c;
  table->pfLumaLt4H = WelsDeblockLumaLt4H_c;
  table->pfLumaEq4H = WelsDeblockLumaEq4H_c;
  table->pfChromaLt4V = WelsDeblockChromaLt4V_c;
  table->pfChromaEq4V = WelsDeblockChromaEq4V_c;
  table->pfChromaLt4H = WelsDeblockChromaLt4H_c;
  table->pfChromaEq4H = WelsDeblockChromaEq4H_c;
  table->pfChromaPlaneLt4V = WelsDeblockChromaPlaneLt4V_c;
  table->pfChromaPlaneEq4V = WelsDeblockChromaPlaneEq4V_c;
  table->pfChromaPlaneLt4H = WelsDeblockChromaPlaneLt4H_c;
  table->pfChromaPlaneEq4H = WelsDeblockChromaPlaneEq4H_c;
  if (cpu_features & CPU_FEATURE_SSSE3) {
    table->pfLumaLt4V = WelsDeblockLumaLt4V_ssse3;
    table->pfLumaEq4V = WelsDeblockLumaEq4V_ssse3;
    table->pfLumaLt4H = WelsDeblockLumaLt4H_ssse3;
    table->pfLumaEq4H = WelsDeblockLumaEq4H_ssse3;
    table->pfChromaLt4V = WelsDeblockChromaLt4V_ssse3;
    table->pfChromaEq4V = WelsDeblockChromaEq4V_ssse3;
    table->pfChromaLt4H = WelsDeblockChromaLt4H_ssse3;
    table->pfChromaEq4H = WelsDeblockChromaEq4H_ssse3;
  }
  // Comes after the SSSE3 block so that its choices win. The AVX2 bit without the SSSE3 bit leaves
  // the portable kernels in place.
  if ((cpu_features & CPU_FEATURE_SSSE3) && (cpu_features & CPU_FEATURE_AVX2)) {
    table->pfLumaLt4V = WelsDeblockLumaLt4V_avx2;
    table->pfLumaEq4V = WelsDeblockLumaEq4V_avx2;
    table->pfLumaLt4H = WelsDeblockLumaLt4H_avx2;
    table->pfLumaEq4H = WelsDeblockLumaEq4H_avx2;
    table->pfChromaLt4V = WelsDeblockChromaLt4V_avx2;
    table->pfChromaEq4V = WelsDeblockChromaEq4V_avx2;
    table->pfChromaLt4H = WelsDeblockChromaLt4H_avx2;
    table->pfChromaEq4H = WelsDeblockChromaEq4H_avx2;
  }
}

void WelsInitNonZeroCountToFlagsFunc(PNonZeroCountToFlagsFunc* slot, uint32_t cpu_features) {
  *slot = (cpu_features & CPU_FEATURE_SSE2) ? WelsNonZeroCountToFlags_sse2 : WelsNonZeroCountToFlags_c;
}

}  // namespace wels
