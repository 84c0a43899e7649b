/*
 * Portable H.264 intra predictors, plus the function that fills the table of predictors by mode
 * number. Each predictor derives a block from samples above and to the left of ref and writes it
 * to pred without gaps between rows, so pred's pitch is the block width. The directional 4x4 modes
 * pass a per-sample formula to Pred4x4, the DC modes combine Sum with Fill or FillQuarter, and
 * both plane modes share Plane. WelsInitIntraPredFuncs installs these forms first and then
 * replaces some slots according to the CPU flags.
 */
#include "codec/common/intra_prediction.h"

#include <string.h>

#include "codec/common/cpu_features.h"
#include "codec/common/sample_math.h"

namespace wels {
namespace {

// The neighbours of a block: t[x] above, l[y] to the left, the corner q;
// t[-1] and l[-1] read the corner.
struct Neighbours {
  // Points at the block's own top-left sample, so the neighbours lie at negative offsets: t(-1)
  // reads ref[-1 - stride], the same byte as q().
  const uint8_t* ref;
  int32_t stride;
  int t(int x) const { return ref[x - stride]; }
  int l(int y) const { return y < 0 ? q() : ref[y * stride - 1]; }
  int q() const { return ref[-stride - 1]; }
};

// Weights 1, 2, 1 with rounding: 10, 20, 30 give 82 >> 2 = 20. The weights add up to the divisor
// here and in Tap2, so samples in 0..255 give a result in that range and no clipping is needed.
int Tap3(int a, int b, int c) { return (a + 2 * b + c + 2) >> 2; }
int Tap2(int a, int b) { return (a + b + 1) >> 1; }

// One memset covers the block only because its rows are contiguous.
void Fill(uint8_t* pred, int size, int value) { memset(pred, value, size * size); }

// 4x4 modes over a neighbour row with t[4..7] given by `top`.
template <typename Sample>
void Pred4x4(uint8_t* pred, Sample sample) {
  // The callback takes the row first, then the column.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      pred[4 * y + x] = static_cast<uint8_t>(sample(y, x));
}

// t[x] with t[4..7] replaced by t[3] when `top_only`.
int TopOf(const Neighbours& n, int x, bool top_only) { return n.t(top_only && x > 3 ? 3 : x); }

// Samples with equal x + y get the same value. With top_only, positions 4 to 7 read t[3], so
// nothing beyond the four samples above is touched and all samples with x + y of 3 or more become
// t[3].
void DiagonalDownLeft(uint8_t* pred, const Neighbours& n, bool top_only) {
  Pred4x4(pred, [&](int y, int x) {
    // The regular formula would need t[8] here, so t[7] takes its weight as well.
    if (x == 3 && y == 3)
      return (TopOf(n, 6, top_only) + 3 * TopOf(n, 7, top_only) + 2) >> 2;
    return Tap3(TopOf(n, x + y, top_only), TopOf(n, x + y + 1, top_only), TopOf(n, x + y + 2, top_only));
  });
}

void VerticalLeft(uint8_t* pred, const Neighbours& n, bool top_only) {
  Pred4x4(pred, [&](int y, int x) {
    // Every second row moves one sample further along the top: row 2, column 3 has i = 4 and
    // averages t[4] and t[5]. Odd rows use the three-tap filter, and the highest index reached is
    // 6.
    const int i = x + (y >> 1);
    if (y % 2 == 0)
      return Tap2(TopOf(n, i, top_only), TopOf(n, i + 1, top_only));
    return Tap3(TopOf(n, i, top_only), TopOf(n, i + 1, top_only), TopOf(n, i + 2, top_only));
  });
}

// Adds count neighbours starting at index from, out of the row above when top is set and the left
// column otherwise. Rounding is left to the caller.
int Sum(const Neighbours& n, bool top, int from, int count) {
  int sum = 0;
  for (int k = from; k < from + count; ++k)
    sum += top ? n.t(k) : n.l(k);
  return sum;
}

// The plane mode of a size x size block (16 luma, 8 chroma).
void Plane(uint8_t* pred, const Neighbours& n, int size) {
  const int half = size / 2;
  int h = 0, v = 0;
  // Differences are taken symmetrically around sample half - 1 and weighted by distance. In the
  // last round half - 2 - k is -1, so both sums include the corner.
  for (int k = 0; k < half; ++k) {
    h += (k + 1) * (n.t(half + k) - n.t(half - 2 - k));
    v += (k + 1) * (n.l(half + k) - n.l(half - 2 - k));
  }
  // Brings both sizes to the same slope unit, 32 per sample step. For a ramp rising by 1, h is 408
  // at size 16 and 60 at size 8; 5 * 408 and 34 * 60 are both 2040, and (2040 + 32) >> 6 = 32.
  const int scale = size == 16 ? 5 : 34;
  const int a = 16 * (n.l(size - 1) + n.t(size - 1));
  const int b = (scale * h + 32) >> 6;
  const int c = (scale * v + 32) >> 6;
  // The gradients extrapolate from the block's centre and can leave 0..255, hence the clip. With
  // flat neighbours of value s, b and c are 0 and (32 * s + 16) >> 5 returns s.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      pred[size * y + x] = Clip255((a + b * (x - (half - 1)) + c * (y - (half - 1)) + 16) >> 5);
}

// Fills 4x4 quarter (qx, qy) of the 8x8 chroma prediction.
void FillQuarter(uint8_t* pred, int qx, int qy, int value) {
  // Quarter (1, 1) covers rows and columns 4 to 7 and starts at byte 8 * 4 + 4 = 36.
  for (int y = 4 * qy; y < 4 * qy + 4; ++y)
    memset(pred + 8 * y + 4 * qx, value, 4);
}

}  // namespace

void WelsPredIntra4x4V_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  for (int y = 0; y < 4; ++y)
    memcpy(pred + 4 * y, ref - stride, 4);
}

