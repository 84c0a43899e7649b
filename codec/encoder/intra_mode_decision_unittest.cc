// The intra decision's candidate and availability tables, and the Intra
// 16x16 and chroma choices over random neighbourhoods, with and without the
// combined three-mode routines, against every candidate costed one by one.

#include "codec/encoder/intra_mode_decision.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// Only the first uiCount entries are compared, so a wrong count or a wrong order fails, while what
// lies behind them in uiRoutine plays no part.
std::vector<int> Routines(const SIntraCandidates& c) { return std::vector<int>(c.uiRoutine, c.uiRoutine + c.uiCount); }

// The order is part of the expectation, since the first of two equally cheap candidates wins. Luma
// {0, 1, 2} and chroma {2, 1, 0} are the same sequence, vertical, horizontal and DC, because the
// two numberings swap vertical and DC.
TEST(IntraCandidates, SixteenBySixteenAndChromaByNeighbours) {
  const struct {
    uint8_t avail;
    std::vector<int> luma, chroma;
  } cases[] = {
      {0, {6}, {6}},
      {4, {6}, {6}},  // top-left alone
      {1, {4, 1}, {4, 1}},
      {5, {4, 1}, {4, 1}},
      {2, {5, 0}, {5, 2}},
      {6, {5, 0}, {5, 2}},
      {3, {0, 1, 2}, {2, 1, 0}},
      {7, {0, 1, 2, 3}, {2, 1, 0, 3}},
      {15, {0, 1, 2, 3}, {2, 1, 0, 3}},  // the top-right bit plays no part
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.luma, Routines(Intra16x16Candidates(c.avail))) << int(c.avail);
    EXPECT_EQ(c.chroma, Routines(IntraChromaCandidates(c.avail))) << int(c.avail);
  }
}

// The expected lists are rebuilt from rules for all 16 neighbour sets. Set 7 gives 2, 1, 0, 8, 4,
// 5, 6; set 15 gives 2, 1, 0, 8, 3, 7, 4, 5, 6, which fills all nine entries of uiRoutine.
TEST(IntraCandidates, FourByFourByNeighbours) {
  for (uint8_t avail = 0; avail < 16; ++avail) {
    const bool left = avail & 1, top = avail & 2, top_left = avail & 4, top_right = avail & 8;
    std::vector<int> expected;
    if (!left && !top) {
      expected = {11};
    } else if (!top) {
      // Without the top row the other two bits change nothing: 1, 5, 9 and 13 share this list.
      expected = {9, 1, 8};
    } else if (!left) {
      expected = top_right ? std::vector<int>{10, 0, 3, 7} : std::vector<int>{10, 0};
    } else {
      expected = {2, 1, 0, 8};
      // Modes 3 and 7 come before 4, 5 and 6, so the order of these two inserts matters.
      if (top_right) expected.insert(expected.end(), {3, 7});
      if (top_left) expected.insert(expected.end(), {4, 5, 6});
    }
    EXPECT_EQ(expected, Routines(Intra4x4Candidates(avail))) << int(avail);
  }
}

TEST(IntraCandidates, FourByFourBlockAvailability) {
  // No neighbours: the inner blocks see what lies inside the macroblock.
  const uint8_t alone[16] = {0, 1, 10, 7, 1, 1, 15, 7, 10, 15, 10, 7, 15, 7, 15, 7};
  // All four: every block sees all but the top-right of 3, 7, 11, 13, 15.
  const uint8_t all[16] = {15, 15, 15, 7, 15, 15, 15, 7, 15, 15, 15, 7, 15, 7, 15, 7};
  // Block 3 lacks its top-right because block 4, which lies there, is decoded later. Blocks 7, 13
  // and 15 would look into the macroblock to the right, which is not coded yet.
  for (int block = 0; block < 16; ++block) {
    EXPECT_EQ(alone[block], Intra4x4BlockAvail(0, block)) << block;
    EXPECT_EQ(all[block], Intra4x4BlockAvail(15, block)) << block;
  }
  // Block 5, in the last column of the top row, takes its top-right from the
  // macroblock's top-right neighbour; blocks 0, 1 and 4 from the top one.
  EXPECT_EQ(2 | 1 | 4, Intra4x4BlockAvail(2, 5));
  EXPECT_EQ(15, Intra4x4BlockAvail(2 | 8, 5));
  // The top macroblock alone gives block 0 its top and top-right. Its top-left sample belongs to a
  // third macroblock, whose bit is not set.
  EXPECT_EQ(2 | 8, Intra4x4BlockAvail(2, 0));
  EXPECT_EQ(2 | 1 | 4 | 8, Intra4x4BlockAvail(2, 4));
  EXPECT_EQ(15, Intra4x4BlockAvail(1, 2));  // left column: top-left from the left neighbour
  // Top and top-right of block 2 are blocks 0 and 1 of the same macroblock; its left and top-left
  // would both come from the missing left neighbour.
  EXPECT_EQ(2 | 8, Intra4x4BlockAvail(2, 2));
}

