// The skip judges, their updates and the output time stamps on scripted
// frame sizes and time stamps.

#include <gtest/gtest.h>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"

namespace wels {
namespace {

class RcSkipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam(640, 368, 30.0f, 600000);
    context_.pSvcParam = &param_;
    context_.pWelsSvcRc = rc_;
    context_.pFuncList = &funcs_;
    context_.sLogCtx = *log_.context();
    context_.sSpatialPicList[0] = {nullptr, 0};
  }
  wels_test::LogRecorder log_;
  SWelsSvcCodingParam param_;
  SWelsSvcRc rc_[MAX_SPATIAL_LAYER_NUM] = {};
  SEncoderFuncList funcs_{};
  sWelsEncCtx context_{};
};

TEST(RcOutputTimeStamp, Cases) {
  EXPECT_EQ(1040, WelsRcOutputTimeStamp(0, 1000, 25));
  EXPECT_EQ(2000, WelsRcOutputTimeStamp(2000, 1000, 25));
  EXPECT_EQ(1040, WelsRcOutputTimeStamp(1000, 1000, 25));
  EXPECT_EQ(0, WelsRcOutputTimeStamp(0, -1, 25));
}

// Timestamp mode at 600 kbit/s: 50 ms drain 30000 bits, the fullness stops
// at -150000, a gap over a second counts one frame interval.
TEST_F(RcSkipTest, TimestampJudgeDrainsTheBuffer) {
  rc_[0].iSkipBufferRatio = 50;
  rc_[0].uiLastTimeStamp = 1000;
  rc_[0].iBufferFullnessSkip = 100000;
  WelsRcFrameDelayJudgeTimeStamp(&context_, 1050, 0);
  EXPECT_EQ(70000, rc_[0].iBufferFullnessSkip);
  EXPECT_EQ(300000, rc_[0].iBufferSizeSkip);
  EXPECT_FALSE(rc_[0].bSkipFlag);
  rc_[0].uiLastTimeStamp = 1050;
  WelsRcFrameDelayJudgeTimeStamp(&context_, 2000, 0);
  EXPECT_EQ(-150000, rc_[0].iBufferFullnessSkip);
  rc_[0].uiLastTimeStamp = 2000;
  rc_[0].iBufferFullnessSkip = 0;
  WelsRcFrameDelayJudgeTimeStamp(&context_, 9000, 0);
  EXPECT_EQ(9000 - 33, rc_[0].uiLastTimeStamp);
  EXPECT_EQ(-19800, rc_[0].iBufferFullnessSkip);
  // A full buffer skips, only with frame skipping on.
  rc_[0].iBufferFullnessSkip = 400000;
  WelsRcFrameDelayJudgeTimeStamp(&context_, 9000, 0);
  EXPECT_TRUE(rc_[0].bSkipFlag);
  param_.bEnableFrameSkip = false;
  rc_[0].bSkipFlag = false;
  WelsRcFrameDelayJudgeTimeStamp(&context_, 9000, 0);
  EXPECT_FALSE(rc_[0].bSkipFlag);
}

// The peak-rate window: 700 ms before its end at 1 Mbit/s, 700000 bits are
// allowed; a frame predicted above them is skipped.
TEST_F(RcSkipTest, PeakWindowJudge) {
  param_.sSpatialLayers[0].iMaxSpatialBitrate = 1000000;
  rc_[0].iBitsPerFrame = 20000;
  rc_[0].iMaxBitsPerFrame = 33333;
  rc_[0].iBufferSizeSkip = 1 << 30;
  context_.iMaxBrWindowPos[0] = 4300;
  context_.iMaxBrWindowPos[1] = 1800;
  rc_[0].iMaxBrFullness[0] = 650000;
  rc_[0].iPredFrameBits = 50000;
  WelsRcFrameSkipJudge(&context_, 0, 0);
  EXPECT_FALSE(rc_[0].bSkipFlag);  // 650000 + 50000 - 700000 = 0
  rc_[0].iPredFrameBits = 50001;
  WelsRcFrameSkipJudge(&context_, 0, 0);
  EXPECT_TRUE(rc_[0].bSkipFlag);
  // No peak rate: the skip decision never asks this judge.
  funcs_.sWelsRcFunc.pfWelsCheckSkipBasedMaxbr = WelsRcFrameSkipJudge;
  param_.sSpatialLayers[0].iMaxSpatialBitrate = 0;
  rc_[0].bSkipFlag = false;
  EXPECT_FALSE(WelsRcSkipDecision(&context_, 0, 1, 0));
}

// Windows restart at 0 and at 5000 ms; window 1 starts 2500 ms in.
TEST_F(RcSkipTest, WindowPositions) {
  WelsRcUpdateMaxBrWindow(&context_, 1, 10000);
  EXPECT_EQ(0, context_.iMaxBrWindowPos[0]);
  EXPECT_EQ(2500, context_.iMaxBrWindowPos[1]);
  rc_[0].iMaxBrFullness[0] = 10;
  rc_[0].iMaxBrFullness[1] = 20;
  WelsRcUpdateMaxBrWindow(&context_, 1, 12600);
  EXPECT_EQ(2600, context_.iMaxBrWindowPos[0]);
  EXPECT_EQ(100, context_.iMaxBrWindowPos[1]);
  EXPECT_TRUE(rc_[0].bMaxBrCarry[0]);
  EXPECT_EQ(0, rc_[0].iMaxBrFullness[1]);
  WelsRcUpdateMaxBrWindow(&context_, 1, 15000);
  EXPECT_EQ(0, context_.iMaxBrWindowPos[0]);
  EXPECT_TRUE(rc_[0].bMaxBrCarry[1]);
  EXPECT_EQ(0, rc_[0].iMaxBrFullness[0]);
}

// Three skips in a row warn once, at the third.
TEST_F(RcSkipTest, ContinualSkipsWarnAtTheThird) {
  rc_[0].iBitsPerFrame = 20000;
  for (int i = 1; i <= 3; ++i) {
    rc_[0].iContinualSkipFrames = i;
    WelsRcSkipUpdate(&context_, 0);
    const bool warned = log_.Has(WELS_LOG_WARNING, "[Rc] iDid = 0,iContinualSkipFrames(3) is large");
    EXPECT_EQ(i == 3, warned) << i;
  }
  EXPECT_EQ(3, rc_[0].iSkipFrameNum);
}

// Padding: a buffer below (50 - 5 * size) / 100 asks for (-fullness) >> 3 bytes.
TEST_F(RcSkipTest, PaddingRequest) {
  rc_[0].iBitsPerFrame = 20000;
  rc_[0].iBufferSizePadding = 300000;
  rc_[0].iFrameDqBits = 1000;
  rc_[0].iBufferFullnessPadding = 10000;
  WelsRcUpdatePadding(&context_);
  EXPECT_EQ(0, rc_[0].iPaddingSize);  // -9000 is not below -14999
  EXPECT_EQ(-9000, rc_[0].iBufferFullnessPadding);
  rc_[0].iBufferFullnessPadding = -5000;
  WelsRcUpdatePadding(&context_);
  EXPECT_EQ(24000 >> 3, rc_[0].iPaddingSize);
  EXPECT_EQ(0, rc_[0].iBufferFullnessPadding);
}

}  // namespace
}  // namespace wels
