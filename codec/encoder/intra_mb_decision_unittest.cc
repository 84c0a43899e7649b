// The Intra 4x4 decisions of a macroblock inside a picture: the early stop
// once the running total reaches the best cost, the type kept then, and the
// signalled modes and reconstruction of a complete decision.

#include "codec/encoder/intra_mb_decision.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <random>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/intra_mode_decision.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mb_kernel_test_support.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/texture_measure.h"

namespace wels {
namespace {

constexpr int kStride = 64;  // a 3x3-macroblock picture of 48 samples plus margin

// Macroblock (1, 1) of a textured 48x48 picture whose neighbours are coded.
class Intra4x4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    wels_test::InstallMacroblockKernels(&funcs_);
    WelsSelectIntraCostHooks(&funcs_, false);
    STextureKernels texture = {};
    WelsInitTextureFuncs(&texture, WelsCpuFeatureDetect(nullptr));
    funcs_.pfTextureMeasure16x16 = texture.pfMbTextureVariance;
    std::mt19937 random(7);
    for (int p = 0; p < 3; ++p) {
      source_[p].resize(kStride * kStride);
      recon_[p].resize(kStride * kStride);
      for (size_t i = 0; i < source_[p].size(); ++i) source_[p][i] = static_cast<uint8_t>(random() & 0xFF);
      recon_[p] = source_[p];
      enc_.pData[p] = source_[p].data();
      dec_.pData[p] = recon_[p].data();
      enc_.iLineSize[p] = dec_.iLineSize[p] = kStride;
    }
    param_ = wels_test::DefaultCodingParam(48, 48);
    memset(&layer_, 0, sizeof layer_);
    layer_.iMbWidth = layer_.iMbHeight = 3;
    for (int p = 0; p < 3; ++p) layer_.iEncStride[p] = layer_.iCsStride[p] = kStride;
    context_.pFuncList = &funcs_;
    context_.pCurDqLayer = &layer_;
    context_.pSvcParam = &param_;
    context_.pEncPic = &enc_;
    context_.pDecPic = &dec_;
    for (SMB& m : mbs_) {
      memset(&m, 0, sizeof m);
      m.uiMbType = MB_TYPE_INTRA16x16;
    }
    for (int i = 0; i < 9; ++i) {
      mbs_[i].iMbIdx = i;
      mbs_[i].iMbCol = static_cast<int16_t>(i % 3);
      mbs_[i].iMbRow = static_cast<int16_t>(i / 3);
      mbs_[i].pNonZeroCount = counts_[i];
      mbs_[i].pIntra4x4PredMode = modes_[i];
      mbs_[i].pRefIndex = refs_[i];
      mbs_[i].pSadCost = &sad_[i];
    }
    mb_ = &mbs_[4];
    mb_->uiNeighbourFlags = LEFT_MB_POS | TOP_MB_POS | TOPLEFT_MB_POS | TOPRIGHT_MB_POS;
    memset(&cache_, 0, sizeof cache_);
    cache_.pMemPredMb = pred_mb_;
    cache_.pBufferInterPredMe = pred_me_;
    cache_.pMemPredBlk4 = pred_blk_;
    cache_.pCoeffLevel = coef_;
    cache_.pDct = levels_;
    cache_.pPrevIntra4x4PredModeFlag = prev_flags_;
    cache_.pRemIntra4x4PredModeFlag = rem_flags_;
    MdIntraMbInit(&context_, mb_, &cache_);
    md_.iLambda = 4;
  }
  void Sentinels() {
    memset(prev_flags_, 0x55, sizeof prev_flags_);
    mb_->uiMbType = MB_TYPE_INTRA16x16;
  }

  SEncoderFuncList funcs_;
  SWelsSvcCodingParam param_;
  SDqLayer layer_;
  SPicture enc_{}, dec_{};
  std::vector<uint8_t> source_[3], recon_[3];
  sWelsEncCtx context_{};
  SMB mbs_[9];
  SMB* mb_ = nullptr;
  int8_t counts_[9][24] = {};
  int8_t modes_[9][8] = {};
  int8_t refs_[9][4] = {};
  int32_t sad_[9] = {};
  SMbCache cache_;
  SWelsMD md_{};
  alignas(16) uint8_t pred_mb_[512];
  alignas(16) uint8_t pred_me_[2560];
  alignas(16) uint8_t pred_blk_[32];
  alignas(32) int16_t coef_[384];
  alignas(32) int16_t levels_[408];
  int8_t prev_flags_[16];
  int8_t rem_flags_[16];
};

// The running total stops at the first block that reaches the best cost:
// the result is that partial total plus 24 lambda, the later blocks are not
// signalled, and the macroblock keeps its type.
TEST_F(Intra4x4Test, EarlyStopKeepsTheType) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "pruned" : "full");
    Sentinels();
    md_.iCostLuma = INT_MAX;
    const int32_t full = fast ? MdI4x4Fast(&context_, &md_, mb_, &cache_) : MdI4x4(&context_, &md_, mb_, &cache_);
    EXPECT_NE(0x55, prev_flags_[15]);
    ASSERT_GT(full, 24 * md_.iLambda);
    // A threshold inside the total stops before the last block.
    const int32_t threshold = (full - 24 * md_.iLambda) / 3;
    Sentinels();
    md_.iCostLuma = threshold;
    const int32_t partial = fast ? MdI4x4Fast(&context_, &md_, mb_, &cache_) : MdI4x4(&context_, &md_, mb_, &cache_);
    EXPECT_GE(partial - 24 * md_.iLambda, threshold);
    EXPECT_LT(partial, full);
    EXPECT_EQ(0x55, prev_flags_[15]);
    Sentinels();
    EXPECT_EQ(threshold, fast ? MdI4x4FastTry(&context_, &md_, mb_, &cache_) : MdI4x4Try(&context_, &md_, mb_, &cache_));
    EXPECT_EQ(MB_TYPE_INTRA16x16, mb_->uiMbType);
  }
}

// A complete decision strictly below the best cost makes the macroblock
// Intra 4x4 with every block signalled against its predicted mode, and the
// modes kept for the neighbours.
TEST_F(Intra4x4Test, CheaperDecisionSwitchesTheType) {
  Sentinels();
  md_.iCostLuma = INT_MAX;
  const int32_t cost = MdI4x4Try(&context_, &md_, mb_, &cache_);
  EXPECT_LT(cost, INT_MAX);
  EXPECT_EQ(MB_TYPE_INTRA4x4, mb_->uiMbType);
  for (int k = 0; k < 16; ++k) {
    EXPECT_TRUE(prev_flags_[k] == 0 || prev_flags_[k] == 1) << k;
    if (prev_flags_[k] == 0) EXPECT_TRUE(rem_flags_[k] >= 0 && rem_flags_[k] <= 7) << k;
  }
  // The bottom row's modes are stored for the macroblock below.
  for (int column = 0; column < 4; ++column) EXPECT_EQ(cache_.iIntraPredModeCache[33 + column], modes_[4][column]);
}

}  // namespace
}  // namespace wels
