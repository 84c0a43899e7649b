/*
 * Compares the C and SIMD intra predictors with a slow integer model that works sample by sample.
 * A table of forms gives a function, the CPU features it needs, a block size and a mode number;
 * the size picks the model function and the mode picks its formula. Predict lays a set of
 * neighbours out in memory, runs the form there and returns its samples in raster order, so that
 * they compare directly with the model's vector. Forms the host cannot run are skipped. The last
 * test looks only at which function pointers the dispatch table receives for given feature flags.
 */
#include "codec/common/intra_prediction.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::HostRuns;
using wels_test::KernelRandom;

// The neighbours in the standard's notation: p(x, -1) above, p(-1, y) to
// the left, p(-1, -1) the corner; sixteen of each.
struct Neighbourhood {
  int top[16], left[16], corner;
  // Any negative y selects the row above, and x is ignored once y is 0 or more. Reading the corner
  // through the same call lets the model formulas step from p(0, -1) to p(-1, -1) without a
  // special case.
  int p(int x, int y) const { return y < 0 ? (x < 0 ? corner : top[x]) : left[y]; }
};

// Needed by the plane mode alone: the other modes are rounded averages of samples in 0..255, or a
// constant, and cannot leave that range.
int ModelClip1(int v) { return std::min(255, std::max(0, v)); }

