/*
 * Drives the frame type functions on a hand-built context with one spatial layer, without encoding
 * anything. The fixture owns the parameters, analysis result, SPS and reference lists that the
 * context points to, so a test changes a member and the next call sees it. Decisions are checked
 * through the returned type, the coding index, the scene reference flag and the log; counters are
 * checked through the layer and the NAL fields. Several tests run as a chain in which each call
 * starts from what the one before left.
 */
#include "codec/encoder/frame_type.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

class FrameTypeTest : public ::testing::Test {
 protected:
  // The context holds pointers to the fixture's members, so these must live as long as it does.
  // The SPS sizes make frame_num wrap after 32767 and the picture order count after 65534.
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam(640, 480);
    sps_.uiLog2MaxFrameNum = 15;
    sps_.uiLog2MaxPocLsb = 16;
    context_.pSvcParam = &param_;
    context_.pVaa = &vaa_;
    context_.pActiveSps = &sps_;
    context_.ppRefPicListExt[0] = &refs_;
    context_.sLogCtx = *log_.context();
  }
  SSpatialLayerInternal& layer() { return param_.sLayerInternals[0]; }
  // Rebuilds the whole warning text, so a changed word or a changed order of the three flags in
  // the encoder's message fails the tests. The flags print as 0 or 1.
  bool LoggedIdr(int period, int scene, int forced) {
    const std::string text = "encoding videoFrameTypeIDR due to ( bIdrPeriodFlag " + std::to_string(period) +
                             ", bSceneChangeFlag " + std::to_string(scene) + ", bEncCurFrmAsIdrFlag " +
                             std::to_string(forced) + " )";
    return log_.Has(WELS_LOG_WARNING, text);
  }

  wels_test::LogRecorder log_;
  SWelsSvcCodingParam param_;
  SVAAFrameInfo vaa_{};
  SeqParamSet sps_{};
  SRefList refs_{};
  sWelsEncCtx context_{};
};

TEST_F(FrameTypeTest, CameraSceneChangeBecomesIdrOnlyFifteenPicturesAfterTheLast) {
  param_.bEnableSceneChangeDetect = true;
  vaa_.bSceneChangeFlag = true;
  layer().iCodingIndex = 5;
  layer().iFramesSinceIdr = 10;
  // Ten is not above the limit of 15, so the scene change is passed over: the type stays P, the
  // coding index is untouched and nothing is logged.
  EXPECT_EQ(videoFrameTypeP, DecideFrameType(&context_, 1, 0, 0));
  EXPECT_EQ(5, layer().iCodingIndex);
  EXPECT_TRUE(log_.lines().empty());
  layer().iFramesSinceIdr = 16;
  EXPECT_EQ(videoFrameTypeIDR, DecideFrameType(&context_, 1, 0, 0));
  EXPECT_EQ(0, layer().iCodingIndex);
  EXPECT_TRUE(LoggedIdr(0, 1, 0)) << log_.Dump();
  // Not every layer of the frame prepared: no scene IDR.
  param_.iSpatialLayerNum = 2;
  // iFramesSinceIdr is still 16, because DecideFrameType does not reset it, and the scene flag is
  // still set. One prepared layer out of two is therefore the only cause of the P.
  EXPECT_EQ(videoFrameTypeP, DecideFrameType(&context_, 1, 0, 0));
}

TEST_F(FrameTypeTest, CameraIdrReasonsAndTheSkipRequest) {
  struct Case {
    bool period, forced;
    int32_t skip;
    int32_t type;
  } cases[] = {
      {true, false, 1, videoFrameTypeIDR},   // the skip request never prevents an IDR
      {false, true, 1, videoFrameTypeIDR},
      {false, false, 1, videoFrameTypeSkip},
      {false, false, 0, videoFrameTypeP},
  };
  // The log is emptied for each case, so a warning from an earlier row cannot satisfy a later one.
  // Scene change stays 0 in the expected text because vaa_ starts zeroed and this test never sets
  // that flag.
  for (const Case& c : cases) {
    log_.Clear();
    vaa_.bIdrPeriodFlag = c.period;
    layer().bEncCurFrmAsIdrFlag = c.forced;
    EXPECT_EQ(c.type, DecideFrameType(&context_, 1, 0, c.skip)) << c.period << c.forced << c.skip;
    if (c.type == videoFrameTypeIDR) EXPECT_TRUE(LoggedIdr(c.period, 0, c.forced)) << log_.Dump();
    // Even a camera IDR leaves the scene reference flag alone; only screen content sets it.
    EXPECT_FALSE(context_.bCurFrameSceneLtr);
  }
}

