// Rate-control set-up: groups and skip thresholds per layer size and rule,
// temporal-layer weights and QP ranges, bits per frame and the buffers, the
// frame positions of the window's temporal ids and the window's restarts.

#include "codec/encoder/rc_state.h"

#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "codec/common/memory_align.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/rc_funcs.h"

namespace wels {
namespace {

// Tests drive the set-up routines through one context whose pointers borrow the fixture's own
// parameters, allocator and layer records, so a test changes param_ or rc_ in place and calls
// again. WelsRcInitLayers has to come first, since the later routines fill the temporal records it
// allocates.
class RcStateTest : public ::testing::Test {
 protected:
  RcStateTest() : memory_(16) {}
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam(640, 360, 15.0f, 500000);
    param_.iBitsVaryPercentage = 10;
    context_.pSvcParam = &param_;
    context_.pMemAlign = &memory_;
    context_.pWelsSvcRc = rc_;
  }
  void TearDown() override {
    WelsRcFreeModule(&context_);
    EXPECT_EQ(memory_.GetMemoryUsage(), 0u);
  }
  // stages decomposition stages, temporal ids 0..stages.
  void SetTemporal(int32_t stages) {
    // Call this before WelsRcInitLayers: the layer's block holds one temporal record per id up to
    // iHighestTemporalId, so raising it afterwards would leave too few.
    param_.sLayerInternals[0].iDecompositionStages = stages;
    param_.sLayerInternals[0].iHighestTemporalId = stages;
  }

  CMemoryAlign memory_;
  SWelsSvcCodingParam param_;
  SWelsSvcRc rc_[MAX_SPATIAL_LAYER_NUM] = {};
  sWelsEncCtx context_{};
};

TEST_F(RcStateTest, GroupsAndSkipThresholdPerLayer) {
  // mbs counts whole 16x16 macroblocks, so 640x360 gives 40 x 22 = 880 and the half row at the
  // bottom is left out. A group is a number of full macroblock rows, 80 being two rows of 40, and
  // the group count rounds up: 880 / 160 = 5.5 gives 6.
  struct Case {
    int32_t width, height, vary;
    bool single_slice_rule;
    int32_t slice_mode, slices;
    int32_t mbs, per_gom, goms, threshold;
  } cases[] = {
      {640, 360, 10, false, SM_SINGLE_SLICE, 1, 880, 80, 11, 31},
      {320, 176, 10, false, SM_SINGLE_SLICE, 1, 220, 20, 11, 24},
      {320, 176, 100, false, SM_SINGLE_SLICE, 1, 220, 40, 6, 24},
      {640, 360, 100, false, SM_SINGLE_SLICE, 1, 880, 160, 6, 31},
      // The single-slice rule: by width up to 30, up to 60 and beyond.
      {320, 176, 10, true, SM_SINGLE_SLICE, 1, 220, 60, 4, 24},
      {640, 360, 10, true, SM_SINGLE_SLICE, 1, 880, 160, 6, 31},
      {1280, 720, 50, true, SM_SINGLE_SLICE, 1, 3600, 240, 15, 31},
      {640, 360, 10, true, SM_FIXEDSLCNUM_SLICE, 2, 880, 80, 11, 31},  // the rule needs one slice
      // Raster and size-limited slicing: one group per picture, the count kept.
      {640, 360, 10, false, SM_RASTER_SLICE, 1, 880, 880, 11, 31},
      {640, 360, 10, false, SM_SIZELIMITED_SLICE, 1, 880, 880, 11, 31},
  };
  for (const Case& c : cases) {
    param_.sSpatialLayers[0].iVideoWidth = c.width;
    param_.sSpatialLayers[0].iVideoHeight = c.height;
    param_.iBitsVaryPercentage = c.vary;
    param_.bSingleSliceGomRule = c.single_slice_rule;
    param_.sSpatialLayers[0].sSliceArgument.uiSliceMode = c.slice_mode;
    param_.sSpatialLayers[0].sSliceArgument.uiSliceNum = c.slices;
    ASSERT_EQ(WelsRcInitLayers(&context_), ENC_RETURN_SUCCESS);
    const SWelsSvcRc& rc = rc_[0];
    EXPECT_EQ(rc.iNumberMbFrame, c.mbs) << c.width << " " << c.vary;
    EXPECT_EQ(rc.iNumMbInEachGom, c.per_gom) << c.width << " " << c.vary << " " << c.single_slice_rule;
    EXPECT_EQ(rc.iGomCount, c.goms) << c.width << " " << c.vary;
    EXPECT_EQ(rc.iSkipQpThreshold, c.threshold);
    // Integer division makes these steps: vary 10 gives 3 and 5, vary 50 gives 3 and 4, vary 100
    // gives 2 and 3.
    EXPECT_EQ(rc.iFrameDeltaQpLower, 3 - c.vary / 100);
    EXPECT_EQ(rc.iFrameDeltaQpUpper, 5 - c.vary / 50);
    EXPECT_EQ(rc.iRcVaryRatio, c.vary);
    // The block is zeroed: the group arrays read before any analysis hold 0.
    for (int32_t g = 0; g < rc.iGomCount; ++g) {
      ASSERT_EQ(rc.pGomAnalysisCount[g], 0);
      ASSERT_EQ(rc.pGomAnalysisCmplx[g], 0);
    }
    // With temporal id 0 alone the block holds one temporal record, and the group arrays start
    // right behind it.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(rc.pGomAnalysisCount),
              reinterpret_cast<uint8_t*>(rc.pTemporalOverRc) + sizeof(SRcTemporal));
    // Each case allocates anew, so the block goes back before the next WelsRcInitLayers replaces
    // the pointer.
    WelsRcFreeModule(&context_);
    EXPECT_EQ(rc.pTemporalOverRc, nullptr);
  }
}

