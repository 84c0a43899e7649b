#include "codec/encoder/inter_residual.h"

#include <gtest/gtest.h>
#include <string.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/intra_residual.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mb_kernel_test_support.h"
#include "codec/encoder/quant_tables.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

constexpr int32_t kInterLumaQp = 26;

// One macroblock's luma: a flat prediction and a source that is the
// prediction plus the residual of chosen levels.
class InterLumaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wels_test::InstallMacroblockKernels(&funcs_);
    memset(&layer_, 0, sizeof layer_);
    for (int p = 0; p < 3; ++p) layer_.iEncStride[p] = layer_.iCsStride[p] = 16;
    memset(&cache_, 0, sizeof cache_);
    cache_.pCoeffLevel = coef_;
    cache_.pDct = levels_;
    cache_.pEncMb[0] = src_;
    cache_.pMemPredLuma = pred_;
    memset(&mb_, 0, sizeof mb_);
    mb_.pNonZeroCount = counts_;
    mb_.uiLumaQp = kInterLumaQp;
    memset(pred_, 128, sizeof pred_);
  }

  // The source of the top-left 4x4 block carrying one level at raster
  // position `position`; elsewhere the prediction.
  void One4x4Level(int position, int16_t level) {
    alignas(16) int16_t residual[16] = {};
    residual[position] = static_cast<int16_t>(level * g_kDequant4x4.uiRows[kInterLumaQp][position % 8]);
    memcpy(src_, pred_, sizeof src_);
    funcs_.sReconstructionFuncs.pfIDctT4Rec(src_, 16, pred_, 16, residual);
  }

  // The source of 8x8 block `b` (raster order) carrying `levels` (by
  // coefficient position, column by column) over the source as it is.
  void Levels8x8(int b, const int16_t* levels) {
    alignas(32) int16_t residual[64];
    memcpy(residual, levels, sizeof residual);
    funcs_.sReconstructionFuncs.pfDequant8x8(residual, g_kDequant8x8.iRows, kInterLumaQp);
    uint8_t* at = src_ + 128 * (b >> 1) + 8 * (b & 1);
    alignas(16) uint8_t block[8 * 32];
    for (int y = 0; y < 8; ++y) memcpy(block + 32 * y, pred_ + 16 * y, 8);
    funcs_.sReconstructionFuncs.pfIDctT8Rec(block, residual);
    for (int y = 0; y < 8; ++y) memcpy(at + 16 * y, block + 32 * y, 8);
  }

  void Encode(bool transform_8x8, bool cavlc, bool keep_all) {
    memset(levels_, 0, sizeof levels_);
    memset(counts_, 0, sizeof counts_);
    mb_.uiCbp = 0;
    mb_.uiTransformSize8x8Flag = transform_8x8;
    const SInterLumaCoding coding = {cavlc, keep_all, nullptr, 0, 0, nullptr};
    EncodeInterLuma(&funcs_, &layer_, &mb_, &cache_, coding);
  }

  SEncoderFuncList funcs_;
  SDqLayer layer_;
  SMbCache cache_;
  SMB mb_;
  alignas(32) int16_t coef_[384];
  alignas(32) int16_t levels_[408];
  alignas(16) uint8_t src_[256];
  alignas(16) uint8_t pred_[256];
  int8_t counts_[24];
};

// A lone level 1 late in the scan costs more than it gains and goes, unless
// every level is to be kept (trellis).
TEST_F(InterLumaTest, LoneLateLevelDroppedUnlessAllAreKept) {
  One4x4Level(15, 1);
  Encode(false, true, false);
  EXPECT_EQ(0, mb_.uiCbp & 15);
  EXPECT_EQ(0, counts_[0]);
  Encode(false, true, true);
  EXPECT_EQ(1, mb_.uiCbp & 15);
  EXPECT_EQ(1, counts_[0]);
  EXPECT_EQ(1, levels_[15]);  // the last position of the zig-zag
}

// 8x8 transform blocks: a block's cost is its count of levels, so of a
// block of six and one of three (whatever their size) the second goes; and
// alone the six stay (six in the macroblock), the three go. CAVLC takes a
// block's 64 levels as four 4x4 blocks of every fourth one and counts each,
// CABAC counts the whole block in all four positions.
TEST_F(InterLumaTest, EightByEightBlocksByTheirLevelCount) {
  // The first six zig-zag positions are the coefficients at 0, 8, 1, 2, 9
  // and 16 (column by column: index 8u + v).
  alignas(32) int16_t six[64] = {};
  const int16_t kSix[6] = {5, -3, 2, 1, -1, 1};
  const int kAt[6] = {0, 8, 1, 2, 9, 16};
  for (int i = 0; i < 6; ++i) six[kAt[i]] = kSix[i];
  alignas(32) int16_t three[64] = {};
  three[0] = 7;
  three[8] = -4;
  three[1] = 3;

  memcpy(src_, pred_, sizeof src_);
  Levels8x8(3, three);
  Encode(true, false, false);
  EXPECT_EQ(0, mb_.uiCbp & 15);

  Levels8x8(0, six);
  for (bool cavlc : {false, true}) {
    SCOPED_TRACE(cavlc ? "CAVLC" : "CABAC");
    Encode(true, cavlc, false);
    ASSERT_EQ(1, mb_.uiCbp & 15);
    for (int i = 0; i < 6; ++i) {
      // CAVLC: scan position 4j + k is level j of quarter k.
      const int at = cavlc ? 16 * (i & 3) + (i >> 2) : i;
      EXPECT_EQ(kSix[i], levels_[at]) << i;
    }
    const int quarter_counts[4] = {2, 2, 1, 1};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cavlc ? quarter_counts[k] : 6, counts_[kBlock4x4Raster[k]]) << k;
    for (int k = 4; k < 16; ++k) EXPECT_EQ(0, counts_[kBlock4x4Raster[k]]) << k;
  }
}

}  // namespace
}  // namespace wels