// H.264 clause 8.3.1.2: the nine 4x4 modes, the DC rule when only the left
// (9), only the top (10) or no neighbours (11) are available, and modes 3
// and 7 with p(4..7, -1) not available, substituted by p(3, -1) (12, 13).
std::vector<int> Model4x4(int mode, Neighbourhood n) {
  // Modes 12 and 13 are reduced to 3 and 7 before any sample is read, so the formulas exist once.
  // The neighbourhood is taken by value because the substitution overwrites its top row.
  if (mode == 12 || mode == 13) {
    for (int x = 4; x < 8; ++x)
      n.top[x] = n.top[3];
    mode = mode == 12 ? 3 : 7;
  }
  auto p = [&n](int x, int y) { return n.p(x, y); };
  std::vector<int> out(16);
  int sum_top = 0, sum_left = 0;
  for (int k = 0; k < 4; ++k) {
    sum_top += p(k, -1);
    sum_left += p(-1, k);
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      int v = 0;
      // These select the formula in modes 5, 6 and 8 by the direction's distance from the corner
      // or from the last left sample. zVR and zHD run from -3 to 6, zHU from 0 to 9.
      const int zVR = 2 * x - y, zHD = 2 * y - x, zHU = x + 2 * y;
      switch (mode) {
        case 0: v = p(x, -1); break;
        case 1: v = p(-1, y); break;
        case 2: v = (sum_top + sum_left + 4) >> 3; break;
        case 3:
          // At x = y = 3 the general formula would read p(8, -1), one past the eight neighbours
          // above, so p(7, -1) takes that weight as well and counts three times.
          v = (x == 3 && y == 3) ? (p(6, -1) + 3 * p(7, -1) + 2) >> 2
                                 : (p(x + y, -1) + 2 * p(x + y + 1, -1) + p(x + y + 2, -1) + 2) >> 2;
          break;
        case 4:
          // Just off the diagonal the outermost tap is the corner: for x = 1, y = 0 the indices
          // are -1, 0 and 1, giving (corner + 2 * top[0] + top[1] + 2) >> 2.
          if (x > y)
            v = (p(x - y - 2, -1) + 2 * p(x - y - 1, -1) + p(x - y, -1) + 2) >> 2;
          else if (x < y)
            v = (p(-1, y - x - 2) + 2 * p(-1, y - x - 1) + p(-1, y - x) + 2) >> 2;
          else
            v = (p(0, -1) + 2 * p(-1, -1) + p(-1, 0) + 2) >> 2;
          break;
        case 5:
          // The sign has to be tested along with the parity, because -2 % 2 is 0 too. Sample x =
          // 0, y = 2 has zVR = -2 and belongs to the last branch, which filters left[1], left[0]
          // and the corner.
          if (zVR >= 0 && zVR % 2 == 0)
            v = (p(x - (y >> 1) - 1, -1) + p(x - (y >> 1), -1) + 1) >> 1;
          else if (zVR > 0)
            v = (p(x - (y >> 1) - 2, -1) + 2 * p(x - (y >> 1) - 1, -1) + p(x - (y >> 1), -1) + 2) >> 2;
          else if (zVR == -1)
            v = (p(-1, 0) + 2 * p(-1, -1) + p(0, -1) + 2) >> 2;
          else
            v = (p(-1, y - 1) + 2 * p(-1, y - 2) + p(-1, y - 3) + 2) >> 2;
          break;
        case 6:
          // Mode 5 with x and y, and so top and left, exchanged. For x = 2, y = 0, zHD is -2 and
          // the last branch filters top[1], top[0] and the corner.
          if (zHD >= 0 && zHD % 2 == 0)
            v = (p(-1, y - (x >> 1) - 1) + p(-1, y - (x >> 1)) + 1) >> 1;
          else if (zHD > 0)
            v = (p(-1, y - (x >> 1) - 2) + 2 * p(-1, y - (x >> 1) - 1) + p(-1, y - (x >> 1)) + 2) >> 2;
          else if (zHD == -1)
            v = (p(-1, 0) + 2 * p(-1, -1) + p(0, -1) + 2) >> 2;
          else
            v = (p(x - 1, -1) + 2 * p(x - 2, -1) + p(x - 3, -1) + 2) >> 2;
          break;
        case 7:
          // Even rows average two neighbours, odd rows filter three. The furthest read is p(6,
          // -1), at x = y = 3, so p(7, -1) has no effect on this mode.
          v = y % 2 == 0 ? (p(x + (y >> 1), -1) + p(x + (y >> 1) + 1, -1) + 1) >> 1
                         : (p(x + (y >> 1), -1) + 2 * p(x + (y >> 1) + 1, -1) + p(x + (y >> 1) + 2, -1) + 2) >> 2;
          break;
        case 8:
          // The direction runs off the end of the left column here. zHU = 4 still averages left[2]
          // and left[3]; at 5 left[3] stands in for the missing left[4]; above 5 only left[3]
          // remains.
          if (zHU > 5)
            v = p(-1, 3);
          else if (zHU == 5)
            v = (p(-1, 2) + 3 * p(-1, 3) + 2) >> 2;
          else if (zHU % 2 == 0)
            v = (p(-1, y + (x >> 1)) + p(-1, y + (x >> 1) + 1) + 1) >> 1;
          else
            v = (p(-1, y + (x >> 1)) + 2 * p(-1, y + (x >> 1) + 1) + p(-1, y + (x >> 1) + 2) + 2) >> 2;
          break;
        case 9: v = (sum_left + 2) >> 2; break;
        case 10: v = (sum_top + 2) >> 2; break;
        case 11: v = 128; break;
      }
      out[4 * y + x] = v;
    }
  return out;
}

// The plane mode of clauses 8.3.3.4 (16x16) and 8.3.4.4 (4:2:0 chroma).
int PlaneSample(const Neighbourhood& n, int size, int x, int y) {
  const int half = size / 2, weight = size == 16 ? 5 : 34;
  int h = 0, v = 0;
  for (int k = 0; k < half; ++k) {
    // The last step, k = half - 1, subtracts p(-1, -1), so the corner enters both gradients with
    // the largest weight: 8 for luma, 4 for chroma.
    h += (k + 1) * (n.p(half + k, -1) - n.p(half - 2 - k, -1));
    v += (k + 1) * (n.p(-1, half + k) - n.p(-1, half - 2 - k));
  }
  const int a = 16 * (n.p(-1, size - 1) + n.p(size - 1, -1));
  const int b = (weight * h + 32) >> 6, c = (weight * v + 32) >> 6;
  // Flat neighbours of value s give h = v = 0 and a = 32 * s, so each sample is (32 * s + 16) >> 5
  // = s. Steep gradients go beyond 0..255, hence the clip after the shift.
  return ModelClip1((a + b * (x - (half - 1)) + c * (y - (half - 1)) + 16) >> 5);
}

