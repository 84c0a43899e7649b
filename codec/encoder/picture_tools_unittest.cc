// The per-picture choice of the screen-content searches: the static-class
// searches and the 16x16 cross pattern of every screen P picture, and the
// feature search (the reference's block features, the feature patterns of
// 8x8 and smaller blocks, the adaptation after the layer) only when the
// analysis or the score asks for it.

#include "codec/encoder/picture_tools.h"

#include <string.h>

#include "codec/api/codec_app_def.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_core.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/integer_search.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/screen_search_hooks.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

constexpr int32_t kWidth = 64, kHeight = 48, kMbs = 4 * 3;

struct ToolCase {
  const char* name;
  int32_t slice_type;
  bool scroll;
  int32_t sad_per_mb;
  uint32_t score;
  bool long_ref;
  int32_t me_method;
  bool scc_opt;
  int32_t speedup;
  bool feature_search;  // expected
};

const ToolCase kCases[] = {
    {"ScrollAlwaysSearches", kSliceTypeP, true, 0, 0, false, ME_DIA, false, 0, true},
    {"ChangedPictureWithScore", kSliceTypeP, false, 31, 1, false, ME_DIA, false, 0, true},
    {"ThirtyPerMacroblockIsStill", kSliceTypeP, false, 30, 2, false, ME_DIA, false, 0, false},
    {"ScoreZeroStops", kSliceTypeP, false, 500, 0, false, ME_DIA, false, 0, false},
    {"LongTermReferenceCountsAsChanged", kSliceTypeP, false, 0, 2, true, ME_DIA, false, 0, true},
    {"HexagonForms", kSliceTypeP, true, 0, 2, false, ME_HEX, false, 0, true},
    {"SmallBlocksWithSccOpt", kSliceTypeP, true, 0, 2, false, ME_DIA, true, 0, true},
    {"SpeedupResetsThresholds", kSliceTypeP, true, 0, 2, false, ME_DIA, false, 2, true},
};

class PictureToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&param_, 0, sizeof param_);
    param_.iUsageType = SCREEN_CONTENT_REAL_TIME;
    memset(&context_, 0, sizeof context_);
    context_.sLogCtx = *log_.context();
    context_.pSvcParam = &param_;
    context_.pFuncList = &funcs_;
    context_.pCurDqLayer = &layer_;
    context_.pVaa = &vaa_;
    WelsInitScreenFeatureFuncs(&funcs_.sScreenFeatureFuncs, true, 0);
    ref_ = AllocPicture(&memory_, kWidth, kHeight, true, kScreenFeatureMode, false);
    dec_ = AllocPicture(&memory_, kWidth, kHeight, true, kScreenFeatureMode, false);
    ASSERT_NE(nullptr, ref_);
    ASSERT_NE(nullptr, dec_);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) ref_->pData[0][y * ref_->iLineSize[0] + x] = static_cast<uint8_t>(x * y);
    ref_->iFrameAverageQp = 26;
    ASSERT_EQ(0, RequestFeatureSearchBuffer(&memory_, kWidth, kHeight, kScreenFeatureMode, &preparation_));
    layer_.iMbWidth = 4;
    layer_.iMbHeight = 3;
    layer_.pRefPic = ref_;
    layer_.pDecPic = dec_;
    layer_.pFeatureSearchPreparation = &preparation_;
    context_.pDecPic = dec_;
  }
  void TearDown() override {
    ReleaseFeatureSearchBuffer(&memory_, &preparation_.pFeatureOfBlock);
    FreePicture(&memory_, &ref_);
    FreePicture(&memory_, &dec_);
    EXPECT_EQ(0u, memory_.GetMemoryUsage());
  }

  wels_test::LogRecorder log_;
  CMemoryAlign memory_{16};
  SWelsSvcCodingParam param_;
  sWelsEncCtx context_;
  SEncoderFuncList funcs_{};
  SDqLayer layer_{};
  SVAAFrameInfo vaa_{};
  SFeatureSearchPreparation preparation_{};
  SPicture* ref_ = nullptr;
  SPicture* dec_ = nullptr;
};