TEST_F(RcStateTest, TemporalWeightsAndQpRanges) {
  SetTemporal(2);
  // The minimum rises by two per temporal id: 35 + 2 x 1 = 37, 35 + 2 x 2 = 39, and 41 for id 3
  // further down. The maximum stays at 51, the highest H.264 QP.
  param_.iMinQp = 35;
  param_.iMaxQp = 51;
  param_.iTLWIdx = 1;
  ASSERT_EQ(WelsRcInitLayers(&context_), ENC_RETURN_SUCCESS);
  WelsRcInitTemporalLayerWeights(&context_);
  const SRcTemporal* tl = rc_[0].pTemporalOverRc;
  EXPECT_EQ(tl[0].iTlWeight, 1200);
  EXPECT_EQ(tl[1].iTlWeight, 400);
  EXPECT_EQ(tl[2].iTlWeight, 200);
  // A GOP of 4 spends each frame's weight once: 2000 units.
  int32_t spent = 0;
  for (int32_t f = 0; f < 4; ++f) spent += tl[rc_[0].uiTemporalIdOfFrame[f]].iTlWeight;
  EXPECT_EQ(spent, 2000);
  EXPECT_EQ(tl[1].iMinQpTl, 37);
  EXPECT_EQ(tl[1].iMaxQpTl, 51);
  EXPECT_EQ(tl[2].iMinQpTl, 39);
  EXPECT_EQ(tl[2].iMaxQpTl, 51);
  EXPECT_EQ(tl[0].iTlWeightAlt, 1200);
  // Three stages need a fourth record, hence a new block; tl points into the old one until it is
  // reassigned.
  WelsRcFreeModule(&context_);

  SetTemporal(3);
  param_.iTLWIdx = 0;
  ASSERT_EQ(WelsRcInitLayers(&context_), ENC_RETURN_SUCCESS);
  WelsRcInitTemporalLayerWeights(&context_);
  tl = rc_[0].pTemporalOverRc;
  EXPECT_EQ(tl[3].iMinQpTl, 41);
  EXPECT_EQ(tl[3].iMaxQpTl, 51);
  EXPECT_EQ(tl[3].iTlWeight, 175);
  EXPECT_EQ(tl[2].iTlWeightAlt, 245);
  // A minimum above the maximum: the range closes at the minimum.
  rc_[0].iMinQp = 40;
  // The bounds come from the layer record, not from param_, so changing them here is enough. Id 1
  // gets 40 + 2 = 42 as its minimum, and its maximum is lifted to the same 42.
  rc_[0].iMaxQp = 30;
  WelsRcInitTemporalLayerWeights(&context_);
  EXPECT_EQ(tl[1].iMinQpTl, 42);
  EXPECT_EQ(tl[1].iMaxQpTl, 42);
}

