// The whole-sample searches and the sub-sample refinements over synthetic
// pictures with known displacements.

#include "codec/encoder/integer_search.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/common/cpu_features.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/mb_kernel_test_support.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/sub_pel_search.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

constexpr int kSearchPicture = 128;
constexpr int kSearchPad = 32;
constexpr int kSearchStride = kSearchPicture + 2 * kSearchPad;
constexpr int kSearchMvdSpan = 4 * 130;

// A padded luma plane.
struct SSearchPlane {
  std::vector<uint8_t> samples = std::vector<uint8_t>(kSearchStride * kSearchStride, 128);
  uint8_t* At(int x, int y) { return samples.data() + (y + kSearchPad) * kSearchStride + x + kSearchPad; }
};

// A smooth texture with structure in every direction: seeded noise blurred
// over about ten samples and stretched to the sample range, so that the
// SAD grows with the distance from the true position.
class SmoothField {
 public:
  SmoothField() {
    constexpr int kN = kSearchStride + 64;
    std::vector<double> noise(kN * kN), rows(kN * kN);
    uint32_t seed = 12345;
    for (double& v : noise) {
      seed = seed * 1664525u + 1013904223u;
      v = (seed >> 8) / 16777216.0;
    }
    const auto blur = [](const std::vector<double>& in, std::vector<double>* out, int step_x, int step_y) {
      for (int y = 16; y < kN - 16; ++y)
        for (int x = 16; x < kN - 16; ++x) {
          double sum = 0;
          for (int k = -12; k <= 12; ++k) sum += in[(y + k * step_y) * kN + x + k * step_x] * exp(-k * k / 50.0);
          (*out)[y * kN + x] = sum;
        }
    };
    blur(noise, &rows, 1, 0);
    blur(rows, &noise, 0, 1);
    double lo = 1e9, hi = -1e9;
    for (int y = 32; y < kN - 32; ++y)
      for (int x = 32; x < kN - 32; ++x) lo = std::min(lo, noise[y * kN + x]), hi = std::max(hi, noise[y * kN + x]);
    values_.resize(kSearchStride * kSearchStride);
    for (int y = 0; y < kSearchStride; ++y)
      for (int x = 0; x < kSearchStride; ++x)
        values_[y * kSearchStride + x] = static_cast<uint8_t>(255 * (noise[(y + 32) * kN + x + 32] - lo) / (hi - lo));
  }
  // (x, y) from the padded plane's top-left at (-kSearchPad, -kSearchPad).
  uint8_t At(int x, int y) const { return values_[(y + kSearchPad) * kSearchStride + x + kSearchPad]; }

 private:
  std::vector<uint8_t> values_;
};