void WelsPredIntra4x4H_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  for (int y = 0; y < 4; ++y)
    memset(pred + 4 * y, ref[y * stride - 1], 4);
}

// Averages eight neighbours, so both the row above and the left column must hold valid samples;
// the DcLeft, DcTop and Dc128 forms do without one or both.
void WelsPredIntra4x4Dc_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  Fill(pred, 4, (Sum(n, true, 0, 4) + Sum(n, false, 0, 4) + 4) >> 3);
}

// Reads t[4..7] too, the four samples above and to the right of the block.
void WelsPredIntra4x4DDL_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  DiagonalDownLeft(pred, Neighbours{ref, stride}, false);
}

void WelsPredIntra4x4DDLTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  DiagonalDownLeft(pred, Neighbours{ref, stride}, true);
}

// The value depends only on x - y. Above the main diagonal the taps lie in the top row, below it
// in the left column, and on it they straddle the corner. One step off the diagonal, index -1
// supplies the corner.
void WelsPredIntra4x4DDR_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  Pred4x4(pred, [&](int y, int x) {
    if (x > y)
      return Tap3(n.t(x - y - 2), n.t(x - y - 1), n.t(x - y));
    if (x < y)
      return Tap3(n.l(y - x - 2), n.l(y - x - 1), n.l(y - x));
    return Tap3(n.t(0), n.q(), n.l(0));
  });
}

void WelsPredIntra4x4VR_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  Pred4x4(pred, [&](int y, int x) {
    // z sorts samples by the edge their direction meets: zero or more reaches the top row, -1 the
    // corner, and less the left column. Sample y = 1, x = 1 has z = 1 and i = 1 and filters the
    // corner, t[0] and t[1].
    const int z = 2 * x - y, i = x - (y >> 1);
    // The sign test is needed because -2 % 2 is also 0: at y = 2, x = 0 the average would
    // otherwise read t(-2).
    if (z >= 0 && z % 2 == 0)
      return Tap2(n.t(i - 1), n.t(i));
    if (z > 0)
      return Tap3(n.t(i - 2), n.t(i - 1), n.t(i));
    if (z == -1)
      return Tap3(n.l(0), n.q(), n.t(0));
    return Tap3(n.l(y - 1), n.l(y - 2), n.l(y - 3));
  });
}

// The vertical-right scheme with x and y, and top and left, exchanged: z = 2 * y - x, and samples
// with z below -1 are filtered from the top row.
void WelsPredIntra4x4HD_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  Pred4x4(pred, [&](int y, int x) {
    const int z = 2 * y - x, i = y - (x >> 1);
    if (z >= 0 && z % 2 == 0)
      return Tap2(n.l(i - 1), n.l(i));
    if (z > 0)
      return Tap3(n.l(i - 2), n.l(i - 1), n.l(i));
    if (z == -1)
      return Tap3(n.l(0), n.q(), n.t(0));
    return Tap3(n.t(x - 1), n.t(x - 2), n.t(x - 3));
  });
}

// Reads past the fourth top sample, up to t[6]; the Top form repeats t[3] instead.
void WelsPredIntra4x4VL_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  VerticalLeft(pred, Neighbours{ref, stride}, false);
}