// Ids repeat with the GOP, so two stages give the pattern 0, 2, 1, 2 twice, while three stages
// fill the 8-frame window with a single GOP. GOP size times GOPs per window stays 8.
TEST_F(RcStateTest, TemporalIdsOfTheWindowsFrames) {
  const std::vector<uint8_t> expected[] = {
      {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 1, 0, 1}, {0, 2, 1, 2, 0, 2, 1, 2}, {0, 3, 2, 3, 1, 3, 2, 3}};
  for (int32_t stages = 0; stages <= 3; ++stages) {
    SetTemporal(stages);
    ASSERT_EQ(WelsRcInitLayers(&context_), ENC_RETURN_SUCCESS);
    WelsRcInitTemporalLayerWeights(&context_);
    EXPECT_EQ(std::vector<uint8_t>(rc_[0].uiTemporalIdOfFrame, rc_[0].uiTemporalIdOfFrame + 8), expected[stages]);
    EXPECT_EQ(rc_[0].iTlGopSize, 1 << stages);
    EXPECT_EQ(rc_[0].iGopNumInWindow, 8 >> stages);
    WelsRcFreeModule(&context_);
  }
}

TEST_F(RcStateTest, BitsPerFrameAndBuffers) {
  ASSERT_EQ(WelsRcInitLayers(&context_), ENC_RETURN_SUCCESS);
  param_.sSpatialLayers[0].iMaxSpatialBitrate = 600000;
  WelsRcInitSequence(&context_);
  const SWelsSvcRc& rc = rc_[0];
  // 500000 / 15 rounds to 33333, and 600000 / 15 is 40000. The picture bounds below are about 55
  // and 150 percent of 33333, and both buffers hold half a second of the bitrate.
  EXPECT_EQ(rc.iBitsPerFrame, 33333);
  EXPECT_EQ(rc.iMaxBitsPerFrame, 40000);
  EXPECT_EQ(rc.pTemporalOverRc[0].iMinBitsTl, 18333);
  EXPECT_EQ(rc.pTemporalOverRc[0].iMaxBitsTl, 50000);
  EXPECT_EQ(rc.iBufferSizeSkip, 250000);
  EXPECT_EQ(rc.iBufferSizePadding, 250000);
  EXPECT_EQ(rc.iRemainingBits, 8 * 33333);
  EXPECT_EQ(rc.iRemainingWeights, 8 * 2000);

  // A new rate scales what is left of the window.
  EXPECT_FALSE(WelsRcCheckRateChange(&context_));
  param_.sSpatialLayers[0].iSpatialBitrate = 250000;
  // The check remembers the rate it has just seen, so a change is reported once and the second
  // call returns false; the caller has to act on the first true.
  EXPECT_TRUE(WelsRcCheckRateChange(&context_));
  EXPECT_FALSE(WelsRcCheckRateChange(&context_));
  // The remainder is set by hand to trace the scaling: 100000 x 16667 / 33333 is about 50001.5,
  // and adding half the divisor first gives 50002.
  rc_[0].iRemainingBits = 100000;
  WelsRcUpdateBitrateFps(&context_);
  EXPECT_EQ(rc.iBitsPerFrame, 16667);
  EXPECT_EQ(rc.iRemainingBits, (100000LL * 16667 + 33333 / 2) / 33333);

  // A frame rate of 0 divides by 1.
  param_.sLayerInternals[0].fOutputFrameRate = 0.0f;
  // The frame rate is compared as well as the bitrate, so this counts as a change. With a divisor
  // of 1 the whole 250000 and 600000 become one frame's bits.
  EXPECT_TRUE(WelsRcCheckRateChange(&context_));
  WelsRcUpdateBitrateFps(&context_);
  EXPECT_EQ(rc.iBitsPerFrame, 250000);
  EXPECT_EQ(rc.iMaxBitsPerFrame, 600000);
}

