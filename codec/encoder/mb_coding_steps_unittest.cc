// The macroblock loops' small steps: lambdas, the QP retry step, the
// non-zero counts for the writer and the CAVLC regrouping of 8x8 levels
// that the residual coding calls.

#include "codec/encoder/mb_coding_steps.h"

#include <gtest/gtest.h>

#include <string.h>

#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

TEST(MdLambda, ByQp) {
  const struct {
    int32_t qp, lambda;
  } cases[] = {{0, 1},  {15, 1},  {16, 2},  {19, 2},  {20, 3},  {23, 4},  {26, 5},  {27, 6}, {28, 6},
               {31, 9}, {34, 13}, {40, 25}, {41, 29}, {47, 57}, {48, 64}, {51, 91}};
  for (const auto& c : cases) EXPECT_EQ(c.lambda, MdLambda(c.qp)) << c.qp;
}

TEST(RaiseMbQp, TwoStepsAndTheChromaQpOfTheNewValue) {
  SMB mb;
  memset(&mb, 0, sizeof(mb));
  mb.uiLumaQp = 40;
  RaiseMbQp(&mb, 0);
  EXPECT_EQ(42, mb.uiLumaQp);
  EXPECT_EQ(37, mb.uiChromaQp);  // Table 8-15 at 42
  mb.uiLumaQp = 26;
  RaiseMbQp(&mb, 4);
  EXPECT_EQ(28, mb.uiLumaQp);
  EXPECT_EQ(31, mb.uiChromaQp);  // QPc of 32
  mb.uiLumaQp = 48;
  RaiseMbQp(&mb, 6);
  EXPECT_EQ(50, mb.uiLumaQp);
  EXPECT_EQ(39, mb.uiChromaQp);  // qPi 56 clamped to 51
}

TEST(CopyNzcToCache, LumaRasterAndChromaBesideIt) {
  int8_t counts[24];
  for (int i = 0; i < 24; ++i) counts[i] = static_cast<int8_t>(i + 1);
  SMB mb;
  memset(&mb, 0, sizeof(mb));
  mb.pNonZeroCount = counts;
  SMbCache cache;
  memset(&cache, 0, sizeof(cache));
  CopyNzcToCache(&mb, &cache);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(counts[4 * row + column], cache.iNonZeroCoeffCount[8 * (row + 1) + column + 1]);
    }
  }
  // Cb blocks 0..3 at columns 6, 7 of rows 1, 2; Cr at rows 4, 5.
  const int cb[4] = {14, 15, 22, 23}, cr[4] = {38, 39, 46, 47};
  const int cb_index[4] = {16, 17, 20, 21}, cr_index[4] = {18, 19, 22, 23};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(counts[cb_index[b]], cache.iNonZeroCoeffCount[cb[b]]) << b;
    EXPECT_EQ(counts[cr_index[b]], cache.iNonZeroCoeffCount[cr[b]]) << b;
  }
  EXPECT_EQ(0, cache.iNonZeroCoeffCount[0]);  // neighbours untouched
  EXPECT_EQ(0, cache.iNonZeroCoeffCount[13]);
}

// The standard's rule for CAVLC: 4x4 block i4x4 of an 8x8 block takes its
// level i from level 4 i + i4x4 of the 8x8 block.
TEST(SplitTransform8x8ForCavlc, BlockI4x4TakesLevel4IPlusI4x4) {
  int16_t levels[64];
  for (int k = 0; k < 64; ++k) levels[k] = static_cast<int16_t>(k % 2 ? -(k + 1) : k + 1);
  int16_t blocks[64];
  memset(blocks, 0x55, sizeof blocks);
  SplitTransform8x8ForCavlc(blocks, levels);
  for (int i4x4 = 0; i4x4 < 4; ++i4x4) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(levels[4 * i + i4x4], blocks[16 * i4x4 + i]) << i4x4 << " " << i;
  }
}

}  // namespace
}  // namespace wels
