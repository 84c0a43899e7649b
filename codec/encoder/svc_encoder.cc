/*
 * Drives one encoder core through its life: a caller's parameter record is translated into coding
 * parameters, checked and adjusted, handed to the core, and then pictures are encoded one at a
 * time. Both public initialisers meet in InitializeInternal, which sets initialized_ once the core
 * has accepted the parameters; EncodeFrame refuses pictures until then. A picture goes from
 * EncodeFrame to EncodeFrameInternal, which times the core call and maps its result to an
 * interface code, and on success to UpdateStatistics. The running figures sit in the core's state,
 * one record per spatial layer, and are logged once enough frames and time have passed.
 */
#include "codec/common/sample_math.h"
#include "codec/encoder/svc_encoder.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>

#include "codec/api/codec_ver.h"

namespace wels {
namespace {

constexpr int32_t kMaxGopSize = 8;

// A power of two has a single set bit, so clearing the lowest set bit leaves zero: 8 & 7 is 0,
// while 6 & 5 is 4. Zero would pass that bit test and is excluded separately.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The automatic reference count and the long-term count of the usage.
void SetReferenceCounts(SWelsSvcCodingParam* param) {
  SWelsEncParamExt& p = *param;
  const int32_t gop = static_cast<int32_t>(param->uiGopSize);
  const bool ltr = p.bEnableLongTermReference;
  // Groups of 1 or 2 pictures get 1 reference, or 3 with long-term references. Longer groups get
  // half their size, plus 2 with long-term references: a group of 8 gives 4, or 4 + 2 = 6, which
  // just meets the cap.
  auto camera_refs = [&]() {
    const int32_t refs = gop <= 2 ? (ltr ? 3 : 1) : gop / 2 + (ltr ? 2 : 0);
    return refs < 6 ? refs : 6;
  };
  int32_t refs;
  // iLTRRefNum is overwritten in every branch below, so a count set by the caller does not
  // survive. Only iNumRefFrame can keep the caller's value.
  if (p.iUsageType != SCREEN_CONTENT_REAL_TIME) {
    p.iLTRRefNum = ltr ? 2 : 0;
    refs = camera_refs();
  } else if (!ltr) {
    p.iLTRRefNum = 0;
    // The floor of 1 matters for a group of 1, where the integer division gives 0.
    refs = gop / 2 > 1 ? gop / 2 : 1;
  } else if (p.bIsLosslessLink) {
    // This branch has a floor of 5 and does not go through the cap of 6 in camera_refs: a group of
    // 1 gives 4 + 0, raised to 5, and a group of 8 gives 4 + 3 = 7.
    p.iLTRRefNum = 4;
    refs = 4 + FloorLog2(gop);
    if (refs < 5) refs = 5;
  } else {
    p.iLTRRefNum = 2;
    refs = camera_refs();
  }
  // -1 asks for the automatic count; any other value is kept as the caller set it.
  if (p.iNumRefFrame == -1) p.iNumRefFrame = refs;
}

// Milliseconds on a monotonic clock with an arbitrary start, so only differences between two calls
// mean anything. Changes of the system time do not disturb them.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Takes ownership of the core. Nothing is set up in it until one of the initialisers runs.
CWelsH264SVCEncoder::CWelsH264SVCEncoder(std::unique_ptr<IEncoderCore> core)
    : core_(std::move(core)), trace_(std::make_unique<WelsTrace>()) {
  trace_->SetCodecInstance(this);
}

// Uninitialize runs in the destructor body because it logs and calls the core: trace_ and core_
// are destroyed only after the body ends.
CWelsH264SVCEncoder::~CWelsH264SVCEncoder() {
  WelsLogPrint(log(), WELS_LOG_INFO, "CWelsH264SVCEncoder::~CWelsH264SVCEncoder()");
  Uninitialize();
}

// Needs no initialised encoder, so a caller can fetch the defaults first, edit them and pass them
// to InitializeExt.
int CWelsH264SVCEncoder::GetDefaultParams(SWelsEncParamExt* param) {
  if (param == nullptr) return cmInitParaError;
  FillDefaultParams(param);
  return cmResultSuccess;
}

int CWelsH264SVCEncoder::Initialize(const SWelsEncParamBase* param) {
  WelsLogPrint(log(), WELS_LOG_INFO, "CWelsH264SVCEncoder::InitEncoder(), openh264 codec version = %s",
               kCodecBuildText);
  if (param == nullptr) {
    WelsLogPrint(log(), WELS_LOG_ERROR, "CWelsH264SVCEncoder::Initialize(), invalid argv= 0x%p", param);
    return cmInitParaError;
  }
  // The checks in InitializeInternal adjust this local record in place; the caller's own record is
  // const and stays as it was.
  SWelsSvcCodingParam coding;
  TranslateParamBase(*param, &coding);
  return InitializeInternal(&coding);
}

int CWelsH264SVCEncoder::InitializeExt(const SWelsEncParamExt* param) {
  WelsLogPrint(log(), WELS_LOG_INFO, "CWelsH264SVCEncoder::InitEncoder(), openh264 codec version = %s",
               kCodecBuildText);
  if (param == nullptr) {
    WelsLogPrint(log(), WELS_LOG_ERROR, "CWelsH264SVCEncoder::InitializeExt(), invalid argv= 0x%p", param);
    return cmInitParaError;
  }
  SWelsSvcCodingParam coding;
  TranslateParamExt(*param, &coding);
  return InitializeInternal(&coding);
}

// Checks and completes the parameters in place, then starts the core with them. The order counts:
// the group size must be known to be 1, 2, 4 or 8 before the reference and temporal layer counts
// are derived from it.
int CWelsH264SVCEncoder::InitializeInternal(SWelsSvcCodingParam* coding) {
  // A second initialisation first releases the running core. If the new parameters are then
  // refused, the encoder is left uninitialised and does not fall back to the old settings.
  if (initialized_) {
    WelsLogPrint(log(), WELS_LOG_WARNING, "CWelsH264SVCEncoder::Initialize(), reinitialize, m_bInitialFlag= %d.",
                 initialized_);
    Uninitialize();
  }
  SWelsEncParamExt& p = *coding;
  // Logs the reason and yields the error code in one expression for the checks below. The format
  // must take exactly two integers, the value and its limit. initialized_ is false by now, so
  // Uninitialize returns at once.
  auto refuse = [&](const char* format, int32_t value, int32_t limit) {
    WelsLogPrint(log(), WELS_LOG_ERROR, format, value, limit);
    Uninitialize();
    return cmInitParaError;
  };
  if (p.iSpatialLayerNum < 1 || p.iSpatialLayerNum > MAX_SPATIAL_LAYER_NUM) {
    return refuse("CWelsH264SVCEncoder::Initialize(), invalid iSpatialLayerNum= %d, valid at range of [1, %d].",
                  p.iSpatialLayerNum, MAX_SPATIAL_LAYER_NUM);
  }
  // Too few temporal layers are raised to 1, while too many are refused.
  if (p.iTemporalLayerNum < 1) p.iTemporalLayerNum = 1;
  if (p.iTemporalLayerNum > MAX_TEMPORAL_LAYER_NUM) {
    return refuse("CWelsH264SVCEncoder::Initialize(), invalid iTemporalLayerNum= %d, valid at range of [1, %d].",
                  p.iTemporalLayerNum, MAX_TEMPORAL_LAYER_NUM);
  }
  const uint32_t gop = coding->uiGopSize;
  if (gop < 1 || gop > kMaxGopSize) {
    return refuse("CWelsH264SVCEncoder::Initialize(), invalid uiGopSize= %d, valid at range of [1, %d].", gop,
                  kMaxGopSize);
  }
  if (!IsPowerOfTwo(gop)) {
    return refuse(
        "CWelsH264SVCEncoder::Initialize(), invalid uiGopSize= %d, valid at range of [1, %d] and yield to power "
        "of 2.",
        gop, kMaxGopSize);
  }
  // The two period checks leave 0 or a multiple of the group size. With a group of 4, a period of
  // 2 fails here, 6 fails the next check because 6 % 4 is 2, and 8 passes.
  if (p.uiIntraPeriod != 0 && p.uiIntraPeriod < gop) {
    return refuse(
        "CWelsH264SVCEncoder::Initialize(), invalid uiIntraPeriod= %d, valid in case it equals to 0 for unlimited "
        "intra period or exceeds specified uiGopSize= %d.",
        p.uiIntraPeriod, gop);
  }
  if (p.uiIntraPeriod != 0 && p.uiIntraPeriod % gop != 0) {
    return refuse(
        "CWelsH264SVCEncoder::Initialize(), invalid uiIntraPeriod= %d, valid in case it equals to 0 for unlimited "
        "intra period or exceeds specified uiGopSize= %d also multiple of it.",
        p.uiIntraPeriod, gop);
  }
  SetReferenceCounts(coding);
  if (p.iLtrMarkPeriod == 0) p.iLtrMarkPeriod = 30;
  // The layer count checked earlier is replaced by the one the group size implies: groups of 1, 2,
  // 4 and 8 give 1, 2, 3 and 4 layers.
  p.iTemporalLayerNum = 1 + FloorLog2(gop);
  // Both filter offsets are clamped to -6..6, not refused, so a caller's 7 becomes 6.
  p.iLoopFilterAlphaC0Offset = p.iLoopFilterAlphaC0Offset < -6 ? -6 : p.iLoopFilterAlphaC0Offset > 6 ? 6 : p.iLoopFilterAlphaC0Offset;
  p.iLoopFilterBetaOffset = p.iLoopFilterBetaOffset < -6 ? -6 : p.iLoopFilterBetaOffset > 6 ? 6 : p.iLoopFilterBetaOffset;
  max_picture_width_ = p.iPicWidth;
  max_picture_height_ = p.iPicHeight;
  // Logged after the adjustments and before the core starts, so the log shows the values the core
  // was given even when it rejects them.
  DumpParameters(p);
  if (core_->InitEncoderExt(*coding, log()) != 0) {
    WelsLogPrint(log(), WELS_LOG_ERROR, "CWelsH264SVCEncoder::Initialize(), WelsInitEncoderExt failed.");
    WelsLogPrint(log(), WELS_LOG_DEBUG,
                 "Problematic Input Base Param: iUsageType=%d, Resolution=%dx%d, FR=%f, TLayerNum=%d, DLayerNum=%d",
                 p.iUsageType, p.iPicWidth, p.iPicHeight, p.fMaxFrameRate, p.iTemporalLayerNum, p.iSpatialLayerNum);
    Uninitialize();
    return cmInitParaError;
  }
  initialized_ = true;
  return cmResultSuccess;
}

// The arguments are matched to the format by position alone, so a field added to one must go to
// the same place in the other. iComplexityMode stands twice in both.
void CWelsH264SVCEncoder::DumpParameters(const SWelsEncParamExt& p) {
  WelsLogPrint(
      log(), WELS_LOG_INFO,
      "iUsageType = %d,iPicWidth= %d;iPicHeight= %d;iTargetBitrate= %d;iMaxBitrate= %d;iRCMode= %d;iPaddingFlag= "
      "%d;iTemporalLayerNum= %d;iSpatialLayerNum= %d;fFrameRate= %.6ff;uiIntraPeriod= %d;eSpsPpsIdStrategy = "
      "%d;bPrefixNalAddingCtrl = %d;bSimulcastAVC=%d;bEnableDenoise= %d;bEnableNrSharp= %d;bEnableCas= "
      "%d;bEnableBackgroundDetection= %d;bEnableSceneChangeDetect = %d;bEnableAdaptiveQuant= %d;bEnableFrameSkip= "
      "%d;bEnableLongTermReference= %d;iLtrMarkPeriod= %d, bEncInitiativeLTR=%d, bIsLosslessLink=%d;iComplexityMode "
      "= %d;iNumRefFrame = %d;iEntropyCodingModeFlag = %d;uiMaxNalSize = %d;iLTRRefNum = %d;iMultipleThreadIdc = "
      "%d;iLoopFilterDisableIdc = %d (offset(alpha/beta): %d,%d;iComplexityMode = %d,iMaxQp = %d;iMinQp = %d)",
      p.iUsageType, p.iPicWidth, p.iPicHeight, p.iTargetBitrate, p.iMaxBitrate, p.iRCMode, p.iPaddingFlag,
      p.iTemporalLayerNum, p.iSpatialLayerNum, p.fMaxFrameRate, p.uiIntraPeriod, p.eSpsPpsIdStrategy,
      p.bPrefixNalAddingCtrl, p.bSimulcastAVC, p.bEnableDenoise, p.bEnableNrSharp, p.bEnableCas,
      p.bEnableBackgroundDetection, p.bEnableSceneChangeDetect, p.bEnableAdaptiveQuant, p.bEnableFrameSkip,
      p.bEnableLongTermReference, p.iLtrMarkPeriod, p.bEncInitiativeLTR, p.bIsLosslessLink, p.iComplexityMode,
      p.iNumRefFrame, p.iEntropyCodingModeFlag, p.uiMaxNalSize, p.iLTRRefNum, p.iMultipleThreadIdc,
      p.iLoopFilterDisableIdc, p.iLoopFilterAlphaC0Offset, p.iLoopFilterBetaOffset, p.iComplexityMode, p.iMaxQp,
      p.iMinQp);
  // Bounds the loop by the size of the sSpatialLayers array, whatever count the record carries.
  const int32_t layers = p.iSpatialLayerNum < MAX_SPATIAL_LAYER_NUM ? p.iSpatialLayerNum : MAX_SPATIAL_LAYER_NUM;
  for (int32_t i = 0; i < layers; ++i) {
    const SSpatialLayerConfig& l = p.sSpatialLayers[i];
    WelsLogPrint(log(), WELS_LOG_INFO,
                 "sSpatialLayers[%d]: .iVideoWidth= %d; .iVideoHeight= %d; .fFrameRate= %.6ff; .iSpatialBitrate= "
                 "%d; .iMaxSpatialBitrate= %d; .sSliceArgument.uiSliceMode= %d; .sSliceArgument.iSliceNum= %d; "
                 ".sSliceArgument.uiSliceSizeConstraint= %d;uiProfileIdc = %d;uiLevelIdc = %d;iDLayerQp = %d",
                 i, l.iVideoWidth, l.iVideoHeight, l.fFrameRate, l.iSpatialBitrate, l.iMaxSpatialBitrate,
                 l.sSliceArgument.uiSliceMode, l.sSliceArgument.uiSliceNum, l.sSliceArgument.uiSliceSizeConstraint,
                 l.uiProfileIdc, l.uiLevelIdc, l.iDLayerQp);
  }
}

// Does nothing on an encoder that is not initialised, so repeated calls, the refusal path and the
// destructor can all use it freely.
int CWelsH264SVCEncoder::Uninitialize() {
  if (!initialized_) return cmResultSuccess;
  WelsLogPrint(log(), WELS_LOG_INFO, "CWelsH264SVCEncoder::Uninitialize(), openh264 codec version = %s.",
               kCodecBuildText);
  core_->UninitEncoderExt();
  initialized_ = false;
  return cmResultSuccess;
}

int CWelsH264SVCEncoder::EncodeFrame(const SWelsSourcePicture* picture, SWelsFrameBsInfo* out) {
  if (picture == nullptr || !initialized_ || out == nullptr) {
    WelsLogPrint(log(), WELS_LOG_ERROR, "CWelsH264SVCEncoder::EncodeFrame(), cmInitParaError.");
    return cmInitParaError;
  }
  // Planar 4:2:0 is the only accepted input format; no conversion takes place here.
  if (picture->iColorFormat != videoFormatI420) {
    WelsLogPrint(log(), WELS_LOG_ERROR, "CWelsH264SVCEncoder::EncodeFrame(), wrong iColorFormat %d",
                 picture->iColorFormat);
    return cmInitParaError;
  }
  const int result = EncodeFrameInternal(picture, out);
  if (result != cmResultSuccess) {
    WelsLogPrint(log(), WELS_LOG_ERROR, "CWelsH264SVCEncoder::EncodeFrame(), kiEncoderReturn %d", result);
  }
  return result;
}

int CWelsH264SVCEncoder::EncodeFrameInternal(const SWelsSourcePicture* picture, SWelsFrameBsInfo* out) {
  if (picture->iPicWidth < 16 || picture->iPicHeight < 16) {
    WelsLogPrint(log(), WELS_LOG_ERROR, "Don't support width(%d) or height(%d) which is less than 16!",
                 picture->iPicWidth, picture->iPicHeight);
    return cmUnsupportedData;
  }
  const int64_t start = NowMs();
  // Only the core call lies between the two clock readings, so the speed figure leaves out the
  // checks and the statistics work.
  const int32_t result = core_->EncodeExt(out, picture);
  const int64_t elapsed = NowMs() - start;
  switch (result) {
    case 1:
    case 32:
    case 64:
      // Fatal: the context is released; the object stays initialised, so
      // every later frame fails the same way until Uninitialize.
      WelsLogPrint(log(), WELS_LOG_DEBUG, "CWelsH264SVCEncoder::EncodeFrame() not succeed, err=%d", result);
      core_->UninitEncoderExt();
      return cmMallocMemError;
    // Unlike the fatal results above, this one leaves the core's context in place. Neither kind
    // updates the statistics.
    case 8:
      WelsLogPrint(log(), WELS_LOG_ERROR, "unexpected return(%d) from EncodeFrameInternal()!", result);
      return cmUnknownReason;
    // Every value not listed above ends here, so such results are reported as success and counted
    // as a frame.
    default:
      UpdateStatistics(out, elapsed);
      return cmResultSuccess;
  }
}

// Works in the picture's own timestamps, in milliseconds, for frame rates and bit rates;
// elapsed_ms feeds only the encoding speed.
void CWelsH264SVCEncoder::UpdateStatistics(const SWelsFrameBsInfo* out, int64_t elapsed_ms) {
  SEncoderCoreState* state = core_->State();
  const SWelsSvcCodingParam* coding = state->pSvcParam;
  const int64_t timestamp = out->uiTimeStamp;
  state->iLastTimeStamp = timestamp;
  // Read once before the loop, because a layer that logs moves iLastStatisticsLogTs. All layers of
  // this frame are thus measured against the same previous time.
  const int64_t last_log = state->iLastStatisticsLogTs;
  const int32_t layers = coding->iSpatialLayerNum;
  for (int32_t i = 0; i < layers && i < MAX_SPATIAL_LAYER_NUM; ++i) {
    SWelsEncoderStatistics& s = state->sStatistics[i];
    int64_t layer_bytes = 0;
    // If no entry of the output matches this spatial layer, the type stays at skip and the frame
    // counts as skipped for it.
    int32_t frame_type = videoFrameTypeSkip;
    for (int32_t l = 0; l < out->iLayerNum && l < MAX_LAYER_NUM_OF_FRAME; ++l) {
      const SLayerBsInfo& info = out->sLayerInfo[l];
      if (info.uiSpatialId != i || info.uiLayerType != 1) continue;
      for (int32_t n = 0; n < info.iNalCount; ++n) layer_bytes += info.pNalLengthInByte[n];
      frame_type = info.eFrameType;
    }
    const uint32_t width = coding->sLayerInternals[i].iActualWidth;
    const uint32_t height = coding->sLayerInternals[i].iActualHeight;
    // A stored size of 0 means no frame has been seen yet, so the first frame is not counted as a
    // resolution change.
    if (s.uiWidth != 0 && s.uiHeight != 0 && (s.uiWidth != width || s.uiHeight != height)) {
      ++s.uiResolutionChangeTimes;
    }
    s.uiWidth = width;
    s.uiHeight = height;
    ++s.uiInputFrameCount;
    if (frame_type == videoFrameTypeSkip) {
      ++s.uiSkippedFrameCount;
    } else if (s.uiInputFrameCount != s.uiSkippedFrameCount) {
      s.fAverageFrameSpeedInMs +=
          (elapsed_ms - s.fAverageFrameSpeedInMs) / static_cast<float>(s.uiInputFrameCount - s.uiSkippedFrameCount);
    }
    // 0 marks the start time as unset. The average rate is computed only after more than 800 ms,
    // since a shorter span would make it jump about: 45 frames over 1500 ms give 30 per second.
    if (state->iStatisticsStartTs == 0) {
      state->iStatisticsStartTs = timestamp;
    } else if (timestamp - state->iStatisticsStartTs > 800) {
      s.fAverageFrameRate = s.uiInputFrameCount * 1000.0f / (timestamp - state->iStatisticsStartTs);
    }
    const SLayerRateControl& rc = state->sRateControl[i];
    s.uiAverageFrameQP = rc.iLastFrameQp;
    s.iZeroMvPercent = rc.iAfterQp[0];
    s.iAxialMvPercent = rc.iAfterQp[1];
    s.iDiagonalMvPercent = rc.iAfterQp[2];
    s.iNonInterPercent = rc.iAfterQp[3];
    if (frame_type == videoFrameTypeIDR || frame_type == videoFrameTypeI) ++s.uIDRSentNum;
    if (state->bLtrMarkedFrame) ++s.uLTRSentNum;
    s.iTotalEncodedBytes += layer_bytes;

    const int64_t frames_since = s.uiInputFrameCount - s.iLastStatisticsFrameCount;
    const int64_t since_log_ms = timestamp - last_log;
    // Both conditions must hold: more than two seconds' worth of frames at the configured rate,
    // and the log interval passed. At 30 frames per second, 60 new frames are not enough and 61
    // are.
    if (frames_since > 2 * coding->fMaxFrameRate && since_log_ms >= state->iStatisticsLogInterval) {
      // An interval of 0 or less with timestamps that do not advance would
      // divide by zero: the rates are kept then.
      if (since_log_ms > 0) {
        const double seconds = since_log_ms / 1000.0;
        s.fLatestFrameRate = static_cast<float>(frames_since / seconds);
        // iTotalEncodedBytes restarts at 0 after each log, so this is the rate since the last one:
        // 125000 bytes over 2 seconds give 500000 bits per second.
        s.uiBitRate = static_cast<uint32_t>(s.iTotalEncodedBytes * 8 / seconds);
      }
      const float max_rate = coding->fMaxFrameRate;
      // The cast drops the fraction before the comparison, so a difference of 30.9 counts as 30
      // and stays quiet, while 31 warns.
      if (abs(static_cast<int32_t>(s.fLatestFrameRate - max_rate)) > 30) {
        WelsLogPrint(log(), WELS_LOG_WARNING,
                     "Actual input fLatestFrameRate = %f is quite different from framerate in setting %f, please "
                     "check setting or timestamp unit (ms), cur_Ts = %ld start_Ts = %ld",
                     s.fLatestFrameRate, max_rate, static_cast<long>(timestamp), static_cast<long>(last_log));
      }
      if (coding->iRCMode < 2 && s.fLatestFrameRate > 0 &&
          abs(static_cast<int32_t>(max_rate - s.fLatestFrameRate)) > 5) {
        WelsLogPrint(log(), WELS_LOG_WARNING,
                     "Actual input framerate %f is different from framerate in setting %f, suggest to use other rate "
                     "control modes",
                     s.fLatestFrameRate, max_rate);
      }
      s.iLastStatisticsBytes = s.iTotalEncodedBytes;
      s.iLastStatisticsFrameCount = s.uiInputFrameCount;
      state->iLastStatisticsLogTs = timestamp;
      // Must come before the reset below, or the logged byte total of this layer would be 0.
      LogEncoderStatistics(timestamp, i);
      s.iTotalEncodedBytes = 0;
    }
  }
}

// Logs layers 0 up to and including highest_layer, with whatever figures their records hold at
// that moment.
void CWelsH264SVCEncoder::LogEncoderStatistics(int64_t timestamp, int32_t highest_layer) {
  const SEncoderCoreState* state = core_->State();
  for (int32_t i = 0; i <= highest_layer && i < MAX_SPATIAL_LAYER_NUM; ++i) {
    const SWelsEncoderStatistics& s = state->sStatistics[i];
    WelsLogPrint(log(), WELS_LOG_WARNING,
                 "EncoderStatistics: SpatialId = %d,%dx%d, SpeedInMs: %f, fAverageFrameRate=%f, LastFrameRate=%f, "
                 "LatestBitRate=%d, LastFrameQP=%d, uiInputFrameCount=%d, uiSkippedFrameCount=%d, "
                 "uiResolutionChangeTimes=%d, uIDRReqNum=%d, uIDRSentNum=%d, uLTRSentNum=NA, iTotalEncodedBytes=%lu "
                 "at Ts = %ld",
                 i, s.uiWidth, s.uiHeight, s.fAverageFrameSpeedInMs, s.fAverageFrameRate, s.fLatestFrameRate,
                 s.uiBitRate, s.uiAverageFrameQP, s.uiInputFrameCount, s.uiSkippedFrameCount,
                 s.uiResolutionChangeTimes, s.uIDRReqNum, s.uIDRSentNum,
                 static_cast<unsigned long>(s.iTotalEncodedBytes), static_cast<long>(timestamp));
  }
}

int CWelsH264SVCEncoder::EncodeParameterSets(SWelsFrameBsInfo* out) { return core_->EncodeParameterSets(out); }

int CWelsH264SVCEncoder::ForceIntraFrame(bool idr, int layer) {
  // Tested before the state check, so a false flag returns success even on an encoder that is not
  // initialised.
  if (!idr) {
    WelsLogPrint(log(), WELS_LOG_INFO,
                 "CWelsH264SVCEncoder::ForceIntraFrame(),nothing to do as bIDR set to false");
    return cmResultSuccess;
  }
  // initialized_ alone is not enough: after a fatal result in EncodeFrameInternal it is still true
  // although the context has been released.
  if (!initialized_ || !core_->HasContext()) return cmInitParaError;
  core_->ForceCodingIDR(layer);
  return cmResultSuccess;
}

int WelsCreateEncoder(ISVCEncoder** out) {
  *out = new (std::nothrow) CWelsH264SVCEncoder(CreateEncoderCore());
  // The allocation returns null on failure and does not throw, which becomes the non-zero answer
  // here. On success the caller owns the object and hands it back through WelsDestroyEncoder.
  return *out != nullptr ? 0 : 1;
}

void WelsDestroyEncoder(ISVCEncoder* encoder) { delete encoder; }

}  // namespace wels