TEST_F(RcStateTest, WindowRestarts) {
  SetTemporal(1);
  ASSERT_EQ(WelsRcInitLayers(&context_), ENC_RETURN_SUCCESS);
  WelsRcInitSequence(&context_);
  SWelsSvcRc& rc = rc_[0];
  ASSERT_EQ(rc.iGopNumInWindow, 4);
  WelsRcCheckWindow(&context_, true);  // intra without fast converge restarts
  // The restart counts the GOP that caused it, so the index is 1 rather than 0 and three further
  // GOPs use up the window.
  EXPECT_EQ(rc.iGopIndexInWindow, 1);
  for (int32_t gop = 1; gop < 4; ++gop) {
    // 7 is a value no restart would write here, so finding it again shows that the budget was left
    // alone.
    rc.iRemainingBits = 7;
    WelsRcCheckWindow(&context_, false);
    EXPECT_EQ(rc.iRemainingBits, 7);  // within the window: kept
  }
  EXPECT_EQ(rc.iGopIndexInWindow, 4);
  WelsRcCheckWindow(&context_, false);  // used up: restart
  EXPECT_EQ(rc.iRemainingBits, 8 * rc.iBitsPerFrame);
  EXPECT_EQ(rc.iGopIndexInWindow, 1);
  param_.bRCFastConverge = true;
  // The index is 1 of 4 here, so the window is not used up and only the intra picture could
  // restart it.
  rc.iRemainingBits = 7;
  WelsRcCheckWindow(&context_, true);  // intra under fast converge: kept
  EXPECT_EQ(rc.iRemainingBits, 7);
  // A new GOP size rebuilds the weights first.
  param_.sLayerInternals[0].iDecompositionStages = 0;
  // This picture is not intra and the window has GOPs left, which leaves the GOP size as the
  // cause. Fewer stages need fewer records than the block holds, so WelsRcInitLayers need not run
  // again.
  WelsRcCheckWindow(&context_, false);
  EXPECT_EQ(rc.iTlGopSize, 1);
  EXPECT_EQ(rc.iGopNumInWindow, 8);
  EXPECT_EQ(rc.iRemainingWeights, 16000);
  EXPECT_EQ(rc.iGopIndexInWindow, 1);
}

TEST(RcQStep, TableAndInverse) {
  for (int32_t qp = 0; qp <= 51; ++qp) {
    // The step is in hundredths and doubles every 6 QPs: QP 4 gives 100, QP 10 gives 200 and QP 0
    // gives 63. A step below 63 maps to QP 0, as the last check shows.
    EXPECT_EQ(RcQpToQStep(qp), static_cast<int32_t>(lround(100 * pow(2.0, (qp - 4) / 6.0)))) << qp;
    EXPECT_EQ(RcConvertQStep2Qp(RcQpToQStep(qp)), qp) << qp;
  }
  EXPECT_EQ(RcConvertQStep2Qp(10), 0);
}

}  // namespace
}  // namespace wels