class PictureToolsCaseTest : public PictureToolsTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(PictureToolsCaseTest, ScreenPictureChoosesItsSearches) {
  const ToolCase& c = GetParam();
  param_.iMeMethod = c.me_method;
  param_.SCCOpt = c.scc_opt;
  param_.iEncSpeedupIdx = c.speedup;
  context_.eSliceType = c.slice_type;
  vaa_.sScrollDetectInfo.bScrollDetectFlag = c.scroll;
  vaa_.sVaaCalcInfo.iFrameSad = c.sad_per_mb * kMbs;
  preparation_.uiFeatureSearchScore = c.score;
  preparation_.iFrameCounter = 9;
  ref_->bIsLongRef = c.long_ref;
  WelsSelectPictureTools(&context_);

  const bool hex = c.me_method == ME_HEX;
  EXPECT_EQ(0, preparation_.iFrameCounter);
  EXPECT_EQ(&WelsMotionSearch, funcs_.pfMotionSearch[0]);
  EXPECT_EQ(&WelsMotionSearchZero, funcs_.pfMotionSearch[1]);
  EXPECT_EQ(&WelsMotionSearchHint, funcs_.pfMotionSearch[2]);
  EXPECT_EQ(hex ? &WelsHexagonCrossSearch : &WelsDiamondCrossSearch, funcs_.pfSearchMethod[BLOCK_16x16]);
  EXPECT_EQ(c.feature_search ? 1 : 0, preparation_.bFeatureSearchOn);
  EXPECT_EQ(ref_->pScreenBlockFeatureStorage, preparation_.pRefFeatureStorage);
  const SScreenBlockFeatureStorage& storage = *ref_->pScreenBlockFeatureStorage;
  EXPECT_EQ(c.feature_search ? 1 : 0, storage.bFeatureCalculated);
  const PSearchMethodFunc plain = hex ? &WelsHexagonSearch : &WelsDiamondSearch;
  const PSearchMethodFunc feature = hex ? &WelsHexagonCrossFeatureSearch : &WelsDiamondCrossFeatureSearch;
  EXPECT_EQ(c.feature_search ? feature : plain, funcs_.pfSearchMethod[BLOCK_8x8]);
  for (const int32_t size : {BLOCK_4x4, BLOCK_8x4, BLOCK_4x8})
    EXPECT_EQ(c.feature_search && c.scc_opt ? feature : plain, funcs_.pfSearchMethod[size]) << size;
  EXPECT_EQ(plain, funcs_.pfSearchMethod[BLOCK_16x8]);
  EXPECT_EQ(c.feature_search ? &WelsFeatureSearchAdaptation : &FeatureAdaptationNothing,
            funcs_.pfFeatureAdaptationHook);
  if (c.feature_search) {
    // QP 26: (208 x 30 + 4800) >> 3, unless the speed-up resets it.
    EXPECT_EQ(c.speedup > 1 ? 0xFFFFFFFFu : 1380u, storage.uiFeatureThreshold[BLOCK_16x16]);
    // Every position of the reference is listed under its feature.
    const uint16_t* location = storage.pLocationOfFeature[storage.pFeatureOfBlock[0]];
    EXPECT_EQ(0, location[0]);
    EXPECT_EQ(0, location[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureToolsCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// An I picture switches the search on for the next picture with the score
// of a fresh start; the features of an already prepared reference are not
// computed twice.
TEST_F(PictureToolsTest, IntraPictureRestartsAndPreparedFeaturesStay) {
  context_.eSliceType = kSliceTypeI;
  preparation_.bFeatureSearchOn = 0;
  preparation_.uiFeatureSearchScore = 5;
  WelsSelectPictureTools(&context_);
  EXPECT_EQ(1, preparation_.bFeatureSearchOn);
  EXPECT_EQ(2u, preparation_.uiFeatureSearchScore);
  EXPECT_EQ(&FeatureAdaptationNothing, funcs_.pfFeatureAdaptationHook);

  context_.eSliceType = kSliceTypeP;
  vaa_.sScrollDetectInfo.bScrollDetectFlag = true;
  SScreenBlockFeatureStorage* storage = ref_->pScreenBlockFeatureStorage;
  storage->bFeatureCalculated = 1;
  storage->pTimesOfFeatureValue[0] = 77;
  WelsSelectPictureTools(&context_);
  EXPECT_EQ(77u, storage->pTimesOfFeatureValue[0]);
  EXPECT_EQ(&WelsDiamondCrossFeatureSearch, funcs_.pfSearchMethod[BLOCK_8x8]);
}

// A 16x16 feature storage or a failed computation leaves the 8x8 blocks
// with the plain pattern.
TEST_F(PictureToolsTest, WithoutEightByEightFeaturesThePlainPatternStays) {
  context_.eSliceType = kSliceTypeP;
  vaa_.sScrollDetectInfo.bScrollDetectFlag = true;
  ref_->pScreenBlockFeatureStorage->bIs16x16 = 1;
  ref_->pScreenBlockFeatureStorage->bFeatureCalculated = 1;
  WelsSelectPictureTools(&context_);
  EXPECT_EQ(&WelsDiamondSearch, funcs_.pfSearchMethod[BLOCK_8x8]);
  EXPECT_EQ(&WelsFeatureSearchAdaptation, funcs_.pfFeatureAdaptationHook);

  ref_->pScreenBlockFeatureStorage->bIs16x16 = 0;
  ref_->pScreenBlockFeatureStorage->bFeatureCalculated = 0;
  uint8_t* luma = ref_->pData[0];
  ref_->pData[0] = nullptr;
  WelsSelectPictureTools(&context_);
  ref_->pData[0] = luma;
  EXPECT_EQ(0, ref_->pScreenBlockFeatureStorage->bFeatureCalculated);
  EXPECT_EQ(&WelsDiamondSearch, funcs_.pfSearchMethod[BLOCK_8x8]);
}

// An application that skips the preparation gets a reference marked
// calculated with the search off: nothing is computed, the thresholds set.
TEST_F(PictureToolsTest, SkippedPreparationOnlyMarksTheReference) {
  param_.bSkipFeaturePrep = true;
  context_.eSliceType = kSliceTypeP;
  vaa_.sScrollDetectInfo.bScrollDetectFlag = true;
  WelsSelectPictureTools(&context_);
  const SScreenBlockFeatureStorage& storage = *ref_->pScreenBlockFeatureStorage;
  EXPECT_EQ(1, storage.bFeatureCalculated);
  EXPECT_EQ(1, storage.bFeatureSearchOff);
  EXPECT_EQ(1380u, storage.uiFeatureThreshold[BLOCK_16x16]);
  for (int32_t v = 0; v < storage.iActualListSize; ++v) ASSERT_EQ(0u, storage.pTimesOfFeatureValue[v]) << v;
}

// Intra block copy: the process-wide switch follows the top layer's last
// motion figures (still above 90 or axial above 10 on, diagonal above 10
// off, otherwise kept) and turns the search on for P pictures; without it a
// scroll or the score needs an I picture or a changed one. The feature
// patterns are always installed; the thresholds come from the picture
// itself for an I picture, else from the reference and the current picture
// while the search is on, and are reset while it is off.
struct IbcCase {
  const char* name;
  int32_t slice_type;
  int32_t zero, axial, diagonal;  // percent
  bool scroll;
  int32_t sad_per_mb;
  uint32_t score;
  bool feature_search;  // expected
};

const IbcCase kIbcCases[] = {
    {"StillPicturesSwitchOn", kSliceTypeP, 91, 0, 0, false, 0, 0, true},
    {"AxialMotionSwitchesOn", kSliceTypeP, 0, 11, 50, false, 0, 0, true},
    {"NinetyIsNotStill", kSliceTypeP, 90, 10, 0, false, 0, 0, false},
    {"DiagonalMotionSwitchesOff", kSliceTypeP, 0, 0, 11, true, 0, 2, false},
    {"SwitchOffChangedPictureWithScore", kSliceTypeP, 0, 0, 11, false, 31, 1, true},
    {"SwitchOffScoreZeroStops", kSliceTypeP, 0, 0, 11, false, 500, 0, false},
    {"IntraPictureWithScore", kSliceTypeI, 0, 0, 11, false, 0, 1, true},
    {"IntraPictureWithScroll", kSliceTypeI, 0, 0, 11, true, 0, 0, true},
    {"IntraPictureIgnoresTheSwitch", kSliceTypeI, 95, 0, 0, false, 0, 0, false},
};

class PictureToolsIbcTest : public PictureToolsTest, public ::testing::WithParamInterface<IbcCase> {};

TEST_P(PictureToolsIbcTest, SwitchAndAnalysisChooseTheFeatureSearch) {
  const IbcCase& c = GetParam();
  param_.bEnableIBC = true;
  param_.SCCOpt = true;
  param_.iSpatialLayerNum = 2;
  SWelsEncoderStatistics& top = context_.sCoreState.sStatistics[1];
  // Each case starts with the switch off: a P picture after diagonal motion.
  context_.eSliceType = kSliceTypeP;
  top.iDiagonalMvPercent = 100;
  WelsSelectPictureTools(&context_);
  context_.eSliceType = c.slice_type;
  top.iZeroMvPercent = c.zero;
  top.iAxialMvPercent = c.axial;
  top.iDiagonalMvPercent = c.diagonal;
  vaa_.sScrollDetectInfo.bScrollDetectFlag = c.scroll;
  vaa_.sVaaCalcInfo.iFrameSad = c.sad_per_mb * kMbs;
  preparation_.uiFeatureSearchScore = c.score;
  dec_->iFrameAverageQp = 40;
  WelsSelectPictureTools(&context_);

  EXPECT_EQ(c.feature_search ? 1 : 0, preparation_.bFeatureSearchOn);
  for (const int32_t size : {BLOCK_8x8, BLOCK_4x4, BLOCK_8x4, BLOCK_4x8})
    EXPECT_EQ(&WelsDiamondCrossFeatureSearch, funcs_.pfSearchMethod[size]) << size;
  EXPECT_EQ(c.feature_search ? &WelsFeatureSearchAdaptation : &FeatureAdaptationNothing,
            funcs_.pfFeatureAdaptationHook);
  const bool intra = c.slice_type == kSliceTypeI;
  SPicture* ref = intra ? dec_ : ref_;
  EXPECT_EQ(ref, layer_.pRefPic);
  EXPECT_EQ(ref->pScreenBlockFeatureStorage, preparation_.pRefFeatureStorage);
  // QP 26 of the reference: (208 x 30 + 4800) >> 3; QP 40: (1024 x 30 + 4800) >> 3.
  const uint32_t own = (1024u * 30 + 4800) >> 3;
  const uint32_t want_ref = intra ? own : c.feature_search ? 1380u : 0xFFFFFFFFu;
  EXPECT_EQ(want_ref, ref->pScreenBlockFeatureStorage->uiFeatureThreshold[BLOCK_16x16]);
  if (!intra) {
    EXPECT_EQ(c.feature_search ? own : 0xFFFFFFFFu, dec_->pScreenBlockFeatureStorage->uiFeatureThreshold[BLOCK_16x16]);
  }
  // No features are computed here for intra block copy.
  EXPECT_EQ(0, ref->pScreenBlockFeatureStorage->bFeatureCalculated);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureToolsIbcTest, ::testing::ValuesIn(kIbcCases),
                         [](const ::testing::TestParamInfo<IbcCase>& info) { return std::string(info.param.name); });

// The switch is kept while no figure decides: a picture after the still
// ones searches on figures that say nothing.
TEST_F(PictureToolsTest, IbcSwitchKeptWithoutAFigure) {
  param_.bEnableIBC = true;
  param_.iSpatialLayerNum = 1;
  context_.eSliceType = kSliceTypeP;
  SWelsEncoderStatistics& top = context_.sCoreState.sStatistics[0];
  top.iZeroMvPercent = 100;
  WelsSelectPictureTools(&context_);
  EXPECT_EQ(1, preparation_.bFeatureSearchOn);
  top.iZeroMvPercent = 50;
  preparation_.uiFeatureSearchScore = 0;
  WelsSelectPictureTools(&context_);
  EXPECT_EQ(1, preparation_.bFeatureSearchOn);
  top.iDiagonalMvPercent = 20;
  WelsSelectPictureTools(&context_);
  EXPECT_EQ(0, preparation_.bFeatureSearchOn);
}

}  // namespace
}  // namespace wels