uint8_t SmoothTexture(int x, int y) {
  static const SmoothField field;
  x = std::max(-kSearchPad, std::min(x, kSearchPicture + kSearchPad - 1));
  y = std::max(-kSearchPad, std::min(y, kSearchPicture + kSearchPad - 1));
  return field.At(x, y);
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wels_test::InstallMacroblockKernels(&funcs_);
    const uint32_t word = WelsCpuFeatureDetect(nullptr);
    WelsInitMcFuncs(&funcs_.sMcFuncs, word);
    funcs_.pfCheckDirectionalMv = CheckDirectionalMvFalse;
    funcs_.pfCalculateSatd = WelsCalculateSatdCost;
    funcs_.pfVerticalLineSearch = WelsLineSearch_c;
    funcs_.pfHorizontalLineSearch = WelsLineSearch_c;
    for (PSearchMethodFunc& slot : funcs_.pfSearchMethod) slot = WelsDiamondSearch;
    costs_.resize(52 * (2 * kSearchMvdSpan + 1));
    WelsMvdCostInit(costs_.data(), 2 * kSearchMvdSpan + 1);
    memset(&param_, 0, sizeof param_);
    memset(&layer_, 0, sizeof layer_);
    layer_.iEncStride[0] = layer_.iCsStride[0] = kSearchStride;
    slice_ = new SSlice();
    slice_->sMbCacheInfo.pBufferInterPredMe = scratch_;
    slice_->sMvMin = SMVUnitXY{-32, -32};
    slice_->sMvMax = SMVUnitXY{32, 32};
    for (int y = -kSearchPad; y < kSearchPicture + kSearchPad; ++y)
      for (int x = -kSearchPad; x < kSearchPicture + kSearchPad; ++x) *ref_.At(x, y) = SmoothTexture(x, y);
  }
  void TearDown() override { delete slice_; }

  // The current picture: the reference moved by (dx, dy) whole samples.
  void MoveBy(int dx, int dy) {
    for (int y = 0; y < kSearchPicture; ++y)
      for (int x = 0; x < kSearchPicture; ++x) *cur_.At(x, y) = SmoothTexture(x + dx, y + dy);
  }

  SMeBlock Block(uint8_t size, int x = 48, int y = 48) {
    SMeBlock b = {};
    b.eBlockSize = size;
    b.iBlockX = x;
    b.iBlockY = y;
    b.pEncBlock = cur_.At(x, y);
    b.pColocatedRef = ref_.At(x, y);
    b.pRefBlock = b.pColocatedRef;
    b.pRefPlanes[0] = b.pColocatedRef;
    b.pMvCostTable = costs_.data() + 26 * (2 * kSearchMvdSpan + 1) + kSearchMvdSpan;
    b.iMvCostSpan = kSearchMvdSpan;
    b.pParam = &param_;
    b.iSearchThreshold = 0;
    return b;
  }

  uint32_t SadAtBest(const SMeBlock& b) {
    return static_cast<uint32_t>(funcs_.sDistortionFuncs.pfBlockSad[b.eBlockSize](
        b.pEncBlock, kSearchStride, b.pColocatedRef + (b.sBestMv.iMvY >> 2) * kSearchStride + (b.sBestMv.iMvX >> 2), kSearchStride));
  }

  SEncoderFuncList funcs_;
  std::vector<uint16_t> costs_;
  SWelsSvcCodingParam param_;
  SDqLayer layer_;
  SSlice* slice_ = nullptr;
  alignas(16) uint8_t scratch_[2560];
  SSearchPlane ref_, cur_;
};

// Each pattern finds a move of (7, -3) on the smooth texture at QP 26
// without sub-sample refinement: (28, -12) in quarter samples, SAD 0.
TEST_F(SearchTest, PatternsFindAKnownMove) {
  MoveBy(7, -3);
  const struct {
    uint8_t method;
    uint8_t size;
  } cases[] = {{ME_DIA, BLOCK_16x16}, {ME_HEX, BLOCK_16x16}, {ME_DIA, BLOCK_8x8},
               {ME_HEX, BLOCK_16x8},  {ME_DIA, BLOCK_8x16},  {ME_HEX, BLOCK_4x4}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetMeMethod(c.method, &funcs_.pfSearchMethod[c.size]));
    SMeBlock b = Block(c.size);
    WelsMotionSearch(nullptr, &funcs_, &layer_, &b, slice_);
    EXPECT_EQ(28, b.sBestMv.iMvX) << "method " << int(c.method) << " size " << int(c.size);
    EXPECT_EQ(-12, b.sBestMv.iMvY) << "method " << int(c.method) << " size " << int(c.size);
    EXPECT_EQ(0u, SadAtBest(b));
    EXPECT_EQ(0, b.iSearchThreshold) << "the final SATD";
    EXPECT_EQ(b.iBestSatdCost, MvCostQuarter(b, 28, -12));
  }
}

// A move beyond what the diamond walks is found by the cross along its
// line: (0, 25) by the vertical line through the colocated column.
TEST_F(SearchTest, CrossFindsAMoveAlongItsLine) {
  MoveBy(0, 25);
  ASSERT_TRUE(SetMeMethod(ME_CROSS, &funcs_.pfSearchMethod[BLOCK_16x16]));
  SMeBlock b = Block(BLOCK_16x16);
  b.iEarlyStopCost = 0xFFFFFFFF;
  WelsMotionSearch(nullptr, &funcs_, &layer_, &b, slice_);
  EXPECT_EQ(0, b.sBestMv.iMvX);
  EXPECT_EQ(100, b.sBestMv.iMvY);
  EXPECT_EQ(0u, SadAtBest(b));
}