namespace wels {
namespace {

TEST(RcFuncPointers, SlotsByMode) {
  using F = SWelsRcFunc;
  struct Row {
    int32_t mode;
    F expected;
  };
  SEncoderFuncList funcs{};
  sWelsEncCtx context{};
  context.pFuncList = &funcs;
  // The nop slots of modes -1 and 2 are the same routine; take them from mode -1.
  WelsRcInitFuncPointers(&context, -1);
  const auto update_none = funcs.sWelsRcFunc.pfWelsRcPictureInfoUpdate;
  const auto mb_none = funcs.sWelsRcFunc.pfWelsRcMbInfoUpdate;
  ASSERT_NE(update_none, nullptr);
  ASSERT_NE(update_none, WelsRcPictureInfoUpdate);
  WelsRcInitFuncPointers(&context, 1);
  const auto keep = funcs.sWelsRcFunc.pfWelsRcPostFrameSkipping;
  ASSERT_NE(keep, nullptr);
  EXPECT_FALSE(keep(&context, 0));

  const F standard{WelsRcPictureInit, nullptr, WelsRcPictureInfoUpdate, WelsRcMbInitGom, WelsRcMbInfoUpdate,
                   WelsRcFrameSkipJudge, WelsRcSkipUpdate, WelsRcUpdateMaxBrWindow, nullptr, WelsRcTlReinit};
  F bitrate = standard;
  // The initialisers above follow the member order of SWelsRcFunc, with null for a slot the mode
  // leaves empty. Modes 1 and 4 differ from quality mode in this slot alone.
  bitrate.pfWelsRcPostFrameSkipping = keep;
  const Row rows[] = {
      {-1, {WelsRcPictureInitDisable, nullptr, update_none, WelsRcMbInitFixedQp, mb_none, nullptr, nullptr, nullptr,
            nullptr, WelsRcTlReinit}},
      {0, standard},
      {1, bitrate},
      {2, {WelsRcPictureInitDelivery, nullptr, update_none, WelsRcMbInitFixedQp, mb_none, nullptr, nullptr, nullptr,
           nullptr, WelsRcTlReinit}},
      {3, {WelsRcPictureInit, WelsRcFrameDelayJudgeTimeStamp, WelsRcPictureInfoUpdateTimeStamp, WelsRcMbInitGom,
           WelsRcMbInfoUpdate, nullptr, nullptr, nullptr, nullptr, WelsRcTlReinit}},
      {4, bitrate},
      {7, standard},  // unknown modes fill as quality mode
  };
  for (const Row& r : rows) {
    // One function list serves all rows, so a mode that failed to clear a slot would show the
    // pointer of the row before: mode 2 follows mode 1 and has to null the skip slots.
    WelsRcInitFuncPointers(&context, r.mode);
    const F& f = funcs.sWelsRcFunc;
    EXPECT_EQ(f.pfWelsRcPictureInit, r.expected.pfWelsRcPictureInit) << r.mode;
    EXPECT_EQ(f.pfWelsRcFrameDelayJudge, r.expected.pfWelsRcFrameDelayJudge) << r.mode;
    EXPECT_EQ(f.pfWelsRcPictureInfoUpdate, r.expected.pfWelsRcPictureInfoUpdate) << r.mode;
    EXPECT_EQ(f.pfWelsRcMbInit, r.expected.pfWelsRcMbInit) << r.mode;
    EXPECT_EQ(f.pfWelsRcMbInfoUpdate, r.expected.pfWelsRcMbInfoUpdate) << r.mode;
    EXPECT_EQ(f.pfWelsCheckSkipBasedMaxbr, r.expected.pfWelsCheckSkipBasedMaxbr) << r.mode;
    EXPECT_EQ(f.pfWelsUpdateBufferWhenSkip, r.expected.pfWelsUpdateBufferWhenSkip) << r.mode;
    EXPECT_EQ(f.pfWelsUpdateMaxBrWindowStatus, r.expected.pfWelsUpdateMaxBrWindowStatus) << r.mode;
    EXPECT_EQ(f.pfWelsRcPostFrameSkipping, r.expected.pfWelsRcPostFrameSkipping) << r.mode;
    EXPECT_EQ(f.pfWelsRcTlReinit, r.expected.pfWelsRcTlReinit) << r.mode;
  }
}

}  // namespace
}  // namespace wels