void WelsPredIntra4x4VLTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  VerticalLeft(pred, Neighbours{ref, stride}, true);
}

void WelsPredIntra4x4HU_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  Pred4x4(pred, [&](int y, int x) {
    // z grows down the left column, and i is the first neighbour used. Sample y = 1, x = 1 has z =
    // 3 and i = 1 and filters l[1], l[2] and l[3].
    const int z = x + 2 * y, i = y + (x >> 1);
    // Must come before the parity test: z = 6 is even and would average l[3] with l[4], which lies
    // below the block.
    if (z > 5)
      return n.l(3);
    // The third tap would be l[4], so l[3] counts three times.
    if (z == 5)
      return (n.l(2) + 3 * n.l(3) + 2) >> 2;
    if (z % 2 == 0)
      return Tap2(n.l(i), n.l(i + 1));
    return Tap3(n.l(i), n.l(i + 1), n.l(i + 2));
  });
}

void WelsPredIntra4x4DcLeft_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Fill(pred, 4, (Sum(Neighbours{ref, stride}, false, 0, 4) + 2) >> 2);
}

void WelsPredIntra4x4DcTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Fill(pred, 4, (Sum(Neighbours{ref, stride}, true, 0, 4) + 2) >> 2);
}

// Reads no neighbours, so ref and stride do not matter.
void WelsPredIntra4x4Dc128_c(uint8_t* pred, const uint8_t*, int32_t) { Fill(pred, 4, 128); }

void WelsPredIntra16x16V_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  for (int y = 0; y < 16; ++y)
    memcpy(pred + 16 * y, ref - stride, 16);
}

void WelsPredIntra16x16H_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  for (int y = 0; y < 16; ++y)
    memset(pred + 16 * y, ref[y * stride - 1], 16);
}

// 32 neighbours, so 16 rounds and the shift by 5 divides.
void WelsPredIntra16x16Dc_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  Fill(pred, 16, (Sum(n, true, 0, 16) + Sum(n, false, 0, 16) + 16) >> 5);
}

void WelsPredIntra16x16Plane_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Plane(pred, Neighbours{ref, stride}, 16);
}

void WelsPredIntra16x16DcLeft_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Fill(pred, 16, (Sum(Neighbours{ref, stride}, false, 0, 16) + 8) >> 4);
}

void WelsPredIntra16x16DcTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Fill(pred, 16, (Sum(Neighbours{ref, stride}, true, 0, 16) + 8) >> 4);
}

void WelsPredIntra16x16Dc128_c(uint8_t* pred, const uint8_t*, int32_t) { Fill(pred, 16, 128); }

// Quarters on the main diagonal average the four samples above and the four to the left in their
// own columns and rows. The top-right quarter uses only t[4..7] and the bottom-left only l[4..7],
// as each touches just one edge of the block.
void WelsPredIntraChromaDc_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  FillQuarter(pred, 0, 0, (Sum(n, true, 0, 4) + Sum(n, false, 0, 4) + 4) >> 3);
  FillQuarter(pred, 1, 0, (Sum(n, true, 4, 4) + 2) >> 2);
  FillQuarter(pred, 0, 1, (Sum(n, false, 4, 4) + 2) >> 2);
  FillQuarter(pred, 1, 1, (Sum(n, true, 4, 4) + Sum(n, false, 4, 4) + 4) >> 3);
}

void WelsPredIntraChromaH_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  for (int y = 0; y < 8; ++y)
    memset(pred + 8 * y, ref[y * stride - 1], 8);
}

void WelsPredIntraChromaV_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  for (int y = 0; y < 8; ++y)
    memcpy(pred + 8 * y, ref - stride, 8);
}

void WelsPredIntraChromaPlane_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Plane(pred, Neighbours{ref, stride}, 8);
}

// Without the row above, each half takes the mean of the four left samples beside it; 32 bytes are
// four rows of 8.
void WelsPredIntraChromaDcLeft_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  const int upper = (Sum(n, false, 0, 4) + 2) >> 2, lower = (Sum(n, false, 4, 4) + 2) >> 2;
  memset(pred, upper, 32);
  memset(pred + 32, lower, 32);
}

// Without the left column, the left and right halves take the means of t[0..3] and t[4..7],
// repeated for both quarter rows.
void WelsPredIntraChromaDcTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const Neighbours n{ref, stride};
  const int left = (Sum(n, true, 0, 4) + 2) >> 2, right = (Sum(n, true, 4, 4) + 2) >> 2;
  for (int y = 0; y < 2; ++y) {
    FillQuarter(pred, 0, y, left);
    FillQuarter(pred, 1, y, right);
  }
}

