#include "codec/processing/complexity_analysis.h"

#include <vector>

#include "codec/processing/vaa_calculation.h"
#include "codec/processing/vp_framework.h"
#include "codec/processing/vp_test_pictures.h"
#include "gtest/gtest.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;
using vp_test::VaaArrays;

VpPicture Sized(int32_t w, int32_t h) {
  VpPicture p = {};
  p.sRect = VpRect{0, 0, w, h};
  return p;
}

struct Gom {
  Gom(int32_t mbs, int32_t goms)
      : arrays(mbs), complexity(goms, -5), foreground(goms, 0), background(mbs, 1), types(mbs, 0) {}
  int32_t Run(int32_t mode, int32_t per_gom, int32_t bgd, int32_t w, int32_t h) {
    CComplexityAnalysis analysis(0);
    ComplexitySetup setup = {
        mode, bgd, per_gom, 0, complexity.data(), foreground.data(), background.data(), types.data(), &arrays.info};
    EXPECT_EQ(analysis.Set(0, &setup), kVpSuccess);
    VpPicture p = Sized(w, h);
    const int32_t result = analysis.Process(0, &p, nullptr);
    ComplexitySetup out = {};
    EXPECT_EQ(analysis.Get(0, &out), kVpSuccess);
    frame = out.iFrameComplexity;
    return result;
  }
  VaaArrays arrays;
  std::vector<int32_t> complexity, foreground;
  std::vector<int8_t> background;
  std::vector<uint32_t> types;
  int64_t frame = -1;
};

// A flat 640x480 picture of 200 measures 0 per GOM (in 32 bits the square
// of a GOM's sum wraps and measures 409,364,071).
TEST(ComplexityAnalysisTest, GomVarianceOfAFlatPicture) {
  Gom g(40 * 30, 30);
  for (int m = 0; m < 1200; ++m) {
    g.arrays.sum[m] = 256 * 200;
    g.arrays.square_sum[m] = 256 * 200 * 200;
  }
  ASSERT_EQ(g.Run(kComplexityGomVar, 40, 0, 640, 480), kVpSuccess);
  for (int k = 0; k < 30; ++k)
    EXPECT_EQ(g.complexity[k], 0) << k;
  EXPECT_EQ(g.frame, 0);
}

// GOMs of 1.5 rows (6 macroblocks of a 4-wide grid): n counts only the part
// in the GOM's first row.
TEST(ComplexityAnalysisTest, GomVarianceCountsTheFirstRowsPart) {
  Gom g(16, 3);
  for (int m = 0; m < 16; ++m) {
    g.arrays.sum[m] = 1000 + m;
    g.arrays.square_sum[m] = 90000 + 7 * m;
  }
  ASSERT_EQ(g.Run(kComplexityGomVar, 6, 0, 64, 64), kVpSuccess);
  // GOM 0: macroblocks 0..5, first row 0..3; GOM 1: 6..11, first row 6..7;
  // GOM 2: 12..15, one row.
  const struct { int first, end, in_row; } goms[] = {{0, 6, 4}, {6, 12, 2}, {12, 16, 4}};
  int64_t total = 0;
  for (int k = 0; k < 3; ++k) {
    int64_t s = 0, q = 0;
    for (int m = goms[k].first; m < goms[k].end; ++m) {
      s += g.arrays.sum[m];
      q += g.arrays.square_sum[m];
    }
    const int64_t expected = q - s * s / (256 * goms[k].in_row);
    EXPECT_EQ(g.complexity[k], expected) << k;
    total += expected;
  }
  EXPECT_EQ(g.frame, total);
}