// Combined patterns with the thresholds reset (0xFFFFFFFF) never reach the
// cross: a vertical move the diamond alone cannot reach stays unfound.
TEST_F(SearchTest, CombinedPatternStopsBelowTheResetThreshold) {
  MoveBy(0, 25);
  ASSERT_TRUE(SetMeMethod(ME_DIA_CROSS, &funcs_.pfSearchMethod[BLOCK_16x16]));
  SMeBlock b = Block(BLOCK_16x16);
  slice_->sMvMin = SMVUnitXY{-32, -4};
  slice_->sMvMax = SMVUnitXY{32, 4};
  WelsMotionSearch(nullptr, &funcs_, &layer_, &b, slice_);
  EXPECT_NE(100, b.sBestMv.iMvY);
  EXPECT_NE(0u, SadAtBest(b));
}

// Equal costs never move the diamond; a start on the range's maximum ends
// it at once; a start already below the threshold runs no pattern.
TEST_F(SearchTest, DiamondStopsOnTiesAndAtTheRangeEnd) {
  for (int y = -kSearchPad; y < kSearchPicture + kSearchPad; ++y)
    for (int x = -kSearchPad; x < kSearchPicture + kSearchPad; ++x) *ref_.At(x, y) = 90;
  MoveBy(0, 0);
  for (int y = 0; y < kSearchPicture; ++y)
    for (int x = 0; x < kSearchPicture; ++x) *cur_.At(x, y) = 90;
  SMeBlock flat = Block(BLOCK_16x16);
  flat.sBestMv = SMVUnitXY{3, 2};
  flat.sPredMv = SMVUnitXY{12, 8};
  flat.iBestCost = 0;
  WelsDiamondSearch(&funcs_, &flat, slice_, kSearchStride, kSearchStride);
  EXPECT_EQ(3, flat.sBestMv.iMvX);
  EXPECT_EQ(2, flat.sBestMv.iMvY);

  for (int y = -kSearchPad; y < kSearchPicture + kSearchPad; ++y)
    for (int x = -kSearchPad; x < kSearchPicture + kSearchPad; ++x) *ref_.At(x, y) = SmoothTexture(x, y);
  MoveBy(7, -3);
  SMeBlock edge = Block(BLOCK_16x16);
  edge.sBestMv = SMVUnitXY{32, 0};  // the exclusive maximum
  edge.iBestCost = 5000;
  WelsDiamondSearch(&funcs_, &edge, slice_, kSearchStride, kSearchStride);
  EXPECT_EQ(32, edge.sBestMv.iMvX);
  EXPECT_EQ(5000u, edge.iBestCost);

  SMeBlock below = Block(BLOCK_16x16);
  below.iSearchThreshold = 0x7FFFFFFF;
  WelsMotionSearch(nullptr, &funcs_, &layer_, &below, slice_);
  EXPECT_EQ(0, below.sBestMv.iMvX);
  EXPECT_EQ(0, below.sBestMv.iMvY);
  param_.bThoroughMe = true;  // a thorough search always runs its pattern
  SMeBlock thorough = Block(BLOCK_16x16);
  thorough.iSearchThreshold = 0x7FFFFFFF;
  WelsMotionSearch(nullptr, &funcs_, &layer_, &thorough, slice_);
  EXPECT_EQ(28, thorough.sBestMv.iMvX);
  EXPECT_EQ(-12, thorough.sBestMv.iMvY);
}

// The start: the rounded predictor ((p + 2) >> 2), and a candidate when
// strictly cheaper; with iSubPelRefine 3 the quarter-sample predictor.
TEST_F(SearchTest, StartComesFromThePredictorOrACandidate) {
  MoveBy(20, 0);
  funcs_.pfSearchMethod[BLOCK_16x16] = [](const SEncoderFuncList*, SMeBlock*, SSlice*, int32_t, int32_t) {};
  SMeBlock b = Block(BLOCK_16x16);
  b.sPredMv = SMVUnitXY{-6, 5};  // rounds to (-1, 1)
  WelsMotionSearch(nullptr, &funcs_, &layer_, &b, slice_);
  EXPECT_EQ(-4, b.sBestMv.iMvX);
  EXPECT_EQ(4, b.sBestMv.iMvY);
  slice_->uiMvCandidateNum = 1;
  slice_->sMvCandidates[0] = SMVUnitXY{80, 0};
  SMeBlock c = Block(BLOCK_16x16);
  c.sPredMv = SMVUnitXY{-6, 5};
  WelsMotionSearch(nullptr, &funcs_, &layer_, &c, slice_);
  EXPECT_EQ(80, c.sBestMv.iMvX);
  EXPECT_EQ(0, c.sBestMv.iMvY);
}

