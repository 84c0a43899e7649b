// The run-time setters on the coding parameters, and the long-term switch
// re-configuring a running encoder.

#include "codec/encoder/option_setters.h"

#include <string.h>

#include <string>

#include "codec/api/codec_api.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::DefaultCodingParam;

// The value 7 separates the two content types: above the camera limit of 6, but within the screen
// limit of 8. The other rows sit on the limits or just outside them.
TEST(OptionSettersTest, NumberOfReferences) {
  struct {
    int usage, count, stored;
  } cases[] = {{CAMERA_VIDEO_REAL_TIME, 7, -1}, {SCREEN_CONTENT_REAL_TIME, 7, 7}, {CAMERA_VIDEO_REAL_TIME, 6, 6},
               {CAMERA_VIDEO_REAL_TIME, 0, -1}, {SCREEN_CONTENT_REAL_TIME, 9, -1}, {SCREEN_CONTENT_REAL_TIME, 1, 1}};
  for (const auto& c : cases) {
    wels_test::LogRecorder log;
    SWelsSvcCodingParam p = DefaultCodingParam();
    p.iUsageType = static_cast<EUsageType>(c.usage);
    // No row expects 3, so a setter that left the field alone would fail in each of them.
    p.iNumRefFrame = 3;
    WelsCodecSetNumRef(log.context(), &p, c.count);
    EXPECT_EQ(c.stored, p.iNumRefFrame) << c.usage << " " << c.count;
    // Checked in both directions: the warning has to appear when the count becomes -1 and must not
    // when it is stored.
    EXPECT_EQ(c.stored == -1, log.AnyContains("change to auto select mode")) << log.Dump();
  }
}

// The first row halves 15 to 7.5, which is kept. The third would halve 10 to 5, under the floor of
// 6, so the output becomes 10. The last row's rate equals the input rate, so the layer is passed
// over and keeps 15.
TEST(OptionSettersTest, FrameRateKeepsTheLayerRatioDownToSix) {
  struct {
    float input, output, rate, new_input, new_output;
  } cases[] = {{30, 15, 15, 15, 7.5f}, {30, 30, 10, 10, 10}, {30, 15, 10, 10, 10}, {30, 15, 30, 30, 15}};
  for (const auto& c : cases) {
    SWelsSvcCodingParam p = DefaultCodingParam();
    p.sLayerInternals[0].fInputFrameRate = c.input;
    p.sLayerInternals[0].fOutputFrameRate = c.output;
    p.sSpatialLayers[0].fFrameRate = c.output;
    p.fMaxFrameRate = c.rate;
    WelsUpdateLayerMaxFrameRate(&p);
    EXPECT_FLOAT_EQ(c.new_input, p.sLayerInternals[0].fInputFrameRate) << c.rate;
    EXPECT_FLOAT_EQ(c.new_output, p.sLayerInternals[0].fOutputFrameRate) << c.rate;
    // The layer configuration carries a copy of the output rate, which has to follow the internal
    // one.
    EXPECT_FLOAT_EQ(c.new_output, p.sSpatialLayers[0].fFrameRate) << c.rate;
  }
}

TEST(OptionSettersTest, AllLayerBitrateIsSpreadByTheLayersShares) {
  wels_test::LogRecorder log;
  SWelsSvcCodingParam p = DefaultCodingParam();
  p.iSpatialLayerNum = 2;
  // Copies the first layer's settings so that the second passes the level check as well; just the
  // bitrates differ.
  p.sSpatialLayers[1] = p.sSpatialLayers[0];
  p.sSpatialLayers[0].iSpatialBitrate = 300000;
  p.sSpatialLayers[1].iSpatialBitrate = 700000;
  p.iTargetBitrate = 2000000;
  // Index 4 means all layers. The sum is 1000000, so the shares of 0.3 and 0.7 of the 2000000
  // target are the exact values below.
  EXPECT_EQ(0, WelsCodecSetLayerBitrate(log.context(), &p, 4));
  EXPECT_EQ(600000, p.sSpatialLayers[0].iSpatialBitrate);
  EXPECT_EQ(1400000, p.sSpatialLayers[1].iSpatialBitrate);
  // One layer is only checked; a bitrate below the frame rate fails.
  p.sSpatialLayers[1].iSpatialBitrate = 20;
  EXPECT_EQ(2, WelsCodecSetLayerBitrate(log.context(), &p, 1));
  // The layer with the usable bitrate still passes while its neighbour would fail, which shows
  // that a single index checks that layer alone.
  EXPECT_EQ(0, WelsCodecSetLayerBitrate(log.context(), &p, 0));
}

