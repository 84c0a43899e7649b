#include "codec/encoder/rc_state.h"

#include <math.h>

#include "codec/common/memory_align.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_svc.h"

namespace wels {

namespace {

// round(100 * 2^((QP - 4) / 6)) for QP 0..51.
constexpr int32_t kQStep[52] = {
    63,   71,   79,   89,   100,  112,  126,  141,  159,  178,  200,   224,   252,   283,   317,   356,   400,   449,
    504,  566,  635,  713,  800,  898,  1008, 1131, 1270, 1425, 1600,  1796,  2016,  2263,  2540,  2851,  3200,  3592,
    4032, 4525, 5080, 5702, 6400, 7184, 8063, 9051, 10159, 11404, 12800, 14368, 16127, 18102, 20319, 22807};

// Weight units per temporal layer, by weight table, decomposition stages and
// temporal id; each GOP sums to 2000.
constexpr int32_t kTlWeight[2][4][4] = {
    {{2000, 0, 0, 0}, {1200, 800, 0, 0}, {800, 600, 300, 0}, {500, 300, 250, 175}},
    {{2000, 0, 0, 0}, {1600, 400, 0, 0}, {1200, 400, 200, 0}, {500, 300, 250, 175}},
};
constexpr int32_t kTlWeightAlt[2][4][4] = {
    {{2000, 0, 0, 0}, {1600, 400, 0, 0}, {1120, 400, 240, 0}, {550, 300, 245, 165}},
    {{2000, 0, 0, 0}, {1200, 800, 0, 0}, {1200, 400, 200, 0}, {500, 300, 250, 175}},
};

constexpr int32_t kMaxRcTemporalLayers = 4;

int32_t Clip3(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Bits per frame at rate bits/s; a frame rate of 0 divides by 1.
int32_t BitsPerFrame(int32_t rate, float fps) {
  if (fps == 0.0f) return static_cast<int32_t>(rate / (fps + 1.0));
  return static_cast<int32_t>((static_cast<float>(rate) + 0.5f * fps) / fps);
}

int32_t HighestTemporalId(const SSpatialLayerInternal& internal) {
  return internal.iHighestTemporalId >= kMaxRcTemporalLayers ? kMaxRcTemporalLayers - 1
                                                              : internal.iHighestTemporalId;
}

int32_t DecompositionStages(const SSpatialLayerInternal& internal) {
  return Clip3(internal.iDecompositionStages, 0, 3);
}

// Rows of macroblocks per group and the skip QP threshold of a layer.
void GroupRule(const SWelsSvcCodingParam& param, int32_t layer, int32_t mb_width, int32_t* rows, int32_t* threshold) {
  const int32_t v = param.iBitsVaryPercentage;
  *threshold = mb_width <= 30 ? 24 : 31;
  if (param.bSingleSliceGomRule && param.sSpatialLayers[layer].sSliceArgument.uiSliceNum == 1) {
    *rows = mb_width <= 30 ? 3 - v / 100 : mb_width <= 60 ? 4 : 2 * v / 100 + 2;
  } else {
    *rows = mb_width <= 30 ? v / 100 + 1 : 2 * v / 100 + 2;
  }
}

}  // namespace

int32_t RcQpToQStep(int32_t qp) { return kQStep[Clip3(qp, 0, 51)]; }

int32_t RcConvertQStep2Qp(int32_t qstep) {
  if (qstep <= kQStep[0]) return 0;
  return static_cast<int32_t>(6 * log(qstep / 100.0) / log(2.0) + 4 + 0.5);
}

int32_t WelsRcInitLayers(sWelsEncCtx* context) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const int32_t v = param.iBitsVaryPercentage;
  for (int32_t d = 0; d < param.iSpatialLayerNum; ++d) {
    SWelsSvcRc& rc = context->pWelsSvcRc[d];
    const SSpatialLayerConfig& layer = param.sSpatialLayers[d];
    const int32_t mb_width = layer.iVideoWidth >> 4;
    const int32_t mb_height = layer.iVideoHeight >> 4;
    rc.iNumberMbFrame = mb_width * mb_height;
    rc.iBufferFullnessSkip = 0;
    rc.uiLastTimeStamp = 0;
    rc.iSkipBufferRatio = 50;
    rc.iRcVaryPercentage = v;
    rc.iRcVaryRatio = v;
    rc.iContinualSkipFrames = 0;
    int32_t rows = 1;
    GroupRule(param, d, mb_width, &rows, &rc.iSkipQpThreshold);
    rc.iNumMbInEachGom = mb_width * rows;
    rc.iMinQp = param.iMinQp;
    rc.iMaxQp = param.iMaxQp;
    rc.iSkipFrameNum = 0;
    rc.bMbLevelRc = 1;
    rc.iFrameDeltaQpLower = 3 - v / 100;
    rc.iFrameDeltaQpUpper = 5 - v / 50;
    rc.iGomCount = rc.iNumMbInEachGom <= 0 ? 0 : (rc.iNumberMbFrame + rc.iNumMbInEachGom - 1) / rc.iNumMbInEachGom;

    // Zeroed: with the analysis skipped nothing else fills the group arrays
    // that the group targets read.
    const int32_t temporal = HighestTemporalId(param.sLayerInternals[d]) + 1;
    const uint32_t bytes = static_cast<uint32_t>(temporal * sizeof(SRcTemporal) + 2 * rc.iGomCount * sizeof(int32_t));
    uint8_t* block = static_cast<uint8_t*>(context->pMemAlign->AllocAlignedZeroed(bytes, "pWelsSvcRc->pTemporalOverRc"));
    if (block == nullptr) return ENC_RETURN_MEMALLOCERR;
    rc.pTemporalOverRc = reinterpret_cast<SRcTemporal*>(block);
    rc.pGomAnalysisCount = reinterpret_cast<int32_t*>(block + temporal * sizeof(SRcTemporal));
    rc.pGomAnalysisCmplx = rc.pGomAnalysisCount + rc.iGomCount;

    const int32_t mode = layer.sSliceArgument.uiSliceMode;
    if (mode == SM_RASTER_SLICE || mode == SM_SIZELIMITED_SLICE) rc.iNumMbInEachGom = rc.iNumberMbFrame;
  }
  return ENC_RETURN_SUCCESS;
}

void WelsRcFreeModule(sWelsEncCtx* context) {
  if (context->pWelsSvcRc == nullptr) return;
  for (int32_t d = 0; d < context->pSvcParam->iSpatialLayerNum; ++d) {
    SWelsSvcRc& rc = context->pWelsSvcRc[d];
    if (rc.pTemporalOverRc != nullptr) context->pMemAlign->FreeAligned(rc.pTemporalOverRc, "pWelsSvcRc->pTemporalOverRc");
    rc.pTemporalOverRc = nullptr;
    rc.pGomAnalysisCount = nullptr;
    rc.pGomAnalysisCmplx = nullptr;
  }
}

void WelsRcInitTemporalLayerWeights(sWelsEncCtx* context) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  const int32_t stages = DecompositionStages(param.sLayerInternals[d]);
  const int32_t highest = HighestTemporalId(param.sLayerInternals[d]);
  const int32_t w = param.iTLWIdx == 1 ? 1 : 0;
  for (int32_t t = 0; t <= highest; ++t) {
    SRcTemporal& tl = rc.pTemporalOverRc[t];
    tl.iTlWeight = kTlWeight[w][stages][t];
    tl.iTlWeightAlt = kTlWeightAlt[w][stages][t];
    tl.iMinQpTl = Clip3(rc.iMinQp + 2 * t, 0, 51);
    const int32_t max = rc.iMaxQp + 2 * t;
    tl.iMaxQpTl = max < tl.iMinQpTl ? tl.iMinQpTl : (max > 51 ? 51 : max);
  }
  // Each GOP of the window: temporal id 0 first, then id i every G / 2^(i-1)
  // frames from offset 2^(s-i).
  const int32_t gop = 1 << stages;
  for (int32_t p = 0; p < kRcWindowFrames; p += gop) {
    rc.uiTemporalIdOfFrame[p] = 0;
    for (int32_t i = 1; i <= stages; ++i) {
      for (int32_t k = p + (1 << (stages - i)); k < p + gop; k += gop >> (i - 1)) {
        rc.uiTemporalIdOfFrame[k] = static_cast<uint8_t>(i);
      }
    }
  }
  rc.iTlGopSize = gop;
  rc.iGopNumInWindow = kRcWindowFrames / gop;
}

