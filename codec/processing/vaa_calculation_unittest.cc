/*
 * Checks the statistics against sums counted sample by sample, and the intra costs against the
 * portable predictors and SADs. Most cases go through Measure, which sets up a fresh method object
 * and runs it once on two generated pictures. The last case goes through the framework instead,
 * with a picture large enough to saturate the frame SAD.
 */
#include "codec/processing/vaa_calculation.h"

#include <stdlib.h>

#include <algorithm>

#include "codec/common/cpu_features.h"
#include "codec/common/block_metrics.h"
#include "codec/common/intra_prediction.h"
#include "codec/processing/vp_framework.h"
#include "codec/processing/vp_test_pictures.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;
using vp_test::VaaArrays;

// The initialiser relies on the field order of VaaSetup: var, bgd, ssd, then the record. The
// status of Process is returned for the caller to check, while a failing Set is reported here.
int32_t Measure(TestPicture& cur, TestPicture& ref, VaaArrays* arrays, int32_t var, int32_t bgd, int32_t ssd,
                uint32_t cpu = 0) {
  CVAACalculation vaa(cpu);
  VaaSetup setup = {var, bgd, ssd, &arrays->info};
  EXPECT_EQ(vaa.Set(0, &setup), kVpSuccess);
  VpPicture a = cur.Vp(), b = ref.Vp();
  return vaa.Process(0, &a, &b);
}

TEST(VaaCalculationTest, IdenticalPicturesMeasureNothing) {
  TestPicture a(64, 48), b(64, 48);
  a.Randomise(1);
  b.Randomise(1);
  // 64x48 holds 4 * 3 = 12 macroblocks, hence the 48 blocks checked below.
  VaaArrays r(12);
  ASSERT_EQ(Measure(a, b, &r, 1, 1, 1), kVpSuccess);
  EXPECT_EQ(r.info.iFrameSad, 0);
  for (int i = 0; i < 48; ++i) {
    ASSERT_EQ(r.sad[i], 0);
    ASSERT_EQ(r.sd[i], 0);
    ASSERT_EQ(r.mad[i], 0);
  }
  for (int m = 0; m < 12; ++m)
    ASSERT_EQ(r.ssd[m], 0);
  EXPECT_EQ(r.info.pCurY, a.Plane(0));
  EXPECT_EQ(r.info.pRefY, b.Plane(0));
}

// Each switch combination fills its arrays with the values counted here;
// 40x40 holds 2x2 macroblocks and leaves the rest alone.
TEST(VaaCalculationTest, SwitchesFillTheirArrays) {
  TestPicture a(40, 40), b(40, 40);
  a.Randomise(2);
  b.Randomise(3);
  int32_t sad[16] = {}, sd[16] = {}, mad[16] = {}, sum[4] = {}, square[4] = {}, ssd[4] = {};
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      // The sample at x = 25, y = 10 lies in macroblock m = 1 and in its bottom right block, so k
      // = 4 + 2 + 1 = 7.
      const int32_t m = (y / 16) * 2 + x / 16, k = 4 * m + ((y / 8) % 2) * 2 + (x / 8) % 2;
      const int32_t c = a.At(0, x, y), d = c - b.At(0, x, y);
      sad[k] += abs(d);
      sd[k] += d;
      mad[k] = std::max(mad[k], abs(d));
      sum[m] += c;
      square[m] += c * c;
      ssd[m] += d * d;
    }
  // The last three columns say which arrays must be filled: sums by var or ssd, squares_diff by
  // ssd alone, and background by bgd alone.
  const struct {
    int32_t var, bgd, ssd;
    bool sums, squares_diff, background;
  } cases[] = {{0, 0, 0, false, false, false}, {1, 0, 0, true, false, false}, {0, 0, 1, true, true, false},
               {0, 1, 0, false, false, true},  {1, 1, 0, true, false, true},  {0, 1, 1, true, true, true}};
  const uint32_t host = wels_test::HostFeatureWord();
  // Runs the portable kernels, then SSE2 alone, then the best set the host has. On a host without
  // SSE2 the second round repeats the portable one.
  for (uint32_t cpu : {0u, host & wels::CPU_FEATURE_SSE2, host}) {
    for (const auto& c : cases) {
      // Room for 9 macroblocks where the picture has 4, so that a write past the fourth shows up.
      VaaArrays r(9);
      ASSERT_EQ(Measure(a, b, &r, c.var, c.bgd, c.ssd, cpu), kVpSuccess);
      int32_t total = 0;
      for (int k = 0; k < 16; ++k) {
        ASSERT_EQ(r.sad[k], sad[k]) << k;
        total += sad[k];
        // An array whose switch is off must still hold its fill value, -7 here and 0xee for the
        // bytes of mad.
        ASSERT_EQ(r.sd[k], c.background ? sd[k] : -7) << k;
        ASSERT_EQ(r.mad[k], c.background ? mad[k] : 0xee) << k;
      }
      EXPECT_EQ(r.info.iFrameSad, total);
      for (int m = 0; m < 4; ++m) {
        ASSERT_EQ(r.sum[m], c.sums ? sum[m] : -7) << m;
        ASSERT_EQ(r.square_sum[m], c.sums ? square[m] : -7) << m;
        ASSERT_EQ(r.ssd[m], c.squares_diff ? ssd[m] : -7) << m;
      }
      EXPECT_EQ(r.sad[16], -7);  // beyond the 4 macroblocks
      EXPECT_EQ(r.sum[4], -7);
    }
  }
}