// Both rounds have a cap of 1200000. The first maximum lies above it and is lowered; the second,
// 1100000, lies below and must not be raised.
TEST(OptionSettersTest, VaryRangeLowersTheMaximumOnly) {
  for (const auto& c : {std::pair<int, int>{1500000, 1200000}, {1100000, 1100000}}) {
    wels_test::LogRecorder log;
    SWelsSvcCodingParam p = DefaultCodingParam();
    p.sSpatialLayers[0].iSpatialBitrate = 1000000;
    p.sSpatialLayers[0].iMaxSpatialBitrate = c.first;
    EXPECT_EQ(0, WelsEncoderApplyBitVaryRange(log.context(), &p, 20));
    EXPECT_EQ(c.second, p.sSpatialLayers[0].iMaxSpatialBitrate);
    // The message is written for each layer, lowered or not, and must show the value that ends up
    // in the parameters.
    EXPECT_TRUE(log.AnyContains("UpdateMaxBitrate layerId= 0,iMaxSpatialBitrate = " + std::to_string(c.second)));
  }
}

// Each row lists the full set of fields one preset writes. SCCOpt turns off the 8x8 transform and
// complexity mode 2, and screen content moves the chroma and loop filter offsets. Preset 7 stands
// for an unknown one, with everything at its lowest or off.
TEST(OptionSettersTest, ToolPresets) {
  struct {
    int preset, usage;
    bool scc;
    bool t8x8;
    int me, refine, chroma;
    bool trellis, aq;
    int beta, complexity, level;
    const char* switches;  // tool switches 1..7
    int count;
  } cases[] = {
      {0, 0, false, false, 1, 1, 0, false, true, 0, 0, 0, "0001001", 0},
      {0, 1, false, false, 1, 1, 0, false, true, -4, 0, 0, "0000001", 0},
      {1, 0, false, false, 1, 1, 0, false, true, 0, 2, 0, "1001111", 0},
      {1, 1, true, false, 1, 1, 0, false, true, -4, 0, 0, "1000001", 0},
      {2, 0, false, true, 8, 4, -4, true, true, 0, 2, 1, "1001111", 1},
      {2, 1, false, true, 8, 4, -3, true, true, -4, 2, 1, "1000001", 1},
      {2, 1, true, false, 8, 4, -3, true, true, -4, 0, 1, "1000001", 1},
      {2, 2, true, false, 8, 4, -4, true, true, 0, 0, 1, "1001111", 1},
      {7, 0, false, false, 1, 1, 0, false, false, 0, 0, 0, "0000000", 0},
      {7, 1, true, false, 1, 1, 0, false, false, 0, 0, 0, "0000000", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("preset " + std::to_string(c.preset) + " usage " + std::to_string(c.usage) + (c.scc ? " SCCOpt" : ""));
    SWelsSvcCodingParam p = DefaultCodingParam();
    p.iUsageType = static_cast<EUsageType>(c.usage);
    p.SCCOpt = c.scc;
    // Starts as the opposite of the expected value, so the comparison passes only if the preset
    // really wrote the field.
    p.bEnableAdaptiveQuant = !c.aq;
    // This depends on the default parameters holding a stored preset that differs from the row's.
    // With an equal one the call would return at once and write nothing.
    WelsApplyToolPreset(&p, c.preset);
    EXPECT_EQ(c.preset, p.iToolPreset);
    EXPECT_EQ(c.t8x8, p.bTransform8x8Mode);
    EXPECT_EQ(c.me, p.iMeMethod);
    EXPECT_EQ(c.refine, p.iSubPelRefine);
    EXPECT_EQ(c.chroma, p.iChromaQpOffset);
    EXPECT_EQ(c.trellis, p.bTrellis);
    EXPECT_EQ(c.aq, p.bEnableAdaptiveQuant);
    EXPECT_EQ(c.beta, p.iLoopFilterBetaOffset);
    EXPECT_EQ(c.complexity, p.iComplexityMode);
    EXPECT_EQ(c.level, p.iToolLevel);
    std::string switches;
    // The first character stands for bToolSwitch[0], so the string reads in array order.
    for (bool on : p.bToolSwitch) switches += on ? '1' : '0';
    EXPECT_EQ(c.switches, switches);
    EXPECT_EQ(c.count, p.iToolCount);
    // The same preset again leaves every field as it is.
    p.iSubPelRefine = 3;
    WelsApplyToolPreset(&p, c.preset);
    // Presets write 1 or 4 here, never 3, so a 3 that survives proves the second call returned
    // early.
    EXPECT_EQ(3, p.iSubPelRefine);
  }
}

// The long-term count and the reference count the switch asks for, by
// content, lossless link and temporal layers; the encoder is re-initialised.
TEST(OptionSettersTest, LongTermSwitchReconfiguresTheEncoder) {
  // Three temporal layers make g = 4. Ordinary content then needs 4 / 2 + 2 = 4 references, a
  // lossless link 5 + 2 = 7, and screen content with the switch off 4 / 2 = 2. With one layer,
  // camera video needs 3 with the switch on and 3 - 2 = 1 with it off.
  struct {
    int usage;
    bool lossless;
    int temporal_layers;
    bool enable;
    int ltr, least_refs;
  } cases[] = {
      {0, false, 1, true, 2, 3},  {0, false, 3, true, 2, 4},  {0, false, 1, false, 0, 1},
      {1, false, 1, true, 2, 3},  {1, false, 3, true, 2, 4},  {1, true, 1, true, 4, 5},
      {1, true, 3, true, 4, 7},   {1, false, 3, false, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("usage " + std::to_string(c.usage) + (c.lossless ? " lossless" : "") + " layers " +
                 std::to_string(c.temporal_layers) + (c.enable ? " on" : " off"));
    wels_test::LogRecorder log;
    // Through the interface class's translation, which derives the
    // temporal settings.
    SWelsEncParamExt ext;
    FillDefaultParams(&ext);
    // Picture and first layer get the same size, and below the same bitrate and frame rate, so the
    // single-layer setup is consistent when the encoder validates it.
    ext.iPicWidth = ext.sSpatialLayers[0].iVideoWidth = 176;
    ext.iPicHeight = ext.sSpatialLayers[0].iVideoHeight = 144;
    ext.iTargetBitrate = ext.sSpatialLayers[0].iSpatialBitrate = 300000;
    ext.fMaxFrameRate = ext.sSpatialLayers[0].fFrameRate = 30;
    ext.iUsageType = static_cast<EUsageType>(c.usage);
    ext.bIsLosslessLink = c.lossless;
    ext.iTemporalLayerNum = c.temporal_layers;
    // The encoder starts in the opposite state, so each row is a real change and the adjustment's
    // message can show the old and new values.
    ext.bEnableLongTermReference = !c.enable;
    SWelsSvcCodingParam p;
    memset(&p, 0, sizeof p);
    TranslateParamExt(ext, &p);
    sWelsEncCtx* context = nullptr;
    ASSERT_EQ(0, WelsInitEncoderExt(&context, &p, log.context(), nullptr)) << log.Dump();
    // Drops the messages of initialisation, so the searches below can match only what the switch
    // itself logged.
    log.Clear();
    // Read before the call, which may change this count. It decides whether a message about
    // raising it is due.
    const int before = context->pSvcParam->iNumRefFrame;
    EXPECT_EQ(0, WelsEncoderApplyLtrOption(&context, c.enable)) << log.Dump();
    // The context is passed by address and could come back null, so the test stops here before
    // reading through it.
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(c.enable, context->pSvcParam->bEnableLongTermReference);
    EXPECT_EQ(c.ltr, context->pSvcParam->iLTRRefNum);
    // The setter only raises the count, so it reports an increase just when the encoder started
    // with fewer references than the row needs.
    if (before < c.least_refs) {
      EXPECT_TRUE(log.AnyContains("from Old = " + std::to_string(before) + " to New = " + std::to_string(c.least_refs)))
          << log.Dump();
    }
    // Validation has the last word on the count; camera content keeps it.
    if (c.usage == CAMERA_VIDEO_REAL_TIME) EXPECT_GE(context->pSvcParam->iNumRefFrame, c.least_refs);
    // std::to_string turns a bool into 0 or 1, so enabling has to log (0,1) and disabling (1,0).
    EXPECT_TRUE(log.AnyContains("WelsEncoderParamAdjust(),bEnableLongTermReference(" + std::to_string(!c.enable) +
                                "," + std::to_string(c.enable) + ")"))
        << log.Dump();
    EXPECT_TRUE(log.AnyContains("SetOption enable LTR = " + std::to_string(c.enable)));
    WelsUninitEncoderExt(&context);
  }
}

// The options reach the setters through the public encoder.
TEST(OptionSettersTest, PublicEncoderOptions) {
  ISVCEncoder* encoder = nullptr;
  ASSERT_EQ(0, WelsCreateEncoder(&encoder));
  SWelsEncParamExt p;
  encoder->GetDefaultParams(&p);
  p.iPicWidth = p.sSpatialLayers[0].iVideoWidth = 176;
  p.iPicHeight = p.sSpatialLayers[0].iVideoHeight = 144;
  p.fMaxFrameRate = p.sSpatialLayers[0].fFrameRate = 30;
  p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 300000;
  ASSERT_EQ(0, encoder->InitializeExt(&p));
  SLTRConfig ltr = {true, 2};
  EXPECT_EQ(0, encoder->SetOption(ENCODER_OPTION_LTR, &ltr));
  SWelsEncParamExt now;
  ASSERT_EQ(0, encoder->GetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &now));
  EXPECT_TRUE(now.bEnableLongTermReference);
  EXPECT_EQ(2, now.iLTRRefNum);
  // With the switch on, 3 is the smallest requirement for any number of temporal layers, so the
  // check does not depend on the default layer count.
  EXPECT_GE(now.iNumRefFrame, 3);
  // Seven is one above the camera limit, so SetOption still answers 0 but the stored count turns
  // into -1.
  int refs = 7;
  EXPECT_EQ(0, encoder->SetOption(ENCODER_OPTION_NUMBER_REF, &refs));
  ASSERT_EQ(0, encoder->GetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &now));
  EXPECT_EQ(-1, now.iNumRefFrame);
  // Feedback for a picture never marked changes nothing and is answered 0.
  SWelsLtrMarkingFeedback feedback = {LTR_MARKING_SUCCESS, 0, 5, 0};
  EXPECT_EQ(0, encoder->SetOption(ENCODER_LTR_MARKING_FEEDBACK, &feedback));
  SWelsLtrRecoverRequest request = {1, 0, 0, 1, 0, 0, true};
  // A recovery request is likewise accepted with 0 on an encoder that has not coded a picture yet.
  EXPECT_EQ(0, encoder->SetOption(ENCODER_LTR_RECOVERY_REQUEST, &request));
  // The encoder is shut down before the object itself is destroyed.
  encoder->Uninitialize();
  WelsDestroyEncoder(encoder);
}

}  // namespace
}  // namespace wels