void WelsPredIntraChromaDc128_c(uint8_t* pred, const uint8_t*, int32_t) { Fill(pred, 8, 128); }

// Assigns all slots of the three tables, so the struct may arrive uninitialized.
void WelsInitIntraPredFuncs(SIntraPredKernels* kernels, uint32_t cpu_features) {
  // The position in these lists is the mode number, so entries cannot be reordered on their own.
  static constexpr PIntraPredFunc k4x4[kIntra4x4PredModes] = {
      WelsPredIntra4x4V_c,      WelsPredIntra4x4H_c,       WelsPredIntra4x4Dc_c,    WelsPredIntra4x4DDL_c,
      WelsPredIntra4x4DDR_c,    WelsPredIntra4x4VR_c,      WelsPredIntra4x4HD_c,    WelsPredIntra4x4VL_c,
      WelsPredIntra4x4HU_c,     WelsPredIntra4x4DcLeft_c,  WelsPredIntra4x4DcTop_c, WelsPredIntra4x4Dc128_c,
      WelsPredIntra4x4DDLTop_c, WelsPredIntra4x4VLTop_c};
  static constexpr PIntraPredFunc k16x16[kIntra16x16PredModes] = {
      WelsPredIntra16x16V_c,      WelsPredIntra16x16H_c,     WelsPredIntra16x16Dc_c,    WelsPredIntra16x16Plane_c,
      WelsPredIntra16x16DcLeft_c, WelsPredIntra16x16DcTop_c, WelsPredIntra16x16Dc128_c};
  // Numbered unlike 16x16 luma: DC is 0 and vertical is 2 here, while luma has vertical at 0 and
  // DC at 2.
  static constexpr PIntraPredFunc kChroma[kIntraChromaPredModes] = {
      WelsPredIntraChromaDc_c,     WelsPredIntraChromaH_c,     WelsPredIntraChromaV_c,    WelsPredIntraChromaPlane_c,
      WelsPredIntraChromaDcLeft_c, WelsPredIntraChromaDcTop_c, WelsPredIntraChromaDc128_c};
  memcpy(kernels->pfPredIntra4x4, k4x4, sizeof k4x4);
  memcpy(kernels->pfPredIntra16x16, k16x16, sizeof k16x16);
  memcpy(kernels->pfPredIntraChroma, kChroma, sizeof kChroma);
  // This block and the SSE2 block write disjoint slots, so neither overrides the other; both must
  // follow the copies above, which would erase them.
  if (cpu_features & CPU_FEATURE_MMXEX) {
    kernels->pfPredIntra4x4[3] = WelsPredIntra4x4DDL_mmx;
    kernels->pfPredIntra4x4[4] = WelsPredIntra4x4DDR_mmx;
    kernels->pfPredIntra4x4[5] = WelsPredIntra4x4VR_mmx;
    kernels->pfPredIntra4x4[6] = WelsPredIntra4x4HD_mmx;
    kernels->pfPredIntra4x4[7] = WelsPredIntra4x4VL_mmx;
    kernels->pfPredIntra4x4[8] = WelsPredIntra4x4HU_mmx;
    kernels->pfPredIntraChroma[1] = WelsPredIntraChromaH_mmx;
  }
  // Luma 4x4 modes 9 to 13, and modes 4 to 6 of the other two tables, stay portable whatever the
  // flags.
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfPredIntra4x4[0] = WelsPredIntra4x4V_sse2;
    kernels->pfPredIntra4x4[1] = WelsPredIntra4x4H_sse2;
    kernels->pfPredIntra4x4[2] = WelsPredIntra4x4Dc_sse2;
    kernels->pfPredIntra16x16[0] = WelsPredIntra16x16V_sse2;
    kernels->pfPredIntra16x16[1] = WelsPredIntra16x16H_sse2;
    kernels->pfPredIntra16x16[2] = WelsPredIntra16x16Dc_sse2;
    kernels->pfPredIntra16x16[3] = WelsPredIntra16x16Plane_sse2;
    kernels->pfPredIntraChroma[0] = WelsPredIntraChromaDc_mmx;
    kernels->pfPredIntraChroma[2] = WelsPredIntraChromaV_sse2;
    kernels->pfPredIntraChroma[3] = WelsPredIntraChromaPlane_sse2;
  }
}

}  // namespace wels