// Sub-sample moves: the reference interpolated at a quarter-sample vector
// is found exactly by the half-then-quarter refinement from the nearest
// whole sample (one half and one quarter move along the axes), and kept by
// the iterative one when the predictor names it (its quarter-sample start).
TEST_F(SearchTest, RefinementsFindQuarterSampleMoves) {
  const struct {
    int16_t x, y;
  } moves[] = {{9, -6}, {-3, 2}, {6, 5}, {-2, -1}};
  for (const auto& m : moves) {
    // cur(x, y) = ref at (x, y) + m / 4.
    for (int y = 0; y < kSearchPicture; y += 16)
      for (int x = 0; x < kSearchPicture; x += 16)
        funcs_.sMcFuncs.pfMcLuma(ref_.At(x + (m.x >> 2), y + (m.y >> 2)), kSearchStride, cur_.At(x, y), kSearchStride, m.x, m.y, 16,
                                 16);
    SMeBlock half = Block(BLOCK_16x16);
    half.sBestMv = SMVUnitXY{static_cast<int16_t>(4 * ((m.x + 2) >> 2)), static_cast<int16_t>(4 * ((m.y + 2) >> 2))};
    SSubPelBuffers buffers;
    WelsInitSubPelBuffers(&buffers, &slice_->sMbCacheInfo, 0);
    alignas(16) uint8_t pred[256];
    WelsSubPelSearchHalfQuarter(&funcs_, pred, &half, &buffers, kSearchStride, kSearchStride);
    EXPECT_EQ(m.x, half.sBestMv.iMvX) << m.x << "," << m.y;
    EXPECT_EQ(m.y, half.sBestMv.iMvY) << m.x << "," << m.y;
    EXPECT_EQ(MvCostQuarter(half, m.x, m.y), half.iBestSatdCost) << "SATD 0";
    EXPECT_EQ(0, funcs_.sDistortionFuncs.pfBlockSad[BLOCK_16x16](pred, 16, half.pEncBlock, kSearchStride));

    param_.iSubPelRefine = 4;
    SMeBlock iterative = Block(BLOCK_16x16);
    iterative.bSubPelSearch = true;
    iterative.sPredMv = SMVUnitXY{m.x, m.y};
    WelsMotionSearch(nullptr, &funcs_, &layer_, &iterative, slice_);
    EXPECT_EQ(m.x, iterative.sBestMv.iMvX) << m.x << "," << m.y;
    EXPECT_EQ(m.y, iterative.sBestMv.iMvY) << m.x << "," << m.y;
    EXPECT_EQ(0, iterative.iSearchThreshold) << "the SATD without the vector cost";
    param_.iSubPelRefine = 0;
  }
}