// The expected cost, from the portable predictor and SAD. The prediction is packed, with a stride
// equal to the block size, so 256 bytes hold the larger one exactly.
int32_t PredictionSad(wels::PIntraPredFunc predict, int size, const uint8_t* block, int32_t stride) {
  uint8_t pred[256];
  predict(pred, block, stride);
  return size == 16 ? wels::WelsSampleSad16x16_c(block, stride, pred, 16)
                    : wels::WelsSampleSad8x8_c(block, stride, pred, 8);
}

TEST(VaaCalculationTest, IntraCostsUseTheAvailablePredictions) {
  // Three by two macroblocks: the corner, the rest of the top row, the left column and the inner
  // ones each take another path through the cost code.
  TestPicture a(48, 32), b(48, 32);
  a.Randomise(5);
  b.Randomise(6);
  const int32_t s = a.Stride(0);
  VaaArrays r(6);
  r.info.iIntraCostSwitch = 1;
  r.info.iIntraBlockSize = 16;
  ASSERT_EQ(Measure(a, b, &r, 0, 0, 0), kVpSuccess);
  EXPECT_EQ(r.intra16x16[0], 0);
  for (int32_t c = 1; c < 3; ++c)  // the top row: plane only (reading the margin row above)
    EXPECT_EQ(r.intra16x16[c], PredictionSad(wels::WelsPredIntra16x16Plane_c, 16, &a.At(0, 16 * c, 0), s)) << c;
  // Index 3 is the first macroblock of the second row, where only the V prediction is tried.
  EXPECT_EQ(r.intra16x16[3], PredictionSad(wels::WelsPredIntra16x16V_c, 16, &a.At(0, 0, 16), s));
  EXPECT_EQ(r.intra16x16[4], std::min(PredictionSad(wels::WelsPredIntra16x16V_c, 16, &a.At(0, 16, 16), s),
                                      PredictionSad(wels::WelsPredIntra16x16Plane_c, 16, &a.At(0, 16, 16), s)));
  // The margin row above is read: changing it changes the top row's cost.
  const int32_t before = r.intra16x16[1];
  // Starts at -1 to change the corner sample above and left of the picture as well.
  for (int32_t x = -1; x < 48; ++x)
    a.At(0, x, -1) = 0;
  ASSERT_EQ(Measure(a, b, &r, 0, 0, 0), kVpSuccess);
  EXPECT_NE(r.intra16x16[1], before);

  VaaArrays e(6);
  e.info.iIntraCostSwitch = 1;
  e.info.iIntraBlockSize = 8;
  ASSERT_EQ(Measure(a, b, &e, 0, 0, 0), kVpSuccess);
  for (int b8 = 0; b8 < 4; ++b8)
    EXPECT_EQ(e.intra8x8[b8], 0);  // macroblock (0, 0)
  for (int32_t m = 1; m < 6; ++m) {
    const int32_t r_mb = m / 3, c_mb = m % 3;
    for (int b8 = 0; b8 < 4; ++b8) {
      const uint8_t* block = &a.At(0, 16 * c_mb + 8 * (b8 & 1), 16 * r_mb + 8 * (b8 >> 1));
      const int32_t v = PredictionSad(wels::WelsPredIntraChromaV_c, 8, block, s);
      const int32_t p = PredictionSad(wels::WelsPredIntraChromaPlane_c, 8, block, s);
      // Macroblock 1 is in the top row and expects V alone, macroblock 3 is in the left column and
      // expects the plane alone, and 4 and 5 expect the smaller of both.
      const int32_t expected = c_mb > 0 && r_mb > 0 ? std::min(v, p) : c_mb > 0 ? v : p;
      EXPECT_EQ(e.intra8x8[4 * m + b8], expected) << m << "," << b8;
    }
  }
}

TEST(VaaCalculationTest, RefusesMissingRecordsAndPlanes) {
  CVAACalculation vaa(0);
  VaaSetup setup = {};
  EXPECT_EQ(vaa.Set(0, nullptr), kVpInvalidParam);
  // The setup exists, but its pCalcResult is null.
  EXPECT_EQ(vaa.Set(0, &setup), kVpInvalidParam);
  TestPicture a(32, 32);
  VpPicture p = a.Vp(), empty = {};
  // Both planes are present and the strides agree, so only the missing record can cause the
  // refusal.
  EXPECT_EQ(vaa.Process(0, &p, &p), kVpInvalidParam);  // never set
  VaaArrays r(4);
  setup.pCalcResult = &r.info;
  ASSERT_EQ(vaa.Set(0, &setup), kVpSuccess);
  EXPECT_EQ(vaa.Process(0, &p, &empty), kVpInvalidParam);
}

// 4096x2304 black against white: a frame SAD beyond 32 bits is stored
// saturated.
TEST(VaaCalculationTest, FrameSadSaturates) {
  // The true sum is 4096 * 2304 * 255 = 2406481920, above INT32_MAX = 2147483647, while each 8x8
  // SAD is only 16320.
  TestPicture a(4096, 2304, 0), b(4096, 2304, 255);
  // 4096 / 16 = 256 macroblocks across and 2304 / 16 = 144 down.
  VaaArrays r(256 * 144);
  int32_t result;
  CVpFrameWork vp(1, &result);
  VaaSetup setup = {0, 0, 0, &r.info};
  VpPicture pa = a.Vp(), pb = b.Vp();
  ASSERT_EQ(vp.Set(kVpMethodVaaCalculation, &setup), kVpSuccess);
  ASSERT_EQ(vp.Process(kVpMethodVaaCalculation, &pa, &pb), kVpSuccess);
  EXPECT_EQ(r.info.iFrameSad, INT32_MAX);
}

}  // namespace
}  // namespace WelsVP