void WelsRcUpdateBitrateFps(sWelsEncCtx* context) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  const SSpatialLayerConfig& layer = param.sSpatialLayers[d];
  const float fps = param.sLayerInternals[d].fOutputFrameRate;
  const int32_t gop = 1 << DecompositionStages(param.sLayerInternals[d]);
  const int32_t bits = BitsPerFrame(layer.iSpatialBitrate, fps);
  rc.iBitRate = layer.iSpatialBitrate;
  const int64_t x = 100 - ((100 - rc.iRcVaryRatio) >> 1);
  // The GOP's bits wrap in 32 bits as the budget has always computed them.
  const int64_t gop_bits = static_cast<int32_t>(static_cast<uint32_t>(gop) * static_cast<uint32_t>(bits));
  for (int32_t t = 0; t <= HighestTemporalId(param.sLayerInternals[d]); ++t) {
    SRcTemporal& tl = rc.pTemporalOverRc[t];
    const int64_t p = tl.iTlWeight * gop_bits;
    tl.iMinBitsTl = static_cast<int32_t>((p * x + 100000) / 200000);
    tl.iMaxBitsTl = static_cast<int32_t>((p * 150 + 100000) / 200000);
  }
  rc.iBufferSizeSkip = (rc.iBitRate * rc.iSkipBufferRatio + 50) / 100;
  rc.iBufferSizePadding = (rc.iBitRate + 1) / 2;
  const int64_t old = rc.iBitsPerFrame;
  if (old > 1) rc.iRemainingBits = static_cast<int32_t>((rc.iRemainingBits * static_cast<int64_t>(bits) + old / 2) / old);
  rc.iBitsPerFrame = bits;
  rc.iMaxBitsPerFrame = BitsPerFrame(layer.iMaxSpatialBitrate, fps);
}