// The half-then-quarter refinement predicts each candidate from half-sample
// planes around its start: on a noisy reference, every block size, starts
// over the picture and blocks that are the reference at a random reachable
// sub-sample offset from the start with noise, under the portable kernels
// and the host's, the winner's prediction is the interpolation at its vector
// and its cost that prediction's SATD plus the vector cost, the winners are
// the same under both, and they land on every position the search reaches
// (not the four diagonal quarters nor the centre half).
TEST_F(SearchTest, HalfQuarterRefinementPredictsAsTheInterpolation) {
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int y = -kSearchPad; y < kSearchPicture + kSearchPad; ++y)
    for (int x = -kSearchPad; x < kSearchPicture + kSearchPad; ++x)
      *ref_.At(x, y) = static_cast<uint8_t>(SmoothTexture(x, y) / 2 + next(128));
  const struct {
    int8_t x, y;
  } reachable[] = {{0, 0}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 0},
                   {-3, 0}, {0, 3}, {0, -3}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2}};
  const uint32_t words[] = {0, WelsCpuFeatureDetect(nullptr)};
  bool won[16] = {};
  for (uint8_t size = BLOCK_16x16; size < BLOCK_SIZE_ALL; ++size) {
    const int width = kBlockWidth[size], height = kBlockHeight[size];
    for (int at = 0; at < 60; ++at) {
      const int bx = 16 * static_cast<int>(next(8)), by = 16 * static_cast<int>(next(8));
      const int sx = 4 * (static_cast<int>(next(13)) - 6), sy = 4 * (static_cast<int>(next(13)) - 6);
      const auto& offset = reachable[next(sizeof reachable / sizeof reachable[0])];
      const int tx = sx + offset.x, ty = sy + offset.y;
      alignas(16) uint8_t block[256];
      WelsMcLuma_c(ref_.At(bx + (tx >> 2), by + (ty >> 2)), kSearchStride, block, 16, tx, ty, width, height);
      for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
          *cur_.At(bx + col, by + row) = static_cast<uint8_t>(std::min(255, block[16 * row + col] + int(next(3))));
      SMVUnitXY winner[2];
      for (int w = 0; w < 2; ++w) {
        WelsInitDistortionFuncs(&funcs_.sDistortionFuncs, words[w]);
        WelsInitMcFuncs(&funcs_.sMcFuncs, words[w]);
        SMeBlock b = Block(size, bx, by);
        b.sBestMv = SMVUnitXY{static_cast<int16_t>(sx), static_cast<int16_t>(sy)};
        SSubPelBuffers buffers;
        WelsInitSubPelBuffers(&buffers, &slice_->sMbCacheInfo, 0);
        alignas(16) uint8_t pred[256], expected[256];
        WelsSubPelSearchHalfQuarter(&funcs_, pred, &b, &buffers, kSearchStride, kSearchStride);
        const int mx = b.sBestMv.iMvX, my = b.sBestMv.iMvY;
        WelsMcLuma_c(b.pColocatedRef + (my >> 2) * kSearchStride + (mx >> 2), kSearchStride, expected, 16, mx, my,
                     width, height);
        for (int row = 0; row < height; ++row)
          ASSERT_EQ(0, memcmp(expected + 16 * row, pred + 16 * row, width))
              << "word " << words[w] << " size " << int(size) << " at " << mx << "," << my << " row " << row;
        const uint32_t satd = static_cast<uint32_t>(
            funcs_.sDistortionFuncs.pfBlockSatd[size](b.pEncBlock, kSearchStride, expected, 16));
        EXPECT_EQ(satd + MvCostQuarter(b, mx, my), b.iBestSatdCost);
        winner[w] = b.sBestMv;
        won[(my & 3) * 4 + (mx & 3)] = true;
      }
      EXPECT_EQ(winner[0].iMvX, winner[1].iMvX);
      EXPECT_EQ(winner[0].iMvY, winner[1].iMvY);
    }
  }
  for (const auto& offset : reachable) EXPECT_TRUE(won[(offset.y & 3) * 4 + (offset.x & 3)]) << offset.x << "," << offset.y;
}