TEST_F(FrameTypeTest, ScreenDecisions) {
  param_.iUsageType = SCREEN_CONTENT_REAL_TIME;
  param_.bEnableSceneChangeDetect = true;
  param_.iLTRRefNum = 2;
  SPicture scene_ltr{};
  // SceneLtrCount needs all three flags, so a picture lacking one of them would not fill a slot.
  scene_ltr.bUsedAsRef = scene_ltr.bIsLongRef = scene_ltr.bIsSceneLTR = true;
  // The idc column is the raw scene change class: the row with 2 is handled as a large change, the
  // row with 1 is not. The last column is the expected bCurFrameSceneLtr, which can be true for a
  // P as well as for an IDR.
  struct Case {
    const char* name;
    bool period, scene, ltr, lossless, initiative;
    int32_t idc, scene_ltrs, skip, type;
    bool scene_ltr_flag;
  } cases[] = {
      {"intra period", true, false, false, false, false, 0, 0, 1, videoFrameTypeIDR, true},
      {"plain scene change", false, true, false, false, false, 0, 0, 0, videoFrameTypeIDR, true},
      {"plain scene change, skip request", false, true, false, false, false, 0, 0, 1, videoFrameTypeSkip, false},
      {"scene change, skip request 2", false, true, false, false, false, 0, 0, 2, videoFrameTypeIDR, true},
      {"initiative LTR", false, true, true, true, true, 0, 0, 0, videoFrameTypeIDR, true},
      {"lossless LTR, slots full", false, true, true, true, false, 0, 2, 0, videoFrameTypeIDR, true},
      {"lossless LTR, one slot", false, true, true, true, false, 0, 1, 0, videoFrameTypeP, true},
      {"lossless LTR, large change only", false, false, true, true, false, 2, 2, 0, videoFrameTypeP, true},
      {"lossless LTR, nothing", false, false, true, true, false, 1, 2, 0, videoFrameTypeP, false},
  };
  for (const Case& c : cases) {
    vaa_.bIdrPeriodFlag = c.period;
    vaa_.bSceneChangeFlag = c.scene;
    vaa_.eSceneChangeIdc = c.idc;
    param_.bEnableLongTermReference = c.ltr;
    param_.bIsLosslessLink = c.lossless;
    param_.bEncInitiativeLTR = c.initiative;
    // The same picture may fill both slots, since the count goes by slot and not by distinct
    // picture. Slots beyond scene_ltrs are set to null to drop what the previous row left.
    for (int i = 0; i < 2; ++i) refs_.pLongRefList[i] = i < c.scene_ltrs ? &scene_ltr : nullptr;
    // DecideFrameType only ever raises this flag, so without the reset a true from one row would
    // carry into the next.
    context_.bCurFrameSceneLtr = false;
    EXPECT_EQ(c.type, DecideFrameType(&context_, 1, 0, c.skip)) << c.name;
    EXPECT_EQ(c.scene_ltr_flag, context_.bCurFrameSceneLtr) << c.name;
  }
  // Unlike the camera path, the screen path logs no reason for its IDRs.
  EXPECT_TRUE(log_.lines().empty()) << log_.Dump();
}

// One sequence through the types, with frame_num and picture order count going from 7 and 20 to 0
// and 0 at the IDR, then 1 and 2, 1 and 4, 2 and 6, and staying there for the skip.
TEST_F(FrameTypeTest, CountersPerPictureType) {
  layer().iFrameNum = 7;
  layer().iPoc = 20;
  layer().iFramesSinceIdr = 3;
  layer().iCodingIndex = 4;
  layer().bEncCurFrmAsIdrFlag = true;
  SetPictureTypeAndCounters(&context_, videoFrameTypeIDR, 0);
  EXPECT_EQ(0, layer().iFrameNum);
  EXPECT_EQ(0, layer().iPoc);
  EXPECT_EQ(0, layer().iFramesSinceIdr);
  EXPECT_EQ(0, layer().iCodingIndex);
  EXPECT_FALSE(layer().bEncCurFrmAsIdrFlag);
  EXPECT_EQ(5, context_.eNalType);
  EXPECT_EQ(2, context_.eSliceType);
  EXPECT_EQ(3, context_.eNalRefIdc);

  // Set by hand in place of the encoder marking the IDR as a reference; SetPictureTypeAndCounters
  // does not set it, and without it the P would keep frame_num 0.
  context_.bLastFrameWasRef[0] = true;
  SetPictureTypeAndCounters(&context_, videoFrameTypeP, 0);
  EXPECT_EQ(1, layer().iFrameNum);
  EXPECT_EQ(2, layer().iPoc);
  EXPECT_EQ(1, layer().iFramesSinceIdr);
  EXPECT_FALSE(context_.bLastFrameWasRef[0]);
  EXPECT_EQ(1, context_.eNalType);
  EXPECT_EQ(0, context_.eSliceType);
  EXPECT_EQ(2, context_.eNalRefIdc);

  // The last picture was no reference: frame_num stays.
  SetPictureTypeAndCounters(&context_, videoFrameTypeP, 0);
  EXPECT_EQ(1, layer().iFrameNum);
  EXPECT_EQ(4, layer().iPoc);

  context_.bLastFrameWasRef[0] = true;
  SetPictureTypeAndCounters(&context_, videoFrameTypeI, 0);
  EXPECT_EQ(2, layer().iFrameNum);
  EXPECT_EQ(6, layer().iPoc);
  EXPECT_EQ(2, layer().iFramesSinceIdr);
  EXPECT_EQ(1, context_.eNalType);
  EXPECT_EQ(2, context_.eSliceType);
  EXPECT_EQ(3, context_.eNalRefIdc);

  SetPictureTypeAndCounters(&context_, videoFrameTypeSkip, 0);
  EXPECT_EQ(2, layer().iFrameNum);
  EXPECT_EQ(6, layer().iPoc);
}