// Clause 8.3.3: vertical, horizontal, DC (both, left only, top only, none), plane.
std::vector<int> Model16x16(int mode, const Neighbourhood& n) {
  int sum_top = 0, sum_left = 0;
  for (int k = 0; k < 16; ++k) {
    sum_top += n.p(k, -1);
    sum_left += n.p(-1, k);
  }
  std::vector<int> out(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Indexed by mode. The zeros at 0, 1 and 3 only keep the positions right, since those modes
      // are chosen before dc is looked up.
      const int dc[7] = {0, 0, (sum_top + sum_left + 16) >> 5, 0, (sum_left + 8) >> 4, (sum_top + 8) >> 4, 128};
      out[16 * y + x] = mode == 0 ? n.p(x, -1) : mode == 1 ? n.p(-1, y) : mode == 3 ? PlaneSample(n, 16, x, y) : dc[mode];
    }
  return out;
}

// Clause 8.3.4 for 4:2:0: DC per 4x4 chroma block by the availability rule
// of its position (mode 0 both, 4 left only, 5 top only, 6 none),
// horizontal, vertical, plane.
std::vector<int> ModelChroma(int mode, const Neighbourhood& n) {
  std::vector<int> out(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The origin of the 4x4 block holding the sample, 0 or 4 on each axis. The sums below cover
      // only the four neighbours above and the four to the left of that block.
      const int xO = x & 4, yO = y & 4;
      int st = 0, sl = 0;
      for (int k = 0; k < 4; ++k) {
        st += n.p(xO + k, -1);
        sl += n.p(-1, yO + k);
      }
      const bool top = mode == 0 || mode == 5, left = mode == 0 || mode == 4;
      int dc = 128;
      // The blocks on the main diagonal average both edges when they can. The top right block
      // prefers the top sum and the bottom left block the left sum, even when both edges are
      // available: in mode 0 the top right block ignores the left column entirely.
      if ((xO == 0 && yO == 0) || (xO > 0 && yO > 0))
        dc = top && left ? (st + sl + 4) >> 3 : left ? (sl + 2) >> 2 : top ? (st + 2) >> 2 : 128;
      else if (xO > 0)
        dc = top ? (st + 2) >> 2 : left ? (sl + 2) >> 2 : 128;
      else
        dc = left ? (sl + 2) >> 2 : top ? (st + 2) >> 2 : 128;
      // The numbering differs from luma: here 0 is DC, 1 horizontal and 2 vertical, while the 4x4
      // and 16x16 models have 0 vertical, 1 horizontal and 2 DC.
      out[8 * y + x] = mode == 1 ? n.p(-1, y) : mode == 2 ? n.p(x, -1) : mode == 3 ? PlaneSample(n, 8, x, y) : dc;
    }
  return out;
}

// One predictor under test. The meaning of mode depends on size: 3 is diagonal down-left for size
// 4 but the plane mode for 16 and 8. Flags of 0 mark the plain C forms.
struct IntraForm {
  const char* name;
  uint32_t flags;
  PIntraPredFunc fn;
  int size, mode;
  int top_width;  // the neighbours above the block the mode may read
};

