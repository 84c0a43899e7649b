#include "codec/encoder/intra_residual.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mb_kernel_test_support.h"
#include "codec/encoder/nonzero_cache.h"
#include "codec/encoder/quant_tables.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

constexpr int32_t kQp = 26;

// One macroblock's chroma with its cache buffers; Cb is the plane under test.
class ChromaResidualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wels_test::InstallMacroblockKernels(&funcs_);
    memset(&layer_, 0, sizeof layer_);
    for (int p = 0; p < 3; ++p) layer_.iEncStride[p] = layer_.iCsStride[p] = 8;
    memset(&cache_, 0, sizeof cache_);
    cache_.pCoeffLevel = coef_;
    cache_.pDct = levels_;
    cache_.pEncMb[1] = src_;
    cache_.pDecMb[1] = dec_;
    memset(&mb_, 0, sizeof mb_);
    mb_.pNonZeroCount = counts_;
    mb_.uiChromaQp = kQp;
    memset(pred_, 128, sizeof pred_);
  }

  // A source whose Cb block 0 is the prediction plus the residual of one
  // level 1 at raster position 1 (the first AC of the zig-zag); the
  // coefficients as the transform would give them.
  void LoneFirstAcLevel(int16_t sign) {
    alignas(16) int16_t residual[16] = {};
    residual[1] = static_cast<int16_t>(sign * g_kDequant4x4.uiRows[kQp][1]);
    memcpy(src_, pred_, sizeof src_);
    funcs_.sReconstructionFuncs.pfIDctT4Rec(src_, 8, pred_, 8, residual);
    memset(coef_, 0, sizeof coef_);
    funcs_.sTransformFuncs.pfDctFourT4(coef_ + 256, src_, 8, pred_, 8);
  }

  SEncoderFuncList funcs_;
  SDqLayer layer_;
  SMbCache cache_;
  SMB mb_;
  alignas(32) int16_t coef_[384];
  alignas(32) int16_t levels_[408] = {};
  alignas(16) uint8_t src_[64];
  alignas(16) uint8_t dec_[64];
  alignas(16) uint8_t pred_[64];
  int8_t counts_[24] = {};
};

// Intra chroma keeps a lone AC level of 1 that the inter cost rule drops.
TEST_F(ChromaResidualTest, LoneAcLevelKeptOnlyForIntra) {
  for (int16_t sign : {1, -1}) {
    for (bool intra : {true, false}) {
      SCOPED_TRACE(intra ? "intra" : "inter");
      LoneFirstAcLevel(sign);
      memset(levels_, 0, sizeof levels_);
      mb_.uiCbp = 0;
      const bool kept = EncodeChromaResidual(&funcs_, &layer_, &mb_, &cache_, 1, intra, pred_);
      EXPECT_EQ(intra, kept);
      EXPECT_EQ(intra ? sign : 0, levels_[kChromaAcOffset]);
      EXPECT_EQ(intra ? 1 : 0, counts_[16]);
      EXPECT_EQ(intra ? CBP_CHROMA_AC : 0, mb_.uiCbp & 0x30);
      // Kept, the reconstruction is the source itself.
      if (kept) EXPECT_EQ(0, memcmp(src_, dec_, sizeof src_));
    }
  }
}

// A residual that does not bring the reconstruction closer to the source
// is removed and the prediction becomes the reconstruction.
TEST_F(ChromaResidualTest, ResidualRaisingTheDistortionIsRemoved) {
  // The source equals the prediction; coefficients that quantise to levels
  // anyway stand for a transform that does not match it.
  memcpy(src_, pred_, sizeof src_);
  memset(coef_, 0, sizeof coef_);
  coef_[256 + 1] = static_cast<int16_t>(3 * 65536 / QuantMf(kQp)[1]);
  coef_[256 + 16] = 900;  // a DC level too
  mb_.uiCbp = 0x03;
  memset(dec_, 0, sizeof dec_);
  EXPECT_FALSE(EncodeChromaResidual(&funcs_, &layer_, &mb_, &cache_, 1, true, pred_));
  EXPECT_EQ(0x03, mb_.uiCbp);
  EXPECT_EQ(0u, mb_.uiCbfDc);
  EXPECT_EQ(0, memcmp(pred_, dec_, sizeof dec_));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0, levels_[kChromaDcOffset + i]);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(0, levels_[kChromaAcOffset + i]);
  for (int k = 16; k < 24; ++k) EXPECT_EQ(0, counts_[k]);
}

}  // namespace
}  // namespace wels
