#ifndef CODEC_ENCODER_RC_STATE_H_
#define CODEC_ENCODER_RC_STATE_H_

// The rate control's state: one record per spatial layer, with one record
// per temporal layer and the per-group analysis arrays in one block, and the
// set-up that fills it: layer initialisation, temporal-layer weights, the
// bitrate and frame-rate update and the 8-frame budget window.

#include <stdint.h>

namespace wels {

struct sWelsEncCtx;

constexpr int32_t kRcWindowFrames = 8;
constexpr int32_t kRcWeightsPerGop = 2000;

struct SRcTemporal {
  int32_t iMinBitsTl;  // bounds of one picture's target bits
  int32_t iMaxBitsTl;
  int32_t iTlWeight;  // weight units out of 2000 per GOP
  int32_t iTlWeightAlt;
  int64_t iLinearCmplx;
  int32_t iPFrameNum;  // saturating at 255
  int64_t iFrameCmplxMean;
  int32_t iMaxQpTl;
  int32_t iMinQpTl;
};

struct SWelsSvcRc {
  int32_t iRcVaryPercentage;
  int32_t iRcVaryRatio;
  int32_t iInitialQp;
  int64_t iBitRate;
  int32_t iPreviousBitrate;
  int32_t iTlGopSize;
  int32_t iBitsPerFrame;
  int32_t iMaxBitsPerFrame;
  double dPreviousFps;
  int32_t iRemainingBits;  // in the current window
  int32_t iBitsPerMbX100;
  int32_t iTargetBits;
  int32_t iBudgetState;
  int32_t iIntraFrameCount;  // saturating at 255; 0 before the first intra picture
  int64_t iIntraCmplx;
  int32_t iIntraMbNum;
  int64_t iIntraCmplxMean;
  uint8_t uiTemporalIdOfFrame[kRcWindowFrames];
  int32_t iRemainingWeights;
  int32_t iFrameDqBits;
  bool bEnableGomQp;
  int32_t* pGomAnalysisCount;  // per group, filled by the complexity analysis
  int32_t* pGomAnalysisCmplx;
  int32_t bMbLevelRc;
  int32_t iAverageFrameQp;
  int32_t iZeroMvPercent;
  int32_t iAxialMvPercent;
  int32_t iDiagonalMvPercent;
  int32_t iNonInterPercent;
  int32_t iMinFrameQp;
  int32_t iMaxFrameQp;
  int32_t iNumberMbFrame;
  int32_t iNumMbInEachGom;
  int32_t iGomCount;
  int32_t iSkipFrameNum;
  int32_t iFrameIndexInWindow;
  int32_t iGopNumInWindow;
  int32_t iGopIndexInWindow;
  int32_t iSkipQpThreshold;
  int32_t iMinQp;
  int32_t iMaxQp;
  int32_t iSkipBufferRatio;  // percent of one second of bitrate
  int32_t iQStep;
  int32_t iFrameDeltaQpUpper;
  int32_t iFrameDeltaQpLower;
  int32_t iLastLumaQp;
  int64_t iBufferSizeSkip;
  int64_t iBufferFullnessSkip;
  int64_t iMaxBrFullness[2];
  int32_t iPredFrameBits;
  bool bMaxBrCarry[2];
  int64_t iBufferSizePadding;
  int64_t iBufferFullnessPadding;
  int32_t iPaddingSize;
  bool bSkipFlag;
  int32_t iContinualSkipFrames;
  SRcTemporal* pTemporalOverRc;  // highest temporal id + 1 records
  int64_t uiLastTimeStamp;       // ms
};

// The quantiser step of a QP 0..51, and the QP of a step.
int32_t RcQpToQStep(int32_t qp);
int32_t RcConvertQStep2Qp(int32_t qstep);

// Sets up every spatial layer's record: 0, or 1 when a block cannot be had
// (the layers set up before keep theirs until WelsRcFreeModule).
int32_t WelsRcInitLayers(sWelsEncCtx* context);
void WelsRcFreeModule(sWelsEncCtx* context);

// On the current layer (the context's uiDependencyId).
void WelsRcInitTemporalLayerWeights(sWelsEncCtx* context);
void WelsRcUpdateBitrateFps(sWelsEncCtx* context);
bool WelsRcCheckRateChange(sWelsEncCtx* context);
void WelsRcInitSequence(sWelsEncCtx* context);
void WelsRcInitWindow(sWelsEncCtx* context);
// At every temporal-layer-0 picture.
void WelsRcCheckWindow(sWelsEncCtx* context, bool intra);

}  // namespace wels

#endif  // CODEC_ENCODER_RC_STATE_H_
