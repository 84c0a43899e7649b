#include "codec/encoder/intra_residual.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <vector>

#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mb_kernel_test_support.h"
#include "codec/encoder/nonzero_cache.h"
#include "codec/encoder/quant_tables.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/transform_skip.h"

namespace wels {
namespace {

constexpr int32_t kQp = 26;

// One macroblock's cache buffers and record, at QP kQp, with a plane under
// test of the given pitch (its source and reconstruction pitch x pitch
// samples) and a flat prediction of the given size.
template <int kPlane, int kPitch, int kPredSamples>
class MbResidualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wels_test::InstallMacroblockKernels(&funcs_);
    memset(&layer_, 0, sizeof layer_);
    for (int p = 0; p < 3; ++p) layer_.iEncStride[p] = layer_.iCsStride[p] = kPitch;
    memset(&cache_, 0, sizeof cache_);
    cache_.pCoeffLevel = coef_;
    cache_.pDct = levels_;
    cache_.pEncMb[kPlane] = src_;
    cache_.pDecMb[kPlane] = dec_;
    memset(&mb_, 0, sizeof mb_);
    mb_.pNonZeroCount = counts_;
    mb_.uiLumaQp = mb_.uiChromaQp = kQp;
    memset(pred_, 128, sizeof pred_);
  }

  SEncoderFuncList funcs_;
  SDqLayer layer_;
  SMbCache cache_;
  SMB mb_;
  alignas(32) int16_t coef_[384] = {};
  alignas(32) int16_t levels_[408] = {};
  alignas(16) uint8_t src_[kPitch * kPitch];
  alignas(16) uint8_t dec_[kPitch * kPitch];
  alignas(16) uint8_t pred_[kPredSamples];
  int8_t counts_[24] = {};
};

// One macroblock's chroma; Cb is the plane under test.
class ChromaResidualTest : public MbResidualTest<1, 8, 64> {
 protected:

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


// One intra 4x4 block of a copy slice (block 0 of a macroblock in a
// picture of pitch 16, flat prediction), coded on a slice whose CABAC
// coder stands at the macroblock.
class Intra4x4TransformSkipTest : public MbResidualTest<0, 16, 16> {
 protected:
  void SetUp() override {
    MbResidualTest::SetUp();
    SCabacEncEngine* engine = &slice_->sCabacCtx;
    CabacEngineReset(engine, buffer_.data(), buffer_.data() + buffer_.size());
    CabacLoadContexts(&CabacSharedInitTable(), engine, true, 0, kQp);
  }

  std::unique_ptr<SSlice> slice_{new SSlice()};
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4096, 0);
};

int Ssd4x4(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
  int ssd = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ssd += (a[a_stride * y + x] - b[b_stride * y + x]) * (a[a_stride * y + x] - b[b_stride * y + x]);
  return ssd;
}

// A lone sharp sample (a glyph's stroke) costs fewer bits as samples than
// as a spread of coefficients; a gentle slope the other way round; a block
// equal to its prediction has no levels either way and keeps the
// transform. Only a copy slice tries the second coding, and the slice
// counts each kept block with levels by its kind.
TEST_F(Intra4x4TransformSkipTest, KeepsTheCheaperCodingAndCountsIt) {
  struct Case {
    const char* name;
    int (*residual)(int x, int y);
    bool copy_slice;
    int skipped;  // the block's transform-skip flag
    bool levels;
  };
  const Case cases[] = {
      {"sharp sample", [](int x, int y) { return x == 1 && y == 2 ? 90 : 0; }, true, 1, true},
      {"sharp sample, no copy slice", [](int x, int y) { return x == 1 && y == 2 ? 90 : 0; }, false, 0, true},
      {"slope", [](int x, int y) { return 6 * x + 4 * y; }, true, 0, true},
      {"prediction", [](int, int) { return 0; }, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memset(src_, 0, sizeof src_);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) src_[16 * y + x] = static_cast<uint8_t>(128 + c.residual(x, y));
    memset(dec_, 0, sizeof dec_);
    memset(mb_.pTransformSkipFlag, 0, sizeof mb_.pTransformSkipFlag);
    mb_.uiCbp = 0;
    slice_->iPlainTransformCount = slice_->iSkipTransformCount = 0;
    EncodeIntra4x4Block(&funcs_, &layer_, &mb_, &cache_, 0, pred_, c.copy_slice ? slice_.get() : nullptr);
    EXPECT_EQ(c.skipped, mb_.pTransformSkipFlag[0]);
    EXPECT_EQ(c.levels, counts_[0] > 0);
    EXPECT_EQ(c.levels ? 1 : 0, mb_.uiCbp & 15);
    const int counted = c.copy_slice && c.levels ? 1 : 0;
    EXPECT_EQ(c.skipped ? counted : 0, slice_->iSkipTransformCount);
    EXPECT_EQ(c.skipped ? 0 : counted, slice_->iPlainTransformCount);
    // The reconstruction is that of the levels kept: closer to the source
    // than the prediction where there are levels.
    if (c.levels) {
      EXPECT_LT(Ssd4x4(dec_, 16, src_, 16), Ssd4x4(pred_, 4, src_, 16));
    } else {
      EXPECT_EQ(0, Ssd4x4(dec_, 16, pred_, 4));
    }
  }
}

}  // namespace
}  // namespace wels
