// Rate control off and the delivery-driven mode: the picture QP of the
// layer, moved by adaptive quantisation's average offset for P pictures, and
// each macroblock's QP moved by its own offset of the analysis, within the
// layer's QP range; the expected values worked by hand from the rules.

#include <gtest/gtest.h>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

class RcFixedQpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam(64, 32);
    param_.iRCMode = RC_OFF_MODE;
    param_.iGopStages = 0;
    context_.pSvcParam = &param_;
    context_.pWelsSvcRc = rc_;
    context_.pVaa = &vaa_;
    vaa_.sAdaptiveQuantParam.pMotionTextureIndexToDeltaQp = offsets_;
  }
  // One picture's set-up: adaptive quantisation, slice type, the layer's QP
  // range.
  void Picture(bool aq, int32_t slice_type, int32_t min_qp, int32_t max_qp) {
    param_.bEnableAdaptiveQuant = aq;
    context_.eSliceType = slice_type;
    rc_[0].iMinQp = min_qp;
    rc_[0].iMaxQp = max_qp;
  }

  SWelsSvcCodingParam param_;
  SWelsSvcRc rc_[MAX_SPATIAL_LAYER_NUM] = {};
  SVAAFrameInfo vaa_ = {};
  float offsets_[8] = {};
  sWelsEncCtx context_{};
};

// qp = (100 qp - A) / 100 in single precision, truncated: any average
// above 0 (and below 100) takes one step down; then the layer's range, the
// lower bound winning.
TEST_F(RcFixedQpTest, PictureQpTakesTheAverageOffsetOfPPictures) {
  const struct Case {
    bool aq;
    int32_t slice_type, layer_qp;
    float average;
    int32_t min_qp, max_qp, expected;
  } cases[] = {
      {true, kSliceTypeP, 30, 0.5f, 0, 51, 29},     // 29.995
      {true, kSliceTypeP, 30, 1.5f, 0, 51, 29},     // 29.985
      {true, kSliceTypeP, 30, 0.0f, 0, 51, 30},     // no analysis yet
      {true, kSliceTypeP, 30, -60.0f, 0, 51, 30},   // 30.6
      {true, kSliceTypeP, 30, -120.0f, 0, 51, 31},  // 31.2
      {true, kSliceTypeP, 30, 0.5f, 33, 40, 33},
      {true, kSliceTypeP, 30, 0.5f, 20, 26, 26},
      {true, kSliceTypeP, 30, 0.5f, 40, 32, 40},    // range upside down
      {true, kSliceTypeI, 30, 0.5f, 33, 40, 30},    // intra: the layer QP
      {false, kSliceTypeP, 30, 0.5f, 33, 40, 30},   // without: the layer QP
      {false, kSliceTypeP, 55, 0.5f, 0, 51, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aq " << c.aq << " type " << c.slice_type << " qp " << c.layer_qp
                                    << " average " << c.average << " range " << c.min_qp << ".." << c.max_qp);
    Picture(c.aq, c.slice_type, c.min_qp, c.max_qp);
    param_.sSpatialLayers[0].iDLayerQp = c.layer_qp;
    vaa_.sAdaptiveQuantParam.fAverMotionTextureIndexToDeltaQp = c.average;
    WelsRcPictureInitDisable(&context_, 0);
    EXPECT_EQ(c.expected, context_.iGlobalQp);
    EXPECT_EQ(c.expected, rc_[0].iAverageFrameQp);
  }
}

// Each macroblock of a P picture: the picture QP plus its offset, truncated
// toward zero, within the layer's range; the chroma QP from Table 8-15.
// The delivery-driven mode codes its macroblocks the same way.
TEST_F(RcFixedQpTest, MacroblockQpTakesItsOwnOffsetInPPictures) {
  const struct Case {
    bool aq;
    int32_t slice_type, picture_qp;
    float offset;
    int32_t min_qp, max_qp, luma, chroma;
  } cases[] = {
      {true, kSliceTypeP, 30, 2.7f, 0, 51, 32, 31},
      {true, kSliceTypeP, 30, -1.9f, 0, 51, 28, 28},
      {true, kSliceTypeP, 30, 0.0f, 31, 40, 31, 30},
      {true, kSliceTypeP, 40, 5.0f, 20, 42, 42, 37},
      {true, kSliceTypeP, 30, 0.0f, 45, 35, 45, 38},  // range upside down: the minimum
      {true, kSliceTypeI, 30, 2.7f, 31, 40, 30, 29},
      {false, kSliceTypeP, 30, 2.7f, 31, 40, 30, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aq " << c.aq << " type " << c.slice_type << " qp " << c.picture_qp
                                    << " offset " << c.offset << " range " << c.min_qp << ".." << c.max_qp);
    Picture(c.aq, c.slice_type, c.min_qp, c.max_qp);
    context_.iGlobalQp = c.picture_qp;
    offsets_[5] = c.offset;
    SMB mb = {};
    mb.iMbIdx = 5;
    WelsRcMbInitFixedQp(&context_, &mb, nullptr);
    EXPECT_EQ(c.luma, mb.uiLumaQp);
    EXPECT_EQ(c.chroma, mb.uiChromaQp);
  }
}

}  // namespace
}  // namespace wels