// The mode cache is eight entries wide, so position 10 has its left mode at 9 and its top mode at
// 2.
TEST(EncPredIntra4x4Mode, SmallerNeighbourOrDcAtAnEdge) {
  int8_t cache[40];
  memset(cache, -1, sizeof(cache));
  // A plain minimum of 5 and -1 would give -1, so availability has to be tested before the modes
  // are compared.
  cache[9] = 5;
  EXPECT_EQ(2, EncPredIntra4x4Mode(cache, 10));  // top outside the picture
  cache[2] = 7;
  EXPECT_EQ(5, EncPredIntra4x4Mode(cache, 10));
  cache[2] = 1;
  EXPECT_EQ(1, EncPredIntra4x4Mode(cache, 10));
  cache[2] = 8;
  cache[9] = -1;
  EXPECT_EQ(2, EncPredIntra4x4Mode(cache, 10));  // left outside the picture
}

// A 3x3-macroblock picture of random source and reconstruction; the
// macroblock at (1, 1) is decided.
class IntraDecisionTest : public ::testing::TestWithParam<bool> {
 protected:
  // Both strides exceed the picture widths of 48 and 24, so using a width in place of a stride
  // gives wrong samples.
  static constexpr int kLumaStride = 64, kChromaStride = 32;

  // The two chroma planes share one vector; the second starts at 32 * 24 = 768.
  IntraDecisionTest()
      : src_y_(kLumaStride * 48), dec_y_(kLumaStride * 48), src_c_(2 * kChromaStride * 24),
        dec_c_(2 * kChromaStride * 24) {
    memset(&funcs_, 0, sizeof(funcs_));
    memset(&layer_, 0, sizeof(layer_));
    memset(&cache_, 0, sizeof(cache_));
    // A feature word of 0 leaves the portable kernels in place; the other parameter takes what the
    // machine reports.
    const uint32_t cpu = GetParam() ? WelsCpuFeatureDetect(nullptr) : 0;
    WelsInitIntraPredFuncs(&funcs_.sIntraPredFuncs, cpu);
    WelsInitDistortionFuncs(&funcs_.sDistortionFuncs, cpu);
    // The argument false selects the SATD family, which is why the tests take their expected costs
    // from pfBlockSatd.
    WelsSelectIntraCostHooks(&funcs_, false);
    layer_.iEncStride[0] = layer_.iCsStride[0] = kLumaStride;
    layer_.iEncStride[1] = layer_.iCsStride[1] = kChromaStride;
    // Only the scratch buffers are supplied. pMemPredLuma and pMemPredChroma stay null here, and
    // the decisions must set them before the tests read through them.
    cache_.pMemPredMb = scratch_a_;
    cache_.pBufferInterPredMe = scratch_b_;
    srand(7);
  }

  void Fill(int smoothness) {
    // Random textures of some smoothness, so that every mode wins somewhere.
    auto fill = [&](std::vector<uint8_t>& plane) {
      int v = rand() & 255;
      for (uint8_t& p : plane) {
        // Each sample moves by at most smoothness from the one before and wraps at the ends: with
        // smoothness 3 the step is -3 to 3, and 254 + 3 becomes 1.
        v = (v + (rand() % (2 * smoothness + 1)) - smoothness) & 255;
        p = static_cast<uint8_t>(v);
      }
    };
    fill(src_y_);
    fill(dec_y_);
    fill(src_c_);
    fill(dec_c_);
  }

  // The availability bits are given apart from the position. At (1, 1) every neighbour lies inside
  // the planes, so any set may be tried there; at (0, 0) there are no samples above or to the
  // left.
  void Aim(int mb_x, int mb_y, uint8_t avail) {
    cache_.uiNeighbourAvail = avail;
    cache_.pEncMb[0] = src_y_.data() + 16 * (mb_x + mb_y * kLumaStride);
    cache_.pDecMb[0] = dec_y_.data() + 16 * (mb_x + mb_y * kLumaStride);
    for (int plane = 1; plane < 3; ++plane) {
      // For plane 2 at (1, 1) this is 768 + 8 * 33 = 1032, row 8 and column 8 of the second plane.
      const int offset = (plane - 1) * kChromaStride * 24 + 8 * (mb_x + mb_y * kChromaStride);
      cache_.pEncMb[plane] = src_c_.data() + offset;
      cache_.pDecMb[plane] = dec_c_.data() + offset;
    }
  }

  SEncoderFuncList funcs_;
  SDqLayer layer_;
  SMbCache cache_;
  std::vector<uint8_t> src_y_, dec_y_, src_c_, dec_c_;
  alignas(16) uint8_t scratch_a_[512];
  alignas(16) uint8_t scratch_b_[2560];
};

