// The intra neighbour cache of a macroblock from its left and upper
// neighbours, and the texture test of a source macroblock.

#include "codec/encoder/intra_neighbour_cache.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// A 2x2-macroblock picture whose macroblocks carry distinct counts and modes.
class IntraNeighbourCacheTest : public ::testing::Test {
 protected:
  IntraNeighbourCacheTest() : mbs_(4), counts_(4 * 24), modes_(4 * 8) {
    memset(&cache_, 0, sizeof(cache_));
    for (int m = 0; m < 4; ++m) {
      memset(&mbs_[m], 0, sizeof(SMB));
      mbs_[m].pNonZeroCount = &counts_[24 * m];
      mbs_[m].pIntra4x4PredMode = &modes_[8 * m];
      for (int i = 0; i < 24; ++i) counts_[24 * m + i] = static_cast<int8_t>(10 * m + i % 10);
      for (int i = 0; i < 8; ++i) modes_[8 * m + i] = static_cast<int8_t>(i + m) % 9;
    }
  }
  std::vector<SMB> mbs_;
  std::vector<int8_t> counts_, modes_;
  SMbCache cache_;
};

TEST_F(IntraNeighbourCacheTest, NoNeighbours) {
  memset(cache_.iNonZeroCoeffCount, 7, sizeof(cache_.iNonZeroCoeffCount));
  memset(cache_.iIntraPredModeCache, 7, sizeof(cache_.iIntraPredModeCache));
  WelsFillIntraNeighbourCache(&cache_, &mbs_[0], 2);
  EXPECT_EQ(0, cache_.uiNeighbourAvail);
  for (int i : {1, 2, 3, 4, 6, 7, 30, 31, 8, 16, 24, 32, 13, 21, 37, 45}) {
    EXPECT_EQ(255, cache_.iNonZeroCoeffCount[i]) << i;
  }
  for (int i : {1, 2, 3, 4, 8, 16, 24, 32}) EXPECT_EQ(-1, cache_.iIntraPredModeCache[i]) << i;
  EXPECT_EQ(7, cache_.iNonZeroCoeffCount[9]);  // the macroblock's own entries stay
  EXPECT_EQ(7, cache_.iIntraPredModeCache[0]);
}

TEST_F(IntraNeighbourCacheTest, LeftAndTopNeighbours) {
  SMB& mb = mbs_[3];
  mb.uiNeighbourFlags = LEFT_MB_POS | TOP_MB_POS | TOPLEFT_MB_POS;
  mbs_[2].uiMbType = MB_TYPE_INTRA4x4;   // left
  mbs_[1].uiMbType = MB_TYPE_INTRA16x16;  // top
  WelsFillIntraNeighbourCache(&cache_, &mb, 2);
  EXPECT_EQ(1 | 2 | 4, cache_.uiNeighbourAvail);
  const int8_t* left = &counts_[48];
  const int8_t* top = &counts_[24];
  // Left: its right column of luma and of both chroma components.
  EXPECT_EQ(left[3], cache_.iNonZeroCoeffCount[8]);
  EXPECT_EQ(left[7], cache_.iNonZeroCoeffCount[16]);
  EXPECT_EQ(left[11], cache_.iNonZeroCoeffCount[24]);
  EXPECT_EQ(left[15], cache_.iNonZeroCoeffCount[32]);
  EXPECT_EQ(left[17], cache_.iNonZeroCoeffCount[13]);
  EXPECT_EQ(left[21], cache_.iNonZeroCoeffCount[21]);
  EXPECT_EQ(left[19], cache_.iNonZeroCoeffCount[37]);
  EXPECT_EQ(left[23], cache_.iNonZeroCoeffCount[45]);
  // Top: its bottom row.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(top[12 + c], cache_.iNonZeroCoeffCount[1 + c]);
  EXPECT_EQ(top[20], cache_.iNonZeroCoeffCount[6]);
  EXPECT_EQ(top[21], cache_.iNonZeroCoeffCount[7]);
  EXPECT_EQ(top[22], cache_.iNonZeroCoeffCount[30]);
  EXPECT_EQ(top[23], cache_.iNonZeroCoeffCount[31]);
  // Modes: the intra 4x4 left neighbour's stored right column, DC above.
  const int8_t* left_modes = &modes_[16];
  EXPECT_EQ(left_modes[4], cache_.iIntraPredModeCache[8]);
  EXPECT_EQ(left_modes[5], cache_.iIntraPredModeCache[16]);
  EXPECT_EQ(left_modes[6], cache_.iIntraPredModeCache[24]);
  EXPECT_EQ(left_modes[3], cache_.iIntraPredModeCache[32]);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(2, cache_.iIntraPredModeCache[1 + c]);

  // An intra 4x4 macroblock above gives its bottom row of modes.
  mbs_[1].uiMbType = MB_TYPE_INTRA4x4;
  mb.uiNeighbourFlags = TOP_MB_POS | TOPRIGHT_MB_POS;
  WelsFillIntraNeighbourCache(&cache_, &mb, 2);
  EXPECT_EQ(2 | 8, cache_.uiNeighbourAvail);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(modes_[8 + c], cache_.iIntraPredModeCache[1 + c]);
  EXPECT_EQ(-1, cache_.iIntraPredModeCache[8]);
}

TEST(WelsMbIsTextured, ThresholdOnTheTextureMeasure) {
  SEncoderFuncList funcs;
  memset(&funcs, 0, sizeof(funcs));
  // A measure that returns the block's first sample, to place the threshold.
  funcs.pfTextureMeasure16x16 = [](const uint8_t* block, int32_t stride) -> uint32_t {
    return stride == 48 ? block[0] : 0;
  };
  SDqLayer layer;
  memset(&layer, 0, sizeof(layer));
  layer.iEncStride[0] = 48;
  sWelsEncCtx context;
  memset(&context, 0, sizeof(context));
  context.pFuncList = &funcs;
  context.pCurDqLayer = &layer;
  const uint8_t at = 149, above = 150;
  EXPECT_FALSE(WelsMbIsTextured(&context, &at));
  EXPECT_TRUE(WelsMbIsTextured(&context, &above));
}

}  // namespace
}  // namespace wels