// The position of the third entry matters: FlatNeighboursAndSmallSums takes kIntraForms[2] as the
// C 4x4 DC form. A wrong top_width weakens the guard check if too large, and makes a correct
// predictor read past the buffer if too small.
const IntraForm kIntraForms[] = {
    {"WelsPredIntra4x4V_c", 0, WelsPredIntra4x4V_c, 4, 0, 4},
    {"WelsPredIntra4x4H_c", 0, WelsPredIntra4x4H_c, 4, 1, 0},
    {"WelsPredIntra4x4Dc_c", 0, WelsPredIntra4x4Dc_c, 4, 2, 4},
    {"WelsPredIntra4x4DDL_c", 0, WelsPredIntra4x4DDL_c, 4, 3, 8},
    {"WelsPredIntra4x4DDR_c", 0, WelsPredIntra4x4DDR_c, 4, 4, 4},
    {"WelsPredIntra4x4VR_c", 0, WelsPredIntra4x4VR_c, 4, 5, 4},
    {"WelsPredIntra4x4HD_c", 0, WelsPredIntra4x4HD_c, 4, 6, 4},
    {"WelsPredIntra4x4VL_c", 0, WelsPredIntra4x4VL_c, 4, 7, 8},
    {"WelsPredIntra4x4HU_c", 0, WelsPredIntra4x4HU_c, 4, 8, 0},
    {"WelsPredIntra4x4DcLeft_c", 0, WelsPredIntra4x4DcLeft_c, 4, 9, 0},
    {"WelsPredIntra4x4DcTop_c", 0, WelsPredIntra4x4DcTop_c, 4, 10, 4},
    {"WelsPredIntra4x4Dc128_c", 0, WelsPredIntra4x4Dc128_c, 4, 11, 0},
    {"WelsPredIntra4x4DDLTop_c", 0, WelsPredIntra4x4DDLTop_c, 4, 12, 4},
    {"WelsPredIntra4x4VLTop_c", 0, WelsPredIntra4x4VLTop_c, 4, 13, 4},
    {"WelsPredIntra4x4V_sse2", CPU_FEATURE_SSE2, WelsPredIntra4x4V_sse2, 4, 0, 4},
    {"WelsPredIntra4x4H_sse2", CPU_FEATURE_SSE2, WelsPredIntra4x4H_sse2, 4, 1, 0},
    {"WelsPredIntra4x4Dc_sse2", CPU_FEATURE_SSE2, WelsPredIntra4x4Dc_sse2, 4, 2, 4},
    {"WelsPredIntra4x4DDL_mmx", CPU_FEATURE_MMXEX, WelsPredIntra4x4DDL_mmx, 4, 3, 8},
    {"WelsPredIntra4x4DDR_mmx", CPU_FEATURE_MMXEX, WelsPredIntra4x4DDR_mmx, 4, 4, 4},
    {"WelsPredIntra4x4VR_mmx", CPU_FEATURE_MMXEX, WelsPredIntra4x4VR_mmx, 4, 5, 4},
    {"WelsPredIntra4x4HD_mmx", CPU_FEATURE_MMXEX, WelsPredIntra4x4HD_mmx, 4, 6, 4},
    {"WelsPredIntra4x4VL_mmx", CPU_FEATURE_MMXEX, WelsPredIntra4x4VL_mmx, 4, 7, 8},
    {"WelsPredIntra4x4HU_mmx", CPU_FEATURE_MMXEX, WelsPredIntra4x4HU_mmx, 4, 8, 0},
    {"WelsPredIntra16x16V_c", 0, WelsPredIntra16x16V_c, 16, 0, 16},
    {"WelsPredIntra16x16H_c", 0, WelsPredIntra16x16H_c, 16, 1, 0},
    {"WelsPredIntra16x16Dc_c", 0, WelsPredIntra16x16Dc_c, 16, 2, 16},
    {"WelsPredIntra16x16Plane_c", 0, WelsPredIntra16x16Plane_c, 16, 3, 16},
    {"WelsPredIntra16x16DcLeft_c", 0, WelsPredIntra16x16DcLeft_c, 16, 4, 0},
    {"WelsPredIntra16x16DcTop_c", 0, WelsPredIntra16x16DcTop_c, 16, 5, 16},
    {"WelsPredIntra16x16Dc128_c", 0, WelsPredIntra16x16Dc128_c, 16, 6, 0},
    {"WelsPredIntra16x16V_sse2", CPU_FEATURE_SSE2, WelsPredIntra16x16V_sse2, 16, 0, 16},
    {"WelsPredIntra16x16H_sse2", CPU_FEATURE_SSE2, WelsPredIntra16x16H_sse2, 16, 1, 0},
    {"WelsPredIntra16x16Dc_sse2", CPU_FEATURE_SSE2, WelsPredIntra16x16Dc_sse2, 16, 2, 16},
    {"WelsPredIntra16x16Plane_sse2", CPU_FEATURE_SSE2, WelsPredIntra16x16Plane_sse2, 16, 3, 16},
    {"WelsPredIntraChromaDc_c", 0, WelsPredIntraChromaDc_c, 8, 0, 8},
    {"WelsPredIntraChromaH_c", 0, WelsPredIntraChromaH_c, 8, 1, 0},
    {"WelsPredIntraChromaV_c", 0, WelsPredIntraChromaV_c, 8, 2, 8},
    {"WelsPredIntraChromaPlane_c", 0, WelsPredIntraChromaPlane_c, 8, 3, 8},
    {"WelsPredIntraChromaDcLeft_c", 0, WelsPredIntraChromaDcLeft_c, 8, 4, 0},
    {"WelsPredIntraChromaDcTop_c", 0, WelsPredIntraChromaDcTop_c, 8, 5, 8},
    {"WelsPredIntraChromaDc128_c", 0, WelsPredIntraChromaDc128_c, 8, 6, 0},
    {"WelsPredIntraChromaDc_mmx", CPU_FEATURE_SSE2, WelsPredIntraChromaDc_mmx, 8, 0, 8},
    {"WelsPredIntraChromaH_mmx", CPU_FEATURE_MMXEX, WelsPredIntraChromaH_mmx, 8, 1, 0},
    {"WelsPredIntraChromaV_sse2", CPU_FEATURE_SSE2, WelsPredIntraChromaV_sse2, 8, 2, 8},
    {"WelsPredIntraChromaPlane_sse2", CPU_FEATURE_SSE2, WelsPredIntraChromaPlane_sse2, 8, 3, 8},
};