TEST(ComplexityAnalysisTest, SadModesCountForeground) {
  // 4 x 2 macroblocks, GOMs of 4: macroblock m has 8x8 SADs m each.
  Gom g(8, 2);
  for (int k = 0; k < 32; ++k)
    g.arrays.sad[k] = k / 4;
  g.arrays.info.iFrameSad = 12345;
  ASSERT_EQ(g.Run(kComplexityFrameSad, 4, 0, 64, 32), kVpSuccess);
  EXPECT_EQ(g.frame, 12345);
  // Background everywhere but macroblock 1, and macroblock 6 with an intra
  // reference: only those two count.
  g.background[1] = 0;
  g.types[6] = 0x3;
  ASSERT_EQ(g.Run(kComplexityFrameSad, 4, 1, 64, 32), kVpSuccess);
  EXPECT_EQ(g.frame, 4 * 1 + 4 * 6);
  EXPECT_EQ(g.foreground, (std::vector<int32_t>{1, 1}));
  ASSERT_EQ(g.Run(kComplexityGomSad, 4, 1, 64, 32), kVpSuccess);
  EXPECT_EQ(g.complexity, (std::vector<int32_t>{4, 24}));
  EXPECT_EQ(g.foreground, (std::vector<int32_t>{2, 2}));  // added to
  ASSERT_EQ(g.Run(kComplexityGomSad, 4, 0, 64, 32), kVpSuccess);
  EXPECT_EQ(g.complexity, (std::vector<int32_t>{4 * (0 + 1 + 2 + 3), 4 * (4 + 5 + 6 + 7)}));
  EXPECT_EQ(g.frame, 4 * 28);
  EXPECT_EQ(g.foreground, (std::vector<int32_t>{6, 6}));
  const std::vector<int32_t> kept = g.complexity;
  EXPECT_EQ(g.Run(-3, 4, 0, 64, 32), kVpInvalidParam);
  EXPECT_EQ(g.Run(kComplexityGomSad, 0, 0, 64, 32), kVpInvalidParam);
  EXPECT_EQ(g.complexity, kept);
}

ScreenComplexitySetup RunScreen(TestPicture& cur, TestPicture* ref, int32_t rows, int32_t intra,
                                std::vector<int32_t>* goms, int32_t* result, ScrollReport scroll = {}) {
  CComplexityAnalysisScreen analysis(0);
  ScreenComplexitySetup setup = {rows, goms->data(), 0, 0, intra, scroll};
  EXPECT_EQ(analysis.Set(0, &setup), kVpSuccess);
  VpPicture a = cur.Vp(), b = ref ? ref->Vp() : VpPicture{};
  *result = analysis.Process(0, &a, &b);
  ScreenComplexitySetup out = {};
  EXPECT_EQ(analysis.Get(0, &out), kVpSuccess);
  return out;
}

TEST(ComplexityAnalysisScreenTest, GomsAndCosts) {
  TestPicture flat(64, 128, 40), noisy(64, 128), noisy2(64, 128);
  noisy.Randomise(3);
  noisy2.Randomise(3);
  std::vector<int32_t> goms(8, -5);
  int32_t result;
  // 8 macroblock rows, 3 per GOM: GOMs end after rows 2, 5 and 7.
  ScreenComplexitySetup out = RunScreen(flat, nullptr, 3, 1, &goms, &result);
  EXPECT_EQ(result, kVpSuccess);
  EXPECT_EQ(out.iGomNum, 3);
  EXPECT_EQ(out.iFrameComplexity, 0);
  EXPECT_EQ(goms[3], -5);
  // Identical pictures: inter costs 0 everywhere, the scroll not consulted.
  ScrollReport scroll = {};
  scroll.bScrollDetectFlag = true;
  scroll.iScrollMvY = 1000;
  out = RunScreen(noisy, &noisy2, 3, 0, &goms, &result, scroll);
  EXPECT_EQ(result, kVpSuccess);
  EXPECT_EQ(out.iFrameComplexity, 0);
  // Intra of a noisy picture: the GOM sums add up to the frame.
  out = RunScreen(noisy, nullptr, 3, 1, &goms, &result);
  EXPECT_GT(out.iFrameComplexity, 0);
  EXPECT_EQ(out.iFrameComplexity, int64_t{goms[0]} + goms[1] + goms[2]);
  RunScreen(noisy, nullptr, 3, 0, &goms, &result);
  EXPECT_EQ(result, kVpInvalidParam);  // no reference, not intra only
  RunScreen(noisy, &noisy2, 0, 0, &goms, &result);
  EXPECT_EQ(result, kVpInvalidParam);
}

// Scrolled content costs nothing along the scroll once it is known.
TEST(ComplexityAnalysisScreenTest, InterCostFollowsTheScroll) {
  TestPicture ref(64, 64), cur(64, 64);
  ref.Randomise(9);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      cur.At(0, x, y) = y + 16 < 64 ? ref.At(0, x, y + 16) : 0;
  std::vector<int32_t> goms(4);
  int32_t result;
  ScrollReport scroll = {};
  const int64_t without = RunScreen(cur, &ref, 1, 0, &goms, &result, scroll).iFrameComplexity;
  scroll.bScrollDetectFlag = true;
  scroll.iScrollMvY = 16;
  const ScreenComplexitySetup along = RunScreen(cur, &ref, 1, 0, &goms, &result, scroll);
  EXPECT_LT(along.iFrameComplexity, without);
  EXPECT_EQ(goms[0] + goms[1] + goms[2], 0);  // rows 0..2 match 16 rows down
}

}  // namespace
}  // namespace WelsVP