TEST_P(IntraDecisionTest, TopLeftMacroblockHasOnlyDc128) {
  Fill(3);
  Aim(0, 0, 0);
  const int32_t luma = MdI16x16(&funcs_, &layer_, &cache_, 4);
  EXPECT_EQ(6, cache_.uiLumaI16x16Mode);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(128, cache_.pMemPredLuma[i]);
  alignas(16) uint8_t flat[256];
  memset(flat, 128, sizeof(flat));
  // Routine 6 counts as DC, mode 2, whose ue(v) code is 3 bits long; at lambda 4 that adds 12.
  EXPECT_EQ(funcs_.sDistortionFuncs.pfBlockSatd[BLOCK_16x16](flat, 16, cache_.pEncMb[0], kLumaStride) + 3 * 4, luma);
  MdIntraChroma(&funcs_, &layer_, &cache_, 4);
  EXPECT_EQ(6, cache_.uiChmaI8x8Mode);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(128, cache_.pMemPredChroma[i]);
}

TEST_P(IntraDecisionTest, ChoicesEqualEveryCandidateCostedAlone) {
  const PSampleSadSatdCostFunc satd16 = funcs_.sDistortionFuncs.pfBlockSatd[BLOCK_16x16];
  const PSampleSadSatdCostFunc satd8 = funcs_.sDistortionFuncs.pfBlockSatd[BLOCK_8x8];
  int wins[4] = {};
  for (int round = 0; round < 200; ++round) {
    Fill(1 + round % 8);
    // Even rounds have left, top and top-left; odd rounds run through 1, 3, 5 and 7.
    const uint8_t avail = static_cast<uint8_t>(round % 2 == 0 ? 7 : round % 8);
    Aim(1, 1, avail);
    const int32_t lambda = 1 + round % 20;

    // Luma: the cheapest candidate, the first of equals.
    int32_t best = INT_MAX, best_routine = -1;
    alignas(16) uint8_t pred[256];
    for (int routine : Routines(Intra16x16Candidates(avail))) {
      funcs_.sIntraPredFuncs.pfPredIntra16x16[routine](pred, cache_.pDecMb[0], kLumaStride);
      const int32_t cost = satd16(pred, 16, cache_.pEncMb[0], kLumaStride) + lambda * Intra16x16ModeBits(routine);
      if (cost < best) best = cost, best_routine = routine;
    }
    const int32_t luma = MdI16x16(&funcs_, &layer_, &cache_, lambda);
    ASSERT_EQ(best, luma) << round;
    ASSERT_EQ(best_routine, cache_.uiLumaI16x16Mode) << round;
    // The buffer holds the last candidate tried, not the winner, so the winner is predicted again
    // before the comparison.
    funcs_.sIntraPredFuncs.pfPredIntra16x16[best_routine](pred, cache_.pDecMb[0], kLumaStride);
    ASSERT_EQ(0, memcmp(pred, cache_.pMemPredLuma, 256)) << round;
    // Only set 7 offers all four full modes, and it keeps the index within wins; the other sets
    // can choose routine 4.
    if (avail == 7) ++wins[best_routine];

    // Chroma: both planes together.
    best = INT_MAX, best_routine = -1;
    alignas(16) uint8_t cpred[128];
    for (int routine : Routines(IntraChromaCandidates(avail))) {
      funcs_.sIntraPredFuncs.pfPredIntraChroma[routine](cpred, cache_.pDecMb[1], kChromaStride);
      funcs_.sIntraPredFuncs.pfPredIntraChroma[routine](cpred + 64, cache_.pDecMb[2], kChromaStride);
      // The mode bits are added once, because both planes share one chroma mode.
      const int32_t cost = satd8(cpred, 8, cache_.pEncMb[1], kChromaStride) +
                           satd8(cpred + 64, 8, cache_.pEncMb[2], kChromaStride) +
                           lambda * IntraChromaModeBits(routine);
      if (cost < best) best = cost, best_routine = routine;
    }
    ASSERT_EQ(best, MdIntraChroma(&funcs_, &layer_, &cache_, lambda)) << round;
    ASSERT_EQ(best_routine, cache_.uiChmaI8x8Mode) << round;
    funcs_.sIntraPredFuncs.pfPredIntraChroma[best_routine](cpred, cache_.pDecMb[1], kChromaStride);
    funcs_.sIntraPredFuncs.pfPredIntraChroma[best_routine](cpred + 64, cache_.pDecMb[2], kChromaStride);
    ASSERT_EQ(0, memcmp(cpred, cache_.pMemPredChroma, 128)) << round;
  }
  // A mode that never won would leave its path through the decision unproved.
  for (int routine = 0; routine < 4; ++routine) EXPECT_GT(wins[routine], 0) << routine;
}

// Portable kernels alone, and the machine's with its combined routines.
INSTANTIATE_TEST_SUITE_P(Kernels, IntraDecisionTest, ::testing::Values(false, true));

}  // namespace
}  // namespace wels
