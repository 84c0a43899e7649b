#include <string.h>

#include "codec/encoder/svc_encoder.h"

namespace wels {
namespace {

template <typename T>
T Clamp(T value, T low, T high) {
  return value < low ? low : value > high ? high : value;
}

bool KnownStrategy(int32_t strategy) {
  return strategy == CONSTANT_ID || strategy == INCREASING_ID || strategy == SPS_LISTING ||
         strategy == SPS_LISTING_AND_PPS_INCREASING || strategy == SPS_PPS_LISTING;
}

void StartFromDefaults(SWelsSvcCodingParam* out) {
  memset(out, 0, sizeof(*out));
  FillDefaultParams(out);
  out->uiGopSize = 1;
  out->iBitsVaryPercentage = 10;
}

// Each layer keeps its size as its actual size; the coded size is rounded up
// to whole macroblocks.
void SetLayerSizes(SWelsSvcCodingParam* out) {
  for (int32_t i = 0; i < out->iSpatialLayerNum; ++i) {
    SSpatialLayerConfig& layer = out->sSpatialLayers[i];
    out->sLayerInternals[i].iActualWidth = layer.iVideoWidth;
    out->sLayerInternals[i].iActualHeight = layer.iVideoHeight;
    layer.iVideoWidth = (layer.iVideoWidth + 15) & ~15;
    layer.iVideoHeight = (layer.iVideoHeight + 15) & ~15;
  }
}

}  // namespace

void FillDefaultParams(SWelsEncParamExt* param) {
  memset(param, 0, sizeof(*param));
  param->fMaxFrameRate = 60.0f;
  param->iTemporalLayerNum = 1;
  param->iSpatialLayerNum = 1;
  param->iComplexityMode = LOW_COMPLEXITY;
  param->iNumRefFrame = -1;
  param->eSpsPpsIdStrategy = INCREASING_ID;
  param->bEnableFrameSkip = true;
  param->iMaxQp = 51;
  param->bSkipVaaCalculation = true;
  param->iLtrMarkPeriod = 30;
  param->iMultipleThreadIdc = 1;
  param->bSliceLoadBalance = true;
  param->iBidePlanes = 1;
  param->fNrSharpSharpStrength = 0.8f;
  param->fNrSharpNrStrength = 1.0f;
  param->fAnsSharpStrength = 0.8f;
  param->iAnsNrStrength = 2;
  param->iAnsBox = 3;
  param->fCasStrength = 0.85f;
  param->fEqGain = 1.05f;
  param->bEnableBackgroundDetection = true;
  param->bEnableAdaptiveQuant = true;
  param->bEnableFrameCroppingFlag = true;
  param->bEnableSceneChangeDetect = true;
  param->iToolPreset = -1;
  param->iMeMethod = 1;
  param->iSubPelRefine = 1;
  param->fVaaIntraSadFactor = 2.3f;
  param->iVaaIntraSadBlockSize = 16;
  for (SSpatialLayerConfig& layer : param->sSpatialLayers) {
    layer.fFrameRate = 60.0f;
    layer.iDLayerQp = 26;
    layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
    layer.sSliceArgument.uiSliceSizeConstraint = 1500;
    layer.uiVideoFormat = 5;
    layer.uiColorPrimaries = 2;
    layer.uiTransferCharacteristics = 2;
    layer.uiColorMatrix = 2;
  }
}

void TranslateParamExt(const SWelsEncParamExt& in, SWelsSvcCodingParam* out) {
  StartFromDefaults(out);
  SWelsEncParamExt& p = *out;
  p = in;
  p.bInsertParaSet = false;  // only its option sets it
  p.eSpsPpsIdStrategy = KnownStrategy(in.eSpsPpsIdStrategy) ? in.eSpsPpsIdStrategy : INCREASING_ID;
  p.fMaxFrameRate = Clamp(in.fMaxFrameRate, 1.0f, 60.0f);
  p.iSpatialLayerNum = Clamp<int32_t>(in.iSpatialLayerNum, 1, MAX_SPATIAL_LAYER_NUM);
  p.iTemporalLayerNum = Clamp<int32_t>(in.iTemporalLayerNum, 1, MAX_TEMPORAL_LAYER_NUM);
  out->uiGopSize = 1u << (p.iTemporalLayerNum - 1);
  if (in.uiIntraPeriod == static_cast<unsigned int>(-1)) {
    p.uiIntraPeriod = 0;
  } else if (in.uiIntraPeriod % out->uiGopSize != 0) {
    p.uiIntraPeriod = (in.uiIntraPeriod / out->uiGopSize + 1) * out->uiGopSize;
  }
  p.iLTRRefNum = in.bEnableLongTermReference ? in.iLTRRefNum : 0;
  if (in.iMaxBitrate != 0 && in.iMaxBitrate < in.iTargetBitrate) p.iMaxBitrate = in.iTargetBitrate;
  p.iPicWidth = in.iPicWidth & ~1;
  p.iPicHeight = in.iPicHeight & ~1;
  for (int32_t i = 0; i < p.iSpatialLayerNum; ++i) {
    SSpatialLayerConfig& layer = p.sSpatialLayers[i];
    if (layer.uiProfileIdc == 0) {
      if (i == 0 || p.bSimulcastAVC) {
        layer.uiProfileIdc = p.iEntropyCodingModeFlag ? 100 : 66;
      } else {
        layer.uiProfileIdc = 83;
      }
    }
    layer.fFrameRate = Clamp(layer.fFrameRate, 1.0f, p.fMaxFrameRate);
    out->sLayerInternals[i].fInputFrameRate = p.fMaxFrameRate;
    out->sLayerInternals[i].fOutputFrameRate = layer.fFrameRate;
    layer.iVideoWidth = Clamp(layer.iVideoWidth, 0, p.iPicWidth);
    layer.iVideoHeight = Clamp(layer.iVideoHeight, 0, p.iPicHeight);
  }
  if (p.iSpatialLayerNum == 1) {
    SSpatialLayerConfig& layer = p.sSpatialLayers[0];
    if (layer.iVideoWidth == 0) layer.iVideoWidth = p.iPicWidth;
    if (layer.iVideoHeight == 0) layer.iVideoHeight = p.iPicHeight;
    if (layer.iSpatialBitrate == 0) layer.iSpatialBitrate = p.iTargetBitrate;
    if (layer.iMaxSpatialBitrate == 0) layer.iMaxSpatialBitrate = p.iMaxBitrate;
  }
  SetLayerSizes(out);
}

void TranslateParamBase(const SWelsEncParamBase& in, SWelsSvcCodingParam* out) {
  StartFromDefaults(out);
  SWelsEncParamExt& p = *out;
  p.iUsageType = in.iUsageType;
  p.iPicWidth = in.iPicWidth & ~1;
  p.iPicHeight = in.iPicHeight & ~1;
  p.iTargetBitrate = in.iTargetBitrate;
  p.iRCMode = in.iRCMode;
  p.fMaxFrameRate = Clamp(in.fMaxFrameRate, 1.0f, 60.0f);
  SSpatialLayerConfig& layer = p.sSpatialLayers[0];
  layer.iVideoWidth = p.iPicWidth;
  layer.iVideoHeight = p.iPicHeight;
  layer.fFrameRate = p.fMaxFrameRate;
  out->sLayerInternals[0].fInputFrameRate = out->sLayerInternals[0].fOutputFrameRate = p.fMaxFrameRate;
  layer.iSpatialBitrate = p.iTargetBitrate;
  layer.uiProfileIdc = 0;
  layer.uiLevelIdc = 0;
  layer.iDLayerQp = 26;
  SetLayerSizes(out);
}

}  // namespace wels