bool WelsRcCheckRateChange(sWelsEncCtx* context) {
  const int32_t d = context->uiDependencyId;
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  const int32_t bitrate = context->pSvcParam->sSpatialLayers[d].iSpatialBitrate;
  const double fps = context->pSvcParam->sLayerInternals[d].fOutputFrameRate;
  if (bitrate == rc.iPreviousBitrate && fabs(rc.dPreviousFps - fps) <= 1e-6) return false;
  rc.iPreviousBitrate = bitrate;
  rc.dPreviousFps = fps;
  return true;
}

void WelsRcInitSequence(sWelsEncCtx* context) {
  const int32_t d = context->uiDependencyId;
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  rc.iIntraCmplx = 0;
  rc.iIntraMbNum = 0;
  rc.iIntraCmplxMean = 0;
  for (int32_t t = 0; t <= HighestTemporalId(context->pSvcParam->sLayerInternals[d]); ++t) {
    rc.pTemporalOverRc[t].iPFrameNum = 0;
    rc.pTemporalOverRc[t].iLinearCmplx = 0;
    rc.pTemporalOverRc[t].iFrameCmplxMean = 0;
  }
  rc.iBufferFullnessSkip = 0;
  rc.iMaxBrFullness[0] = rc.iMaxBrFullness[1] = 0;
  rc.iPredFrameBits = 0;
  rc.iBufferFullnessPadding = 0;
  rc.iGopIndexInWindow = 0;
  rc.iRemainingBits = 0;
  rc.iBitsPerFrame = 0;
  rc.iPreviousBitrate = context->pSvcParam->sSpatialLayers[d].iSpatialBitrate;
  rc.dPreviousFps = context->pSvcParam->sLayerInternals[d].fOutputFrameRate;
  for (int32_t g = 0; g < rc.iGomCount; ++g) rc.pGomAnalysisCmplx[g] = 0;
  WelsRcInitTemporalLayerWeights(context);
  WelsRcUpdateBitrateFps(context);
  WelsRcInitWindow(context);
}

void WelsRcInitWindow(sWelsEncCtx* context) {
  SWelsSvcRc& rc = context->pWelsSvcRc[context->uiDependencyId];
  rc.iFrameIndexInWindow = 0;
  rc.iGopIndexInWindow = 0;
  rc.iRemainingBits = kRcWindowFrames * rc.iBitsPerFrame;
  rc.iRemainingWeights = kRcWeightsPerGop * rc.iGopNumInWindow;
}

void WelsRcCheckWindow(sWelsEncCtx* context, bool intra) {
  SWelsSvcRc& rc = context->pWelsSvcRc[context->uiDependencyId];
  const int32_t gop = 1 << DecompositionStages(context->pSvcParam->sLayerInternals[context->uiDependencyId]);
  if (gop != rc.iTlGopSize) {
    WelsRcInitTemporalLayerWeights(context);
    WelsRcUpdateBitrateFps(context);
    WelsRcInitWindow(context);
  } else if (rc.iGopIndexInWindow == rc.iGopNumInWindow || (intra && !context->pSvcParam->bRCFastConverge)) {
    WelsRcInitWindow(context);
  }
  ++rc.iGopIndexInWindow;
}

}  // namespace wels
