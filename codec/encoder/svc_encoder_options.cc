#include <math.h>
#include <stddef.h>
#include <string.h>

#include "codec/common/utils.h"
#include "codec/encoder/svc_encoder.h"

namespace wels {
namespace {

constexpr int32_t kLayerAll = 4;  // the bitrate options' layer for the whole stream

bool IsListingStrategy(int32_t strategy) {
  return strategy == SPS_LISTING || strategy == SPS_LISTING_AND_PPS_INCREASING || strategy == SPS_PPS_LISTING;
}

}  // namespace

int CWelsH264SVCEncoder::SetParameterRecord(const SWelsSvcCodingParam& translated, const char* option_name) {
  // The temporal settings of every layer: both frame-rate ratios powers of
  // two whose exponents together stay within the GOP's decomposition.
  const int32_t gop_stages = static_cast<int32_t>(log2(static_cast<double>(translated.uiGopSize)) + 0.5);
  for (int32_t i = 0; i < translated.iSpatialLayerNum; ++i) {
    const auto& layer = translated.sLayerInternals[i];
    const double out_exp = log2(layer.fInputFrameRate / layer.fOutputFrameRate);
    const double in_exp = log2(translated.fMaxFrameRate / layer.fInputFrameRate);
    const bool whole = fabs(out_exp - round(out_exp)) < 0.0001 && fabs(in_exp - round(in_exp)) < 0.0001;
    if (!whole || round(out_exp) + round(in_exp) > gop_stages) {
      WelsLogPrint(log(), WELS_LOG_ERROR, "CWelsH264SVCEncoder::SetOption():%s, DetermineTemporalSettings failed!",
                   option_name);
      return cmInitParaError;
    }
  }
  max_picture_width_ = translated.iPicWidth;
  max_picture_height_ = translated.iPicHeight;
  if (core_->ParamAdjust(translated) != 0) return cmInitParaError;
  WelsLogPrint(log(), WELS_LOG_INFO, "CWelsH264SVCEncoder::SetOption():%s, LogStatisticsBeforeNewEncoding",
               option_name);
  // Read only now: a re-initialisation replaces the context and its state.
  LogEncoderStatistics(core_->State()->iLastStatisticsLogTs, param()->iSpatialLayerNum - 1);
  return cmResultSuccess;
}

int CWelsH264SVCEncoder::SetSpsPpsIdStrategy(int32_t strategy) {
  const int32_t current = param()->eSpsPpsIdStrategy;
  if (strategy == 4 || strategy == 5 || strategy > SPS_PPS_LISTING || strategy < 0) {
    WelsLogPrint(log(), WELS_LOG_ERROR,
                 " CWelsH264SVCEncoder::SetOption eSpsPpsIdStrategy(%d) not in valid range, unchanged! existing=%d",
                 strategy, current);
    return cmInitParaError;
  }
  const bool allowed = IsListingStrategy(strategy) ? strategy == current : current == CONSTANT_ID || current == INCREASING_ID;
  if (!allowed) {
    WelsLogPrint(log(), WELS_LOG_ERROR,
                 " CWelsH264SVCEncoder::SetOption eSpsPpsIdStrategy changing in the middle of call is NOT allowed for "
                 "eSpsPpsIdStrategy>INCREASING_ID: existing setting is %d and the new one is %d",
                 current, strategy);
    return cmInitParaError;
  }
  SWelsSvcCodingParam copy = *param();
  copy.eSpsPpsIdStrategy = strategy;
  WelsLogPrint(log(), WELS_LOG_INFO, " CWelsH264SVCEncoder::SetOption eSpsPpsIdStrategy = %d ", strategy);
  return core_->ParamAdjust(copy) != 0 ? cmInitParaError : cmResultSuccess;
}

int CWelsH264SVCEncoder::SetResolution(const SResolution& size) {
  SWelsSvcCodingParam* coding = param();
  if (size.iWidth == coding->sLayerInternals[0].iActualWidth && size.iHeight == coding->sLayerInternals[0].iActualHeight) {
    WelsLogPrint(log(), WELS_LOG_WARNING,
                 "CWelsH264SVCEncoder::SetOption():ENCODER_OPTION_RESOLUTION_CHANGE, resolution has no change, "
                 "invalid setting!");
    return cmResultSuccess;
  }
  if (!coding->bEnableRCC || !core_->HasPreprocessor() ||
      core_->PreprocessChangeResolution(size.iWidth, size.iHeight) != 0) {
    WelsLogPrint(log(), WELS_LOG_WARNING,
                 "CWelsH264SVCEncoder::SetOption():ENCODER_OPTION_RESOLUTION_CHANGE, encoder not initialized or "
                 "!bEnableRCC, need to use ENCODER_OPTION_SVC_ENCODE_PARAM_EXT setOption!");
    return cmInitParaError;
  }
  const int32_t strategy = coding->eSpsPpsIdStrategy;
  if (strategy == CONSTANT_ID || IsListingStrategy(strategy) || coding->bSimulcastAVC) {
    WelsLogPrint(log(), WELS_LOG_WARNING,
                 "CWelsH264SVCEncoder::SetOption():ENCODER_OPTION_RESOLUTION_CHANGE, eSpsPpsIdStrategy=SPS_LISTING or "
                 "CONSTANT_ID, or bSimulcastAVC, need to use ENCODER_OPTION_SVC_ENCODE_PARAM_EXT setOption!");
    return cmInitParaError;
  }
  SEncoderCoreState* state = core_->State();
  state->iResolutionChangeState = 1;
  for (int32_t& counter : state->iLayerFrameCounter) counter = 0;
  coding->bEnableBackgroundDetection = false;
  return cmResultSuccess;
}

// Every refusal leaves a line, also where the option's own check is silent.
int CWelsH264SVCEncoder::SetOption(EWelsEncoderOption id, void* value) {
  const int result = SetOptionValue(id, value);
  if (result != cmResultSuccess) {
    WelsLogPrint(log(), WELS_LOG_WARNING, "CWelsH264SVCEncoder::SetOption(), option %d refused (%d)",
                 static_cast<int>(id), result);
  }
  return result;
}

int CWelsH264SVCEncoder::SetOptionValue(EWelsEncoderOption id, void* value) {
  if (value == nullptr) return cmInitParaError;
  if (id == ENCODER_OPTION_TRACE_LEVEL) {
    trace_->SetTraceLevel(*static_cast<int*>(value));
    return cmResultSuccess;
  }
  if (id == ENCODER_OPTION_TRACE_CALLBACK) {
    WelsTraceCallback sink = *static_cast<WelsTraceCallback*>(value);
    trace_->SetTraceCallback(sink);
    WelsLogPrint(log(), WELS_LOG_INFO, "CWelsH264SVCEncoder::SetOption():ENCODER_OPTION_TRACE_CALLBACK callback = %p.",
                 reinterpret_cast<void*>(sink));
    return cmResultSuccess;
  }
  if (id == ENCODER_OPTION_TRACE_CALLBACK_CONTEXT) {
    trace_->SetTraceCallbackContext(*static_cast<void**>(value));
    return cmResultSuccess;
  }
  if (!initialized_ || !core_->HasContext()) return cmInitExpected;
  SWelsSvcCodingParam* coding = param();
  SWelsEncParamExt& p = *coding;
  SEncoderCoreState* state = core_->State();
  const char* prefix = "CWelsH264SVCEncoder::SetOption():";
  // The profile and level options name one of the four layers.
  auto LayerInRange = [&](int layer) {
    if (static_cast<unsigned int>(layer) <= 3) return true;
    WelsLogPrint(log(), WELS_LOG_ERROR, "%sENCODER_OPTION_PROFILE,iLayer = %d(rang0-3)", prefix, layer);
    return false;
  };
  switch (id) {
    case ENCODER_OPTION_DATAFORMAT: {
      const int format = *static_cast<int*>(value);
      if (format == 0) return cmInitParaError;
      csp_internal_ = format;
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_DATAFORMAT, m_iCspInternal = 0x%x", prefix, format);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_IDR_INTERVAL: {
      int period = *static_cast<int*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_IDR_INTERVAL iValue = %d", prefix, period);
      if (period < 0) period = 0;
      if (static_cast<unsigned int>(period) != p.uiIntraPeriod) {
        p.uiIntraPeriod = period;
        WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_IDR_INTERVAL uiIntraPeriod updated to %d", prefix,
                     period);
      }
      return cmResultSuccess;
    }
    case ENCODER_OPTION_SVC_ENCODE_PARAM_BASE: {
      const SWelsEncParamBase& base = *static_cast<SWelsEncParamBase*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO,
                   "%sENCODER_OPTION_SVC_ENCODE_PARAM_BASE iUsageType = %d,iPicWidth= %d;iPicHeight= "
                   "%d;iTargetBitrate= %d;fMaxFrameRate=  %.6ff;iRCMode= %d",
                   prefix, base.iUsageType, base.iPicWidth, base.iPicHeight, base.iTargetBitrate, base.fMaxFrameRate,
                   base.iRCMode);
      SWelsSvcCodingParam translated;
      TranslateParamBase(base, &translated);
      return SetParameterRecord(translated, "ENCODER_OPTION_SVC_ENCODE_PARAM_BASE");
    }
    case ENCODER_OPTION_SVC_ENCODE_PARAM_EXT: {
      const SWelsEncParamExt& ext = *static_cast<SWelsEncParamExt*>(value);
      DumpParameters(ext);
      if (ext.iSpatialLayerNum < 1 || ext.iSpatialLayerNum > MAX_SPATIAL_LAYER_NUM) {
        WelsLogPrint(log(), WELS_LOG_ERROR,
                     "%sENCODER_OPTION_SVC_ENCODE_PARAM_EXT, iSpatialLayerNum(%d) failed!", prefix,
                     ext.iSpatialLayerNum);
        return cmInitParaError;
      }
      SWelsSvcCodingParam translated;
      TranslateParamExt(ext, &translated);
      return SetParameterRecord(translated, "ENCODER_OPTION_SVC_ENCODE_PARAM_EXT");
    }
    case ENCODER_OPTION_FRAME_RATE: {
      float rate = *static_cast<float*>(value);
      if (!(rate > 0)) return cmInitParaError;  // NaN too
      p.fMaxFrameRate = rate < 1 ? 1 : rate > 60 ? 60 : rate;
      core_->UpdateLayerMaxFrameRate();
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_FRAME_RATE,m_pEncContext->pSvcParam->fMaxFrameRate= %f",
                   prefix, p.fMaxFrameRate);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_BITRATE:
    case ENCODER_OPTION_MAX_BITRATE: {
      const SBitrateInfo& info = *static_cast<SBitrateInfo*>(value);
      const bool max = id == ENCODER_OPTION_MAX_BITRATE;
      const char* name = max ? "ENCODER_OPTION_MAX_BITRATE" : "ENCODER_OPTION_BITRATE";
      if (info.iBitrate <= 0) {
        WelsLogPrint(log(), WELS_LOG_ERROR, "%s%s,iBitrate = %d", prefix, name, info.iBitrate);
        return cmInitParaError;
      }
      if (info.iLayer < 0 || info.iLayer > kLayerAll) {
        WelsLogPrint(log(), WELS_LOG_ERROR, "%s%s,iLayer = %d", prefix, name, info.iLayer);
        return cmInitParaError;
      }
      if (info.iLayer == kLayerAll) {
        (max ? p.iMaxBitrate : p.iTargetBitrate) = info.iBitrate;
      } else {
        SSpatialLayerConfig& layer = p.sSpatialLayers[info.iLayer];
        (max ? layer.iMaxSpatialBitrate : layer.iSpatialBitrate) = info.iBitrate;
      }
      const bool failed = core_->SetLayerBitrate(info.iLayer) != 0;
      WelsLogPrint(log(), failed ? WELS_LOG_ERROR : WELS_LOG_INFO,
                   max ? "%sENCODER_OPTION_BITRATE layerId= %d,iMaxSpatialBitrate = %d"
                       : "%sENCODER_OPTION_BITRATE layerId= %d,iSpatialBitrate = %d",
                   prefix, info.iLayer, info.iBitrate);
      return failed ? cmInitParaError : cmResultSuccess;
    }
    case ENCODER_OPTION_INTER_SPATIAL_PRED:
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_INTER_SPATIAL_PRED, this feature not supported at present.",
                   prefix);
      return cmResultSuccess;
    case ENCODER_OPTION_RC_MODE:
      p.iRCMode = *static_cast<int*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO,
                   "%sENCODER_OPTION_RC_MODE iRCMode= %d (Note: not suggest changing RC-mode in middle of encoding)",
                   prefix, p.iRCMode);
      core_->RcInitFuncPointers(p.iRCMode);
      return cmResultSuccess;
    case ENCODER_OPTION_RC_FRAME_SKIP: {
      const bool skip = *static_cast<bool*>(value);
      if (p.iRCMode == RC_OFF_MODE) {
        WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_RC_FRAME_SKIP, rc off, frame-skip setting(%d) un-useful",
                     prefix, skip);
      } else {
        p.bEnableFrameSkip = skip;
        WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_RC_FRAME_SKIP, frame-skip setting(%d)", prefix, skip);
      }
      return cmResultSuccess;
    }
    case ENCODER_PADDING_PADDING:
      p.iPaddingFlag = *static_cast<int*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_PADDING_PADDING iPaddingFlag= %d ", prefix, p.iPaddingFlag);
      return cmResultSuccess;
    case ENCODER_OPTION_TL_WEIGHTS: {
      const unsigned int index = *static_cast<unsigned int*>(value);
      if (index > 1) {
        WelsLogPrint(log(), WELS_LOG_ERROR, "%sENCODER_OPTION_TL_WEIGHTS, weights index = %d", prefix, index);
        return cmInitParaError;
      }
      p.iTLWIdx = index;
      core_->RcInitTemporalLayerWeights();
      return cmResultSuccess;
    }
    case ENCODER_OPTION_MINMAX_QP: {
      const SQpRange& range = *static_cast<SQpRange*>(value);
      if (range.iMinQp < 0 || range.iMaxQp > 51 || range.iMinQp > range.iMaxQp) {
        WelsLogPrint(log(), WELS_LOG_ERROR, "%sENCODER_OPTION_MINMAX_QP, error!", prefix);
        return cmInitParaError;
      }
      p.iMinQp = range.iMinQp;
      p.iMaxQp = range.iMaxQp;
      core_->SetRcQpRange(range.iMinQp, range.iMaxQp);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_SPEEDUP:
      p.iEncSpeedupIdx = *static_cast<int*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_SPEEDUP,m_pEncContext->pSvcParam->iEncSpeedupIdx= %d",
                   prefix, p.iEncSpeedupIdx);
      return cmResultSuccess;
    case ENCODER_OPTION_PROFILE: {
      const SProfileInfo& info = *static_cast<SProfileInfo*>(value);
      if (!LayerInRange(info.iLayer)) return cmInitParaError;
      core_->SetProfile(info.iLayer, info.uiProfileIdc);
      WelsLogPrint(log(), WELS_LOG_INFO,
                   "%sENCODER_OPTION_PROFILE,layerId = %d,expected profile = %d,actual profile = %d", prefix,
                   info.iLayer, info.uiProfileIdc, p.sSpatialLayers[info.iLayer].uiProfileIdc);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_LEVEL: {
      const SLevelInfo& info = *static_cast<SLevelInfo*>(value);
      if (!LayerInRange(info.iLayer)) return cmInitParaError;
      core_->SetLevel(info.iLayer, info.uiLevelIdc);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_LEVEL,layerId = %d,expected level = %d,actual level = %d",
                   prefix, info.iLayer, info.uiLevelIdc, p.sSpatialLayers[info.iLayer].uiLevelIdc);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_NUMBER_REF: {
      const int count = *static_cast<int*>(value);
      core_->SetNumRef(count);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_NUMBER_REF,expected refNum = %d,actual refnum = %d",
                   prefix, count, p.iNumRefFrame);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_DELIVERY_STATUS:
      state->bDeliveryFlag = *static_cast<bool*>(value);
      WelsLogPrint(log(), WELS_LOG_DEBUG, "%sENCODER_OPTION_DELIVERY_STATUS,bDeliveryFlag = %d", prefix,
                   state->bDeliveryFlag);
      return cmResultSuccess;
    case ENCODER_LTR_RECOVERY_REQUEST:
      core_->FilterLtrRecoveryRequest(static_cast<SWelsLtrRecoverRequest*>(value));
      return cmResultSuccess;
    case ENCODER_LTR_MARKING_FEEDBACK:
      core_->FilterLtrMarkingFeedback(static_cast<SWelsLtrMarkingFeedback*>(value));
      return cmResultSuccess;
    case ENCODER_LTR_MARKING_PERIOD:
      p.iLtrMarkPeriod = *static_cast<unsigned int*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_LTR_MARKING_PERIOD iLtrMarkPeriod= %d ", prefix, p.iLtrMarkPeriod);
      return cmResultSuccess;
    case ENCODER_OPTION_LTR: {
      const SLTRConfig& config = *static_cast<SLTRConfig*>(value);
      if (core_->ApplyLtrOption(config.bEnableLongTermReference, config.iLTRRefNum) != 0) return cmInitParaError;
      WelsLogPrint(log(), WELS_LOG_INFO,
                   "%sENCODER_OPTION_LTR,expected bEnableLongTermReference = %d,expeced iLTRRefNum = %d,actual "
                   "bEnableLongTermReference = %d,actual iLTRRefNum = %d",
                   prefix, config.bEnableLongTermReference, config.iLTRRefNum, param()->bEnableLongTermReference,
                   param()->iLTRRefNum);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_COMPLEXITY: {
      int mode = *static_cast<int*>(value);
      if (p.bEnableIBC && mode != LOW_COMPLEXITY) {
        WelsLogPrint(log(), WELS_LOG_WARNING,
                     "%sENCODER_OPTION_COMPLEXITY,iComplexityMode = %d is changed to LOW_COMPLEXITY automatically for "
                     "SCC nonNorm change",
                     prefix, mode);
        mode = LOW_COMPLEXITY;
      }
      p.iComplexityMode = mode;
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_COMPLEXITY,iComplexityMode = %d", prefix, mode);
      return cmResultSuccess;
    }
    case ENCODER_INITIATIVE_LTR:
      p.bEncInitiativeLTR = *static_cast<bool*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_INITIATIVE_LTR bEncInitiativeLTR= %d ", prefix,
                   p.bEncInitiativeLTR);
      return cmResultSuccess;
    case ENCODER_OPTION_RC_FAST_CONVERGE: {
      const SRcFastConverge& converge = *static_cast<SRcFastConverge*>(value);
      if (converge.iQpFrameDiff < 0) {
        WelsLogPrint(log(), WELS_LOG_ERROR, "%sENCODER_OPTION_RC_FAST_CONVERGE pRcFastConverge->iQpFrameDiff < 0 !",
                     prefix);
        return cmInitParaError;
      }
      p.bRCFastConverge = converge.bRCFastConverge;
      p.iQpFrameDiff = converge.iQpFrameDiff;
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_RC_FAST_CONVERGE bRCFastConverge= %d, max qp diff=%d ",
                   prefix, p.bRCFastConverge, p.iQpFrameDiff);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_SCENE_CHANGE_T0:
      p.bSceneChangeT0 = *static_cast<bool*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_SCENE_CHANGE_T0, bSceneChangeT0=%d", prefix,
                   p.bSceneChangeT0);
      return cmResultSuccess;
    case ENCODER_OPTION_SSEI:
      p.bEnableSSEI = *static_cast<bool*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, " CWelsH264SVCEncoder::SetOption enable SSEI = %d -- this is not supported yet",
                   p.bEnableSSEI);
      return cmResultSuccess;
    case ENCODER_OPTION_PREFIX_NAL_CTRL:
      p.bPrefixNalAddingCtrl = *static_cast<bool*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, " CWelsH264SVCEncoder::SetOption bPrefixNalAddingCtrl = %d ",
                   p.bPrefixNalAddingCtrl);
      return cmResultSuccess;
    case ENCODER_OPTION_SPS_PPS_ID_STRATEGY:
      return SetSpsPpsIdStrategy(*static_cast<int*>(value));
    case ENCODER_OPTION_INSERT_PARA_SET:
      p.bInsertParaSet = *static_cast<bool*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, " CWelsH264SVCEncoder::SetOption bInsertParaSet = %d ", p.bInsertParaSet);
      return cmResultSuccess;
    case ENCODER_OPTION_PATH:
      coding->pCurPath = static_cast<const char*>(value);
      return cmResultSuccess;
    case ENCODER_OPTION_RECON_DUMP_FILE: {
      const SReconDumpFile& dump = *static_cast<SReconDumpFile*>(value);
      if (dump.iLayer < 0 || dump.iLayer >= MAX_SPATIAL_LAYER_NUM || dump.pFileName == nullptr) {
        return cmInitParaError;
      }
      WelsCopyText(coding->sLayerInternals[dump.iLayer].sRecFileName, sizeof(coding->sLayerInternals[0].sRecFileName),
                   dump.pFileName);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_CALC_PSNR:
      p.bCalcPSNR = *static_cast<bool*>(value);
      WelsLogPrint(log(), WELS_LOG_DEBUG, "%sENCODER_OPTION_CALC_PSNR,bCalcPSNR = %d", prefix, p.bCalcPSNR);
      return cmResultSuccess;
    case ENCODER_OPTION_GET_STATISTICS:
      WelsLogPrint(log(), WELS_LOG_WARNING, "%sENCODER_OPTION_GET_STATISTICS: this option is get-only!", prefix);
      return cmResultSuccess;
    case ENCODER_OPTION_STATISTICS_LOG_INTERVAL:
      state->iStatisticsLogInterval = *static_cast<int*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_STATISTICS_LOG_INTERVAL,iStatisticsLogInterval = %d",
                   prefix, state->iStatisticsLogInterval);
      return cmResultSuccess;
    case ENCODER_OPTION_IS_LOSSLESS_LINK:
      p.bIsLosslessLink = *static_cast<bool*>(value);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_IS_LOSSLESS_LINK,bIsLosslessLink = %d", prefix,
                   p.bIsLosslessLink);
      return cmResultSuccess;
    case ENCODER_OPTION_BITS_VARY_PERCENTAGE: {
      const int percentage = *static_cast<int*>(value);
      coding->iBitsVaryPercentage = percentage < 0 ? 0 : percentage > 100 ? 100 : percentage;
      core_->ApplyBitVaryRange(coding->iBitsVaryPercentage);
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_BITS_VARY_PERCENTAGE,iBitsVaryPercentage = %d", prefix,
                   percentage);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_TOOL_PRESET: {
      const int preset = *static_cast<int*>(value);
      if (preset == p.iToolPreset) return cmResultSuccess;
      SWelsSvcCodingParam copy = *coding;
      core_->ApplyToolPreset(&copy, preset);
      return core_->ParamAdjust(copy) != 0 ? cmInitParaError : cmResultSuccess;
    }
    case ENCODER_OPTION_RESOLUTION_CHANGE:
      return SetResolution(*static_cast<SResolution*>(value));
    default:
      return cmInitParaError;
  }
}