// The SSE4.1 line search gives the portable search's result on random
// pictures, both lines, every size, random predictors, windows and costs so
// far (on processors with SSE4.1; the emulated runs cover the others).
TEST_F(SearchTest, Sse41LineSearchEqualsThePortableOne) {
  if ((WelsCpuFeatureDetect(nullptr) & CPU_FEATURE_SSE41) == 0) GTEST_SKIP() << "no SSE4.1";
  funcs_.pfEightPositionSad[0] = WelsSadRow8Positions8x8_sse41;
  funcs_.pfEightPositionSad[1] = WelsSadRow8Positions16x16_sse41;
  uint32_t seed = 99;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int y = -kSearchPad; y < kSearchPicture + kSearchPad; ++y)
    for (int x = -kSearchPad; x < kSearchPicture + kSearchPad; ++x) {
      *ref_.At(x, y) = static_cast<uint8_t>(next(256));
      if (x >= 0 && y >= 0 && x < kSearchPicture && y < kSearchPicture) *cur_.At(x, y) = static_cast<uint8_t>(next(256));
    }
  for (int trial = 0; trial < 400; ++trial) {
    const uint8_t size = static_cast<uint8_t>(next(BLOCK_SIZE_ALL));
    // Blocks at their partitions' alignment, as the source holds them.
    SMeBlock a = Block(size, 32 + 16 * static_cast<int>(next(4)), 32 + 4 * static_cast<int>(next(8)));
    a.sPredMv = SMVUnitXY{static_cast<int16_t>(next(129) - 64), static_cast<int16_t>(next(129) - 64)};
    a.iBestCost = trial % 3 == 0 ? 0xFFFFFFFF : next(20000);
    a.bLocalSearch = next(2) == 1;
    SMeBlock b = a;
    const int min = -static_cast<int>(next(33)), max = static_cast<int>(next(33));
    const bool vertical = next(2) == 1;
    WelsLineSearch_c(&funcs_, &a, kSearchStride, kSearchStride, min, max, vertical);
    WelsLineSearch_sse41(&funcs_, &b, kSearchStride, kSearchStride, min, max, vertical);
    ASSERT_EQ(a.iBestCost, b.iBestCost) << "trial " << trial;
    ASSERT_EQ(a.sBestMv.iMvX, b.sBestMv.iMvX) << "trial " << trial;
    ASSERT_EQ(a.sBestMv.iMvY, b.sBestMv.iMvY) << "trial " << trial;
    ASSERT_EQ(a.pRefBlock, b.pRefBlock) << "trial " << trial;
  }
}

// Eight-position rows: the lowest sum and its position, the first of equal
// ones (equal at 2 and 5: 2).
TEST(SadRowTest, LowestPositionWinsTies) {
  if ((WelsCpuFeatureDetect(nullptr) & CPU_FEATURE_SSE41) == 0) GTEST_SKIP() << "no SSE4.1";
  alignas(16) uint8_t block[16 * 16];
  uint8_t ref[16 * 48];
  for (int i = 0; i < 16 * 16; ++i) block[i] = 100;
  for (int i = 0; i < 16 * 48; ++i) ref[i] = 100;
  for (const auto& kernel : {WelsSadRow8Positions8x8_sse41, WelsSadRow8Positions16x16_sse41}) {
    alignas(16) int32_t costs[8] = {9, 8, 3, 7, 6, 3, 4, 5};
    int32_t index = -1;
    EXPECT_EQ(3u, kernel(block, 16, ref, 48, costs, &index));
    EXPECT_EQ(2, index);
    costs[6] = 1;
    EXPECT_EQ(1u, kernel(block, 16, ref, 48, costs, &index));
    EXPECT_EQ(6, index);
  }
}

// The method table and the refinement rounds by iSubPelRefine.
TEST(SetMeMethodTest, KnownAndUnknownMethods) {
  const struct {
    uint8_t id;
    bool known;
    PSearchMethodFunc routine;
  } cases[] = {{ME_DIA, true, WelsDiamondSearch},          {ME_CROSS, true, WelsCrossSearch},
               {ME_DIA_CROSS, true, WelsDiamondCrossSearch}, {ME_HEX, true, WelsHexagonSearch},
               {ME_HEX_CROSS, true, WelsHexagonCrossSearch}, {ME_DIA_CROSS_FME, true, WelsDiamondCrossFeatureSearch},
               {ME_HEX_CROSS_FME, true, WelsHexagonCrossFeatureSearch}, {0, false, WelsDiamondSearch},
               {4, false, WelsDiamondSearch},                {99, false, WelsDiamondSearch}};
  for (const auto& c : cases) {
    PSearchMethodFunc slot = nullptr;
    EXPECT_EQ(c.known, SetMeMethod(c.id, &slot)) << int(c.id);
    EXPECT_EQ(c.routine, slot) << int(c.id);
  }
  const uint8_t rounds[8][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 2}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rounds[i][0], g_kuiSubPelRefineRounds[i][0]);
    EXPECT_EQ(rounds[i][1], g_kuiSubPelRefineRounds[i][1]);
  }
}

}  // namespace
}  // namespace wels