std::vector<int> Model(const IntraForm& form, const Neighbourhood& n) {
  return form.size == 4 ? Model4x4(form.mode, n) : form.size == 16 ? Model16x16(form.mode, n) : ModelChroma(form.mode, n);
}

// A reconstructed picture around the block in a guarded buffer: rows run
// bottom-up, so the row above the block is the highest in memory, and the
// last neighbour above the block (of `top_width`) is the buffer's last
// byte. A predictor reading further right faults.
class PictureAtGuard {
 public:
  PictureAtGuard(const IntraForm& form, const Neighbourhood& n)
      : rows_(form.size + 1), buffer_(static_cast<size_t>(kPitch) * rows_) {
    // Bytes that are not neighbours keep 0x5a, so a predictor that reads one inside the buffer
    // does not fault but tends to differ from the model.
    memset(buffer_.data(), 0x5a, buffer_.size());
    // A form with top_width 0 still gets one byte above the block. It keeps the filler value, and
    // the corner sits just before it.
    uint8_t* top = buffer_.data() + buffer_.size() - std::max(form.top_width, 1);
    ref_ = top - kPitch;  // the stride is -kPitch: the row above is ref - stride
    top[-1] = static_cast<uint8_t>(n.corner);
    for (int x = 0; x < form.top_width; ++x)
      top[x] = static_cast<uint8_t>(n.top[x]);
    // Going down the picture means going down in memory. For size 16 and top_width 16 the buffer
    // has 816 bytes, ref_ is at offset 752 and the left sample of row 15 at 752 - 720 - 1 = 31.
    for (int y = 0; y < form.size; ++y)
      ref_[y * stride() - 1] = static_cast<uint8_t>(n.left[y]);
  }
  const uint8_t* ref() const { return ref_; }
  int32_t stride() const { return -kPitch; }