TEST_F(FrameTypeTest, FrameNumAndPocWrap) {
  // Both counters start at their last value before the wrap, 32767 for 15 bits and 65534 for 16
  // bits in steps of 2, so a single P takes both to 0.
  layer().iFrameNum = 32767;
  layer().iPoc = 65534;
  context_.bLastFrameWasRef[0] = true;
  SetPictureTypeAndCounters(&context_, videoFrameTypeP, 0);
  EXPECT_EQ(0, layer().iFrameNum);
  EXPECT_EQ(0, layer().iPoc);

  // Rolling back 0 wraps to the largest frame_num; the flag stays.
  context_.bLastFrameWasRef[0] = true;
  // The P picture above cleared the flag, so it has to be set again before the rollback can act.
  RollBackFrameNum(&context_, 0);
  EXPECT_EQ(32767, layer().iFrameNum);
  EXPECT_TRUE(context_.bLastFrameWasRef[0]);
  RollBackFrameNum(&context_, 0);
  EXPECT_EQ(32766, layer().iFrameNum);
  // With the flag off the rollback returns early and frame_num keeps 32766.
  context_.bLastFrameWasRef[0] = false;
  RollBackFrameNum(&context_, 0);
  EXPECT_EQ(32766, layer().iFrameNum);

  // A smaller MaxFrameNum wraps earlier.
  sps_.uiLog2MaxFrameNum = 4;
  // Four bits give a limit of 16, so 15 is the last frame_num. The limit is worked out from the
  // active SPS on each call, which is why the changed size applies at once.
  layer().iFrameNum = 15;
  context_.bLastFrameWasRef[0] = true;
  AdvanceFrameNum(&context_, 0);
  EXPECT_EQ(0, layer().iFrameNum);
}

TEST_F(FrameTypeTest, ResetFrameOutputEmptiesTheAccessUnit) {
  std::vector<uint8_t> buffer(256);
  SWelsEncoderOutput out{};
  out.pBsBuffer = buffer.data();
  out.iBsBufferSize = static_cast<int32_t>(buffer.size());
  InitBits(&out.sBsWriter, out.pBsBuffer, out.iBsBufferSize);
  // Together the two writes put in 37 bits, more than the 32 that iLeftBits starts with, so the
  // writer has left its starting state and the checks below prove a real reset.
  BsWriteBits(&out.sBsWriter, 32, 0xdeadbeefu);
  BsWriteBits(&out.sBsWriter, 5, 3);
  out.iNalIndex = 4;
  out.iLayerBsIndex = 2;
  context_.pOut = &out;
  context_.iFrameBsPos = 900;
  ResetFrameOutput(&context_);
  EXPECT_EQ(0, context_.iFrameBsPos);
  EXPECT_EQ(0, out.iNalIndex);
  EXPECT_EQ(0, out.iLayerBsIndex);
  EXPECT_EQ(buffer.data(), out.sBsWriter.pStartBuf);
  EXPECT_EQ(buffer.data(), out.sBsWriter.pCurBuf);
  // The end pointer lies one past the last byte, which shows that the full 256 bytes are available
  // again.
  EXPECT_EQ(buffer.data() + buffer.size(), out.sBsWriter.pEndBuf);
  EXPECT_EQ(0u, out.sBsWriter.uiCurBits);
  EXPECT_EQ(32, out.sBsWriter.iLeftBits);
}

}  // namespace
}  // namespace wels