int CWelsH264SVCEncoder::GetOption(EWelsEncoderOption id, void* value) {
  if (value == nullptr) return cmInitParaError;
  if (!initialized_ || !core_->HasContext()) return cmInitExpected;
  const SWelsSvcCodingParam* coding = param();
  const SWelsEncParamExt& p = *coding;
  SEncoderCoreState* state = core_->State();
  const char* prefix = "CWelsH264SVCEncoder::GetOption():";
  switch (id) {
    case ENCODER_OPTION_DATAFORMAT:
      *static_cast<int*>(value) = csp_internal_;
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_DATAFORMAT, m_iCspInternal= 0x%x", prefix, csp_internal_);
      return cmResultSuccess;
    case ENCODER_OPTION_IDR_INTERVAL:
      *static_cast<int*>(value) = p.uiIntraPeriod;
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_IDR_INTERVAL, uiIntraPeriod= %d", prefix, p.uiIntraPeriod);
      return cmResultSuccess;
    case ENCODER_OPTION_SVC_ENCODE_PARAM_BASE: {
      SWelsEncParamBase* base = static_cast<SWelsEncParamBase*>(value);
      base->iUsageType = p.iUsageType;
      base->iPicWidth = p.iPicWidth;
      base->iPicHeight = p.iPicHeight;
      base->iTargetBitrate = p.iTargetBitrate;
      base->iRCMode = p.iRCMode;
      base->fMaxFrameRate = p.fMaxFrameRate;
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_SVC_ENCODE_PARAM_BASE", prefix);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_SVC_ENCODE_PARAM_EXT:
      *static_cast<SWelsEncParamExt*>(value) = p;
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_SVC_ENCODE_PARAM_EXT", prefix);
      return cmResultSuccess;
    case ENCODER_OPTION_FRAME_RATE:
      *static_cast<float*>(value) = p.fMaxFrameRate;
      WelsLogPrint(log(), WELS_LOG_INFO, "%sENCODER_OPTION_FRAME_RATE, fMaxFrameRate = %.6ff", prefix, p.fMaxFrameRate);
      return cmResultSuccess;
    case ENCODER_OPTION_BITRATE:
    case ENCODER_OPTION_MAX_BITRATE: {
      SBitrateInfo* info = static_cast<SBitrateInfo*>(value);
      const bool max = id == ENCODER_OPTION_MAX_BITRATE;
      if (info->iLayer < 0 || info->iLayer > kLayerAll) return cmInitParaError;
      if (info->iLayer == kLayerAll) {
        info->iBitrate = max ? p.iMaxBitrate : p.iTargetBitrate;
      } else {
        const SSpatialLayerConfig& layer = p.sSpatialLayers[info->iLayer];
        info->iBitrate = max ? layer.iMaxSpatialBitrate : layer.iSpatialBitrate;
      }
      WelsLogPrint(log(), WELS_LOG_INFO,
                   max ? "%sENCODER_OPTION_MAX_BITRATE,, layerId =%d,iBitrate = %d"
                       : "%sENCODER_OPTION_BITRATE, layerId =%d,iBitrate = %d",
                   prefix, info->iLayer, info->iBitrate);
      return cmResultSuccess;
    }
    case ENCODER_OPTION_INTER_SPATIAL_PRED:
      WelsLogPrint(log(), WELS_LOG_INFO, "ENCODER_OPTION_INTER_SPATIAL_PRED, this feature not supported at present.");
      return cmResultSuccess;
    case ENCODER_OPTION_COMPLEXITY:
      *static_cast<int*>(value) = p.iComplexityMode;
      return cmResultSuccess;
    case ENCODER_OPTION_GET_STATISTICS: {
      // The fields callers see; the byte and frame counters of the last log
      // stay inside.
      const SWelsEncoderStatistics& from = state->sStatistics[p.iSpatialLayerNum - 1];
      SWelsEncoderStatistics* to = static_cast<SWelsEncoderStatistics*>(value);
      memcpy(to, &from, offsetof(SWelsEncoderStatistics, iStatisticsTs));
      to->iZeroMvPercent = from.iZeroMvPercent;
      to->iAxialMvPercent = from.iAxialMvPercent;
      to->iDiagonalMvPercent = from.iDiagonalMvPercent;
      to->iNonInterPercent = from.iNonInterPercent;
      return cmResultSuccess;
    }
    case ENCODER_OPTION_STATISTICS_LOG_INTERVAL:
      *static_cast<int*>(value) = state->iStatisticsLogInterval;
      return cmResultSuccess;
    default:
      return cmInitParaError;
  }
}

}  // namespace wels