 private:
  // Must stay larger than top_width, because the lowest left sample lies at offset kPitch -
  // top_width - 1.
  static constexpr int kPitch = 48;
  // Declared before buffer_ on purpose: members are initialised in declaration order and the size
  // of buffer_ is computed from rows_.
  int rows_;
  wels_test::GuardedBuffer buffer_;
  // Points into buffer_, so it may be used only while this object lives; Predict keeps the picture
  // in a local variable across the call.
  uint8_t* ref_;
};

std::vector<int> Predict(const IntraForm& form, const Neighbourhood& n) {
  PictureAtGuard picture(form, n);
  // Room for the largest prediction, 16x16, plus a tail. The byte right after the prediction, for
  // example pred[16] for a 4x4 form, must still hold 0xee after the call.
  alignas(16) uint8_t pred[256 + 16];
  memset(pred, 0xee, sizeof pred);
  form.fn(pred, picture.ref(), picture.stride());
  // EXPECT rather than ASSERT, because the fatal macros return without a value and so cannot be
  // used in a function that returns a vector.
  EXPECT_EQ(pred[form.size * form.size], 0xee) << form.name << " wrote past its prediction";
  return std::vector<int>(pred, pred + form.size * form.size);
}

Neighbourhood Uniform(int value) {
  Neighbourhood n;
  std::fill(n.top, n.top + 16, value);
  std::fill(n.left, n.left + 16, value);
  n.corner = value;
  return n;
}

TEST(IntraPredictionTest, EveryFormEqualsTheClauseModel) {
  KernelRandom random;
  for (int round = 0; round < 400; ++round) {
    Neighbourhood n;
    // Mixes rounds of widely scattered neighbours with rounds that stay within 40 of a base value,
    // where small rounding differences show.
    const int spread = random.Uniform(0, 3) == 0 ? 255 : random.Uniform(1, 40);
    const int base = random.Uniform(0, 255);
    for (int k = 0; k < 16; ++k) {
      // The clamp keeps the values in a byte. PictureAtGuard narrows them to uint8_t while the
      // model uses the ints, so a value outside 0..255 would make the two disagree.
      n.top[k] = std::min(255, std::max(0, base + random.Uniform(-spread, spread)));
      n.left[k] = std::min(255, std::max(0, base + random.Uniform(-spread, spread)));
    }
    n.corner = random.Uniform(0, 255);
    // The corner keeps its random value. In round 0 all gradient pairs cancel but the one with the
    // corner: for 16x16 and corner 0, h = 8 * 255 = 2040 and b = c = 159, so sample (15, 15) is
    // (8160 + 2544 + 16) >> 5 = 335 and clips to 255.
    if (round % 7 == 0)  // alternating extremes: the plane modes clip
      for (int k = 0; k < 16; ++k)
        n.top[k] = n.left[k] = (k + round / 7) % 2 * 255;
    for (const IntraForm& form : kIntraForms) {
      if (!HostRuns(form.name, form.flags))
        continue;
      ASSERT_EQ(Predict(form, n), Model(form, n)) << form.name << " round " << round;
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
    }
  }
}

// Filter weights add up to a power of two, so a flat edge must come back unchanged: (4 * 255 + 2)
// >> 2 = 255. The value 255 exposes sums that overflow, and 0 exposes a rounding term that is too
// large.
TEST(IntraPredictionTest, FlatNeighboursAndSmallSums) {
  for (const IntraForm& form : kIntraForms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    // Told apart by function, since the mode number alone is ambiguous: it is 11 for 4x4 and 6 for
    // the others, and 6 is also horizontal-down in 4x4.
    const bool dc128 = form.fn == WelsPredIntra4x4Dc128_c || form.fn == WelsPredIntra16x16Dc128_c ||
                       form.fn == WelsPredIntraChromaDc128_c;
    const int count = form.size * form.size;
    EXPECT_EQ(Predict(form, Uniform(255)), std::vector<int>(count, dc128 ? 128 : 255)) << form.name;
    EXPECT_EQ(Predict(form, Uniform(0)), std::vector<int>(count, dc128 ? 128 : 0)) << form.name;
  }
  // The neighbours sum to 4, the smallest sum that rounds up to 1; without the rounding term the
  // result would be 0. Only the C form runs here, so no host check is needed.
  Neighbourhood n = Uniform(0);
  n.top[0] = 3;
  n.left[2] = 1;
  EXPECT_EQ(Predict(kIntraForms[2], n), std::vector<int>(16, 1));  // (4 + 4) >> 3
}

TEST(IntraPredictionTest, DiagonalModesUseTheTopRightAsTheyShould) {
  KernelRandom random;
  Neighbourhood n = Uniform(100);
  for (int k = 0; k < 8; ++k)
    n.top[k] = random.Uniform(0, 255);
  const std::vector<int> ddl = Model4x4(3, n);
  Neighbourhood changed = n;
  // Moves the sample by exactly 128 in one direction or the other, so it always changes and stays
  // in 0..255.
  changed.top[7] = (n.top[7] + 128) % 256;
  const std::vector<int> moved = Model4x4(3, changed);
  for (int i = 0; i < 16; ++i) {
    // Only samples with x + y of 5 or more reach p(7, -1). This part compares the model with
    // itself and runs no predictor.
    const bool uses_t7 = i == 4 * 2 + 3 || i == 4 * 3 + 2 || i == 4 * 3 + 3;
    if (!uses_t7) {
      EXPECT_EQ(ddl[i], moved[i]) << "sample " << i;
    }
  }
  // This sample weighs p(7, -1) by three quarters, so it moves by exactly 96.
  EXPECT_NE(ddl[15], moved[15]);
  // With t[4..7] equal to t[3] the top-only variants are the ordinary modes.
  for (int k = 4; k < 8; ++k)
    n.top[k] = n.top[3];
  for (const IntraForm& form : kIntraForms) {
    // The size test keeps out the 16x16 and chroma plane forms, which also use mode 3.
    if (form.mode == 3 && form.size == 4 && HostRuns(form.name, form.flags)) {
      EXPECT_EQ(Predict(form, n), Model4x4(12, n)) << form.name;
    }
    if (form.mode == 7 && form.size == 4 && HostRuns(form.name, form.flags)) {
      EXPECT_EQ(Predict(form, n), Model4x4(13, n)) << form.name;
    }
  }
}

TEST(IntraPredictionTest, TableIsIndexedByModeWithTheNewestForms) {
  SIntraPredKernels k;
  WelsInitIntraPredFuncs(&k, 0);
  EXPECT_EQ(k.pfPredIntra4x4[12], WelsPredIntra4x4DDLTop_c);
  EXPECT_EQ(k.pfPredIntra16x16[3], WelsPredIntra16x16Plane_c);
  EXPECT_EQ(k.pfPredIntraChroma[0], WelsPredIntraChromaDc_c);
  WelsInitIntraPredFuncs(&k, CPU_FEATURE_MMXEX);
  EXPECT_EQ(k.pfPredIntra4x4[8], WelsPredIntra4x4HU_mmx);
  // The chroma DC form needs SSE2 despite its suffix, as its flags in kIntraForms say, so MMXEX
  // alone must leave the C form in place.
  EXPECT_EQ(k.pfPredIntraChroma[0], WelsPredIntraChromaDc_c);
  WelsInitIntraPredFuncs(&k, CPU_FEATURE_MMXEX | CPU_FEATURE_SSE2);
  EXPECT_EQ(k.pfPredIntraChroma[0], WelsPredIntraChromaDc_mmx);
  EXPECT_EQ(k.pfPredIntraChroma[1], WelsPredIntraChromaH_mmx);
  EXPECT_EQ(k.pfPredIntra4x4[2], WelsPredIntra4x4Dc_sse2);
  // No SIMD form of mode 9 is listed in kIntraForms, so the C function must remain even with both
  // features set.
  EXPECT_EQ(k.pfPredIntra4x4[9], WelsPredIntra4x4DcLeft_c);
}

}  // namespace
}  // namespace wels
