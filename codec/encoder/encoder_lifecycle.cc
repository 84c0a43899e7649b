/*
 * Builds a running encoder context from a parameter record, changes its settings later and takes
 * it down again. On the way up, the record is validated and completed first, then copied into a
 * zeroed context, and the function table, buffers, entropy tables, rate control and preprocessor
 * follow in that order. A failure at any of these steps goes through the same teardown, which
 * therefore copes with a half-built context. A re-configuration compares the new record with the
 * running one and either copies fields across or saves some state, tears down, initialises and
 * restores. The caller's pointer is set only once the set-up has succeeded.
 */
#include "codec/encoder/encoder_lifecycle.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "codec/common/memory_align.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_memory.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/encoder_settings.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_validation.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/rc_funcs.h"

namespace wels {
namespace {

// What GetMultipleThreadIdc answers besides its return code. The cache line becomes the
// allocator's alignment, the slice figure goes into the context, and the feature word goes to the
// function table. WelsEncoderParamAdjust keeps just the return code, since a restart decides all
// three again.
struct SThreadDecision {
  int32_t iLargestSlices = 1;
  int32_t iCacheLine = 16;
  uint32_t uiCpuFeatures = 0;
};

// The slice thread count, cache-line size and feature word for param.
int32_t DecideThreads(SLogContext* log, SWelsSvcCodingParam* param, const char* routine, SThreadDecision* out) {
  const int32_t ret = GetMultipleThreadIdc(log, param, &out->iLargestSlices, &out->iCacheLine, &out->uiCpuFeatures);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(log, WELS_LOG_ERROR, "%s(), GetMultipleThreadIdc failed return %d.", routine, ret);
  }
  return ret;
}

// The context block, its allocator, the record copy and the function table.
int32_t CreateContext(sWelsEncCtx** out, const SWelsSvcCodingParam& param, SLogContext* log, int32_t cache_line,
                      IWelsEncoderServices* services) {
  // Comes from the C heap because the aligned allocator is itself a member of this block. The zero
  // fill matters: teardown tells what was built by which pointers are non-null.
  sWelsEncCtx* context = static_cast<sWelsEncCtx*>(calloc(1, sizeof(sWelsEncCtx)));
  // The caller's pointer is still null here, so its teardown call returns at once. From the next
  // line on it is set, and each later failure hands back a partly built context for the caller to
  // tear down.
  if (context == nullptr) return ENC_RETURN_MEMALLOCERR;
  *out = context;
  context->sLogCtx = *log;
  context->pServices = services;
  // The nothrow form turns a failed allocation into a null pointer, so it can be reported as a
  // return code like the other steps.
  context->pMemAlign = new (std::nothrow) CMemoryAlign(static_cast<uint32_t>(cache_line));
  if (context->pMemAlign == nullptr) return ENC_RETURN_MEMALLOCERR;
  // The context works on its own copy of the record, so the caller's may go away or be reused
  // after initialisation. Later in-place changes are written into this copy.
  context->pSvcParam = static_cast<SWelsSvcCodingParam*>(
      context->pMemAlign->AllocAlignedZeroed(sizeof(SWelsSvcCodingParam), "SWelsSvcCodingParam"));
  if (context->pSvcParam == nullptr) return ENC_RETURN_MEMALLOCERR;
  *context->pSvcParam = param;
  // A new context starts every layer with an IDR picture.
  for (SSpatialLayerInternal& layer : context->pSvcParam->sLayerInternals) {
    // The loop covers the whole array, not just the layers in use. uiIdrPicId is left as the
    // record had it; after a restart RestoreKept sets it.
    layer.iCodingIndex = 0;
    layer.iFrameNum = 0;
    layer.iPoc = 0;
    layer.iFramesSinceIdr = 0;
    layer.bEncCurFrmAsIdrFlag = true;
  }
  context->pFuncList = static_cast<SEncoderFuncList*>(
      context->pMemAlign->AllocAlignedZeroed(sizeof(SEncoderFuncList), "SWelsFuncPtrList"));
  return context->pFuncList == nullptr ? ENC_RETURN_MEMALLOCERR : ENC_RETURN_SUCCESS;
}

// Runs on a context that CreateContext completed, and stops at the first failing step with that
// step's code. It frees nothing itself: WelsInitEncoderExt tears down whatever the earlier steps
// left.
int32_t InitContext(sWelsEncCtx* context, const SavedParamSetLists* saved, int32_t largest_slices,
                    uint32_t cpu_features) {
  SWelsSvcCodingParam& param = *context->pSvcParam;
  SLogContext* log = &context->sLogCtx;
  int32_t ret = WelsInitFunctionTable(context, &param, cpu_features);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  // Both figures are in the context before RequestMemorySvc receives it.
  context->iSliceThreadCount = param.iMultipleThreadIdc;
  context->iLargestSliceNum = largest_slices;
  ret = RequestMemorySvc(&context, saved);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(log, WELS_LOG_ERROR, "WelsInitEncoderExt(), RequestMemorySvc failed return %d.", ret);
    return ret;
  }
  // Zero selects CAVLC, which skips this step; only CABAC has its tables made here.
  if (param.iEntropyCodingModeFlag != 0) {
    ret = context->pServices->InitEntropyTables(context);
    if (ret != ENC_RETURN_SUCCESS) return ret;
  }
  ret = WelsRcInitModule(context, param.iRCMode);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  ret = context->pServices->CreatePreprocess(context);
  // The two messages separate running out of memory from other failures, but the code is passed on
  // unchanged: a preprocessor answering 4 logs the second line and 4 is returned.
  if (ret == ENC_RETURN_MEMALLOCERR) {
    WelsLogPrint(log, WELS_LOG_ERROR, "WelsInitEncoderExt(), pOut of memory in case new CWelsPreProcess().");
  } else if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(log, WELS_LOG_ERROR, "WelsInitEncoderExt(), pVPP alloc spatial pictures failed");
  }
  return ret;
}

// Compares quotients rather than the rates themselves, so 15/30 and 30/60 count as equal while
// 30/30 against 15/30 differs by 0.5. The tolerance absorbs float rounding. Denominators are
// expected to be nonzero.
bool RatioChanged(float old_numerator, float old_denominator, float new_numerator, float new_denominator) {
  return fabs(old_numerator / old_denominator - new_numerator / new_denominator) > 1e-6;
}

// Whether the new record needs a stop and start; logs why.
bool NeedsReinit(SLogContext* log, const SWelsSvcCodingParam& o, const SWelsSvcCodingParam& n) {
  // Index of the top layer, whose actual size stands for the whole picture. With three layers it
  // is 2; a count of 0 would give -1, which the next lines clamp to 0 to stay inside the array.
  const int32_t top_o = o.iSpatialLayerNum - 1;
  const int32_t top_n = n.iSpatialLayerNum - 1;
  const SSpatialLayerInternal& rect_o = o.sLayerInternals[top_o < 0 ? 0 : top_o];
  const SSpatialLayerInternal& rect_n = n.sLayerInternals[top_n < 0 ? 0 : top_n];
  // A difference in any of these settings forces a restart. Not all of them are logged, and the
  // log also shows iMaxNumRefFrame and iTemporalLayerNum, which are not compared: a change in
  // those two alone does not restart the encoder.
  if (o.bSimulcastAVC != n.bSimulcastAVC || o.iSpatialLayerNum != n.iSpatialLayerNum ||
      o.iPicWidth != n.iPicWidth || o.iPicHeight != n.iPicHeight || rect_o.iActualWidth != rect_n.iActualWidth ||
      rect_o.iActualHeight != rect_n.iActualHeight || o.bEnableLongTermReference != n.bEnableLongTermReference ||
      o.iLTRRefNum != n.iLTRRefNum || o.iMultipleThreadIdc != n.iMultipleThreadIdc ||
      o.bEnableBackgroundDetection != n.bEnableBackgroundDetection ||
      o.bEnableAdaptiveQuant != n.bEnableAdaptiveQuant || o.bEnableIBC != n.bEnableIBC ||
      o.bEnableRCC != n.bEnableRCC || o.bTransform8x8Mode != n.bTransform8x8Mode ||
      o.eSpsPpsIdStrategy != n.eSpsPpsIdStrategy || o.iSubPelRefine != n.iSubPelRefine) {
    WelsLogPrint(log, WELS_LOG_INFO,
                 "WelsEncoderParamAdjust(),bSimulcastAVC(%d,%d),iSpatialLayerNum(%d,%d),iPicWidth(%d,%d),"
                 "iPicHeight(%d,%d),Rect.iWidth(%d,%d),Rect.iHeight(%d,%d)",
                 o.bSimulcastAVC, n.bSimulcastAVC, o.iSpatialLayerNum, n.iSpatialLayerNum, o.iPicWidth, n.iPicWidth,
                 o.iPicHeight, n.iPicHeight, rect_o.iActualWidth, rect_n.iActualWidth, rect_o.iActualHeight,
                 rect_n.iActualHeight);
    WelsLogPrint(log, WELS_LOG_INFO,
                 "WelsEncoderParamAdjust(),bEnableLongTermReference(%d,%d),iLTRRefNum(%d,%d),"
                 "iMultipleThreadIdc(%d,%d),bEnableBackgroundDetection(%d,%d),bEnableAdaptiveQuant(%d,%d),"
                 "eSpsPpsIdStrategy(%d,%d),iMaxNumRefFrame(%d,%d),iTemporalLayerNum(%d,%d)",
                 o.bEnableLongTermReference, n.bEnableLongTermReference, o.iLTRRefNum, n.iLTRRefNum,
                 o.iMultipleThreadIdc, n.iMultipleThreadIdc, o.bEnableBackgroundDetection,
                 n.bEnableBackgroundDetection, o.bEnableAdaptiveQuant, n.bEnableAdaptiveQuant, o.eSpsPpsIdStrategy,
                 n.eSpsPpsIdStrategy, o.iMaxNumRefFrame, n.iMaxNumRefFrame, o.iTemporalLayerNum,
                 n.iTemporalLayerNum);
    return true;
  }
  // The layer counts are equal once this point is reached, so the new record's count is a valid
  // bound for both.
  for (int32_t d = 0; d < n.iSpatialLayerNum; ++d) {
    const SSpatialLayerConfig& lo = o.sSpatialLayers[d];
    const SSpatialLayerConfig& ln = n.sSpatialLayers[d];
    const SSpatialLayerInternal& io = o.sLayerInternals[d];
    const SSpatialLayerInternal& in = n.sLayerInternals[d];
    if (lo.iVideoWidth != ln.iVideoWidth || lo.iVideoHeight != ln.iVideoHeight ||
        io.iActualWidth != in.iActualWidth || io.iActualHeight != in.iActualHeight) {
      WelsLogPrint(log, WELS_LOG_INFO,
                   "WelsEncoderParamAdjust(),iIndexD = %d,sSpatialLayers.wxh_old(%d,%d),sSpatialLayers.wxh_new(%d,%d),"
                   "iActualwxh_old(%d,%d),iActualwxh_new(%d,%d)",
                   d, lo.iVideoWidth, lo.iVideoHeight, ln.iVideoWidth, ln.iVideoHeight, io.iActualWidth,
                   io.iActualHeight, in.iActualWidth, in.iActualHeight);
      return true;
    }
    // Only the slice mode and slice number are compared here, not the other members of the slice
    // argument.
    if (lo.sSliceArgument.uiSliceMode != ln.sSliceArgument.uiSliceMode ||
        lo.sSliceArgument.uiSliceNum != ln.sSliceArgument.uiSliceNum) {
      WelsLogPrint(log, WELS_LOG_INFO, "WelsEncoderParamAdjust(),iIndexD = %d,uiSliceMode (%d,%d),uiSliceNum(%d,%d)",
                   d, lo.sSliceArgument.uiSliceMode, ln.sSliceArgument.uiSliceMode, lo.sSliceArgument.uiSliceNum,
                   ln.sSliceArgument.uiSliceNum);
      return true;
    }
    // The first ratio is the layer's own decimation, the second its distance from the maximum
    // rate. Going from 30 in, 30 out to 30 in, 15 out changes the first from 1 to 0.5 and
    // restarts; halving all three rates together leaves both ratios as they were and does not.
    if (RatioChanged(io.fOutputFrameRate, io.fInputFrameRate, in.fOutputFrameRate, in.fInputFrameRate) ||
        RatioChanged(o.fMaxFrameRate, io.fOutputFrameRate, n.fMaxFrameRate, in.fOutputFrameRate)) {
      WelsLogPrint(log, WELS_LOG_INFO,
                   "WelsEncoderParamAdjust() iIndexD = %d,fInputFrameRate(%f,%f),fOutputFrameRate(%f,%f),"
                   "fMaxFrameRate(%f,%f)",
                   d, io.fInputFrameRate, in.fInputFrameRate, io.fOutputFrameRate, in.fOutputFrameRate,
                   o.fMaxFrameRate, n.fMaxFrameRate);
      return true;
    }
    if (lo.uiProfileIdc != ln.uiProfileIdc) {
      WelsLogPrint(log, WELS_LOG_INFO, "WelsEncoderParamAdjust(),iIndexD = %d,uiProfileIdc(%d,%d)", d,
                   lo.uiProfileIdc, ln.uiProfileIdc);
      return true;
    }
    // Only a rise restarts: 31 to 40 does, 31 to 30 does not. UpdateInPlace leaves uiLevelIdc
    // alone, so after a drop the running record keeps the higher level.
    if (ln.uiLevelIdc > lo.uiLevelIdc) {
      WelsLogPrint(log, WELS_LOG_INFO, "WelsEncoderParamAdjust(),iIndexD = %d,uiLevelIdc(%d,%d)", d, lo.uiLevelIdc,
                   ln.uiLevelIdc);
      return true;
    }
  }
  return false;
}

// Copies the fields of SWelsEncParamExt in [first, end) from `from`.
void CopyRange(SWelsEncParamExt* to, const SWelsEncParamExt& from, size_t first, size_t end) {
  // The range is half-open: the field at `end` is not copied. Which fields move depends on their
  // declaration order in SWelsEncParamExt, so a field inserted between the two bounds is carried
  // along without a change here. The two records must not overlap.
  memcpy(reinterpret_cast<uint8_t*>(to) + first, reinterpret_cast<const uint8_t*>(&from) + first, end - first);
}

// Runs only after NeedsReinit has answered false, so the picture sizes, layer count and slice
// layout already agree and need no copying. Fields missing here keep their running values, so a
// new setting that should change in place has to be added here or fall in one of the copied
// ranges.
void UpdateInPlace(SWelsSvcCodingParam* o, SWelsSvcCodingParam* n) {
  // The rate is held within 1 to 60 and written to both records: 0.5 becomes 1, 120 becomes 60.
  float max_rate = n->fMaxFrameRate;
  if (max_rate < 1.0f) max_rate = 1.0f;
  if (max_rate > 60.0f) max_rate = 60.0f;
  n->fMaxFrameRate = max_rate;
  o->fMaxFrameRate = max_rate;
  o->iComplexityMode = n->iComplexityMode;
  o->uiIntraPeriod = n->uiIntraPeriod;
  o->eSpsPpsIdStrategy = n->eSpsPpsIdStrategy;
  o->bPrefixNalAddingCtrl = n->bPrefixNalAddingCtrl;
  o->iNumRefFrame = n->iNumRefFrame;
  o->uiGopSize = n->uiGopSize;
  o->iGopStages = n->iGopStages;
  // A new temporal layer count starts each layer's GOP over.
  const bool temporal_layers_changed = o->iTemporalLayerNum != n->iTemporalLayerNum;
  // The comparison above has to come first; after this assignment the two counts are equal and the
  // change could no longer be seen.
  o->iTemporalLayerNum = n->iTemporalLayerNum;
  // The filter settings, from the denoiser to the fractional search switch.
  CopyRange(o, *n, offsetof(SWelsEncParamExt, bEnableDenoise), offsetof(SWelsEncParamExt, bEnableBackgroundDetection));
  // NeedsReinit has already found four of the fields from here to bSimulcastAVC equal, so copying
  // those changes nothing: background detection, adaptive quantisation, long-term reference and
  // simulcast.
  o->bEnableBackgroundDetection = n->bEnableBackgroundDetection;
  o->bEnableAdaptiveQuant = n->bEnableAdaptiveQuant;
  o->bEnableSceneChangeDetect = n->bEnableSceneChangeDetect;
  o->bEnableLongTermReference = n->bEnableLongTermReference;
  o->iLtrMarkPeriod = n->iLtrMarkPeriod;
  o->bIsLosslessLink = n->bIsLosslessLink;
  o->bEncInitiativeLTR = n->bEncInitiativeLTR;
  o->bSimulcastAVC = n->bSimulcastAVC;
  o->iLoopFilterDisableIdc = n->iLoopFilterDisableIdc;
  o->iLoopFilterAlphaC0Offset = n->iLoopFilterAlphaC0Offset;
  o->iLoopFilterBetaOffset = n->iLoopFilterBetaOffset;
  o->iRCMode = n->iRCMode;
  o->iTargetBitrate = n->iTargetBitrate;
  o->iPaddingFlag = n->iPaddingFlag;
  o->SCCOpt = n->SCCOpt;
  o->iTLWIdx = n->iTLWIdx;
  // The preset and every coding tool after it.
  CopyRange(o, *n, offsetof(SWelsEncParamExt, iToolPreset), sizeof(SWelsEncParamExt));
  for (int32_t d = 0; d < n->iSpatialLayerNum; ++d) {
    SSpatialLayerConfig& lo = o->sSpatialLayers[d];
    const SSpatialLayerConfig& ln = n->sSpatialLayers[d];
    lo.iSpatialBitrate = ln.iSpatialBitrate;
    lo.iMaxSpatialBitrate = ln.iMaxSpatialBitrate;
    lo.uiProfileIdc = ln.uiProfileIdc;
    lo.iDLayerQp = ln.iDLayerQp;
    lo.fFrameRate = ln.fFrameRate;
    // Only the temporal settings: the picture counters, the IDR picture id
    // and the dump file run on, or the pictures after the change would
    // restart frame_num and the picture order without an IDR picture.
    SSpatialLayerInternal& io = o->sLayerInternals[d];
    const SSpatialLayerInternal& in = n->sLayerInternals[d];
    io.fInputFrameRate = in.fInputFrameRate;
    io.fOutputFrameRate = in.fOutputFrameRate;
    io.iTemporalResolution = in.iTemporalResolution;
    io.iDecompositionStages = in.iDecompositionStages;
    memcpy(io.uiCodingIdx2TemporalId, in.uiCodingIdx2TemporalId, sizeof io.uiCodingIdx2TemporalId);
    io.iHighestTemporalId = in.iHighestTemporalId;
    // Going from three temporal layers to two starts the coding index at 0 again, so that it is
    // not read against the new GOP tables from the middle of an old GOP. With the count unchanged
    // it runs on.
    if (temporal_layers_changed) io.iCodingIndex = 0;
  }
}

// What a stop and start keeps.
struct SKeptAcrossReinit {
  // Held by value, because the context it came from is freed before the new one starts, and
  // WelsInitEncoderExt logs through this copy in between. The services are only pointed to and
  // stay the caller's.
  SLogContext sLogCtx;
  SWelsEncoderStatistics sStatistics[MAX_SPATIAL_LAYER_NUM];
  int64_t iStatisticsStartTs;
  int32_t iStatisticsLogInterval;
  uint16_t uiIdrPicId;  // the largest of the layers
  IWelsEncoderServices* pServices;
};

// Must run before the teardown, as it reads both the context and its record. The single id is the
// largest of the layers in use: ids 3 and 7 give 7.
void SaveKept(const sWelsEncCtx& context, SKeptAcrossReinit* kept) {
  kept->sLogCtx = context.sLogCtx;
  const SEncoderCoreState& state = context.sCoreState;
  memcpy(kept->sStatistics, state.sStatistics, sizeof(kept->sStatistics));
  kept->iStatisticsStartTs = state.iStatisticsStartTs;
  kept->iStatisticsLogInterval = state.iStatisticsLogInterval;
  kept->uiIdrPicId = 0;
  for (int32_t d = 0; d < context.pSvcParam->iSpatialLayerNum; ++d) {
    const uint16_t id = context.pSvcParam->sLayerInternals[d].uiIdrPicId;
    if (id > kept->uiIdrPicId) kept->uiIdrPicId = id;
  }
  kept->pServices = context.pServices;
}

// Needs a successful initialisation before it, which sets the log interval to its default; calling
// it earlier would lose the kept value. Log context and services are not written here because
// WelsInitEncoderExt already received them as arguments.
void RestoreKept(const SKeptAcrossReinit& kept, sWelsEncCtx* context) {
  SEncoderCoreState& state = context->sCoreState;
  memcpy(state.sStatistics, kept.sStatistics, sizeof(kept.sStatistics));
  state.iStatisticsStartTs = kept.iStatisticsStartTs;
  state.iStatisticsLogInterval = kept.iStatisticsLogInterval;
  // Every entry gets the id, including layers the old configuration did not use, so a restart with
  // more layers also begins them at the kept value.
  for (SSpatialLayerInternal& internal : context->pSvcParam->sLayerInternals) internal.uiIdrPicId = kept.uiIdrPicId;
}

}  // namespace

// Works on a local pointer and publishes it at the end, so a caller never sees a half-built
// encoder. A context that *context_ptr still points to is not freed, only overwritten with null,
// so it has to be torn down beforehand, as WelsEncoderParamAdjust does.
int32_t WelsInitEncoderExt(sWelsEncCtx** context_ptr, SWelsSvcCodingParam* param, SLogContext* log,
                           const SavedParamSetLists* saved, IWelsEncoderServices* services) {
  if (context_ptr == nullptr || param == nullptr) {
    WelsLogPrint(log, WELS_LOG_ERROR, "WelsInitEncoderExt(), NULL == ppCtx(0x%p) or NULL == pCodingParam(0x%p).",
                 static_cast<void*>(context_ptr), static_cast<void*>(param));
    return ENC_RETURN_MEMALLOCERR;
  }
  *context_ptr = nullptr;
  int32_t ret = ParamValidationExt(log, param);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(log, WELS_LOG_ERROR, "WelsInitEncoderExt(), ParamValidationExt failed return %d.", ret);
    return ret;
  }
  // Works on the caller's record before CreateContext copies it, so the copy already contains the
  // temporal tables.
  ret = DetermineTemporalSettings(param);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "WelsInitEncoderExt(), DetermineTemporalSettings failed return %d (check in/out frame rate and "
                 "temporal layer setting! -- in/out = 2^x, x <= temppral_layer_num)",
                 ret);
    return ret;
  }
  SThreadDecision threads;
  // Has to precede CreateContext, since the allocator is constructed with the cache-line size.
  ret = DecideThreads(log, param, "WelsInitEncoderExt", &threads);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  sWelsEncCtx* context = nullptr;
  ret = CreateContext(&context, *param, log, threads.iCacheLine,
                      services != nullptr ? services : DefaultEncoderServices());
  if (ret == ENC_RETURN_SUCCESS) ret = InitContext(context, saved, threads.iLargestSlices, threads.uiCpuFeatures);
  if (ret != ENC_RETURN_SUCCESS) {
    // Serves both failures: the pointer is null if the context block itself could not be had, and
    // otherwise leads to whatever part was built.
    WelsUninitEncoderExt(&context);
    return ret;
  }
  // The context block came from calloc and is unknown to the allocator, so its size is added by
  // hand.
  WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "WelsInitEncoderExt() exit, overall memory usage: %llu bytes",
               static_cast<unsigned long long>(context->pMemAlign->GetMemoryUsage() + sizeof(sWelsEncCtx)));
  // Points at the context's own record rather than copying it, so in-place changes are visible
  // through the core state too.
  context->sCoreState.pSvcParam = context->pSvcParam;
  context->sCoreState.iStatisticsLogInterval = 5000;
  context->sCoreState.iLastTimeStamp = -1;
  context->sCoreState.bDeliveryFlag = true;
  *context_ptr = context;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "WelsInitEncoderExt(), pCtx= 0x%p.", static_cast<void*>(context));
  return ENC_RETURN_SUCCESS;
}

void WelsUninitEncoderExt(sWelsEncCtx** context_ptr) {
  // A null context is accepted, which makes a second call, or one after a failed initialisation,
  // harmless.
  if (context_ptr == nullptr || *context_ptr == nullptr) return;
  sWelsEncCtx* context = *context_ptr;
  // A set-up that failed before the record was allocated has none to ask; it counts as 0 threads
  // and skips the join below.
  const int32_t threads = context->pSvcParam != nullptr ? context->pSvcParam->iMultipleThreadIdc : 0;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "WelsUninitEncoderExt(), pCtx= %p, iMultipleThreadIdc= %d.",
               static_cast<void*>(context), threads);
  if (context->pServices != nullptr) {
    // Joining comes first so that no slice thread still runs on buffers released below. Both calls
    // can also arrive after a set-up that failed before the threads or the preprocessor were made,
    // so an implementation has to tolerate that.
    if (threads > 1) context->pServices->JoinSliceThreads(context);
    context->pServices->DestroyPreprocess(context);
  }
  FreeMemorySvc(context_ptr);
}

// Every refusal happens before the teardown, so the running encoder is untouched by it, although
// `param` may already have been corrected. Past the teardown there is no way back: a failure then
// leaves no encoder.
int32_t WelsEncoderParamAdjust(sWelsEncCtx** context_ptr, SWelsSvcCodingParam* param) {
  if (context_ptr == nullptr || *context_ptr == nullptr || param == nullptr) return ENC_RETURN_MEMALLOCERR;
  sWelsEncCtx* context = *context_ptr;
  SLogContext* log = &context->sLogCtx;
  int32_t ret = ParamValidationExt(log, param);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  SThreadDecision threads;
  // Runs before the comparison, which includes iMultipleThreadIdc.
  ret = DecideThreads(log, param, "WelsEncoderParamAdjust", &threads);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  SWelsSvcCodingParam* running = context->pSvcParam;
  if (running->iUsageType != param->iUsageType) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "WelsEncoderParamAdjust(), does not expect in-middle change of iUsgaeType from %d to %d",
                 running->iUsageType, param->iUsageType);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  // The temporal tables the running record takes must be the new record's
  // own, not whatever its caller left in them.
  ret = DetermineTemporalSettings(param);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  if (!NeedsReinit(log, *running, *param)) {
    UpdateInPlace(running, param);
    return ENC_RETURN_SUCCESS;
  }
  // From here on everything needed later is copied out, because `context`, `running` and `log` all
  // dangle once the old encoder is torn down.
  SKeptAcrossReinit kept;
  SaveKept(*context, &kept);
  // The id bookkeeping runs on unless either side keeps constant ids; the
  // listed records only from one listing strategy to another.
  const bool keep_ids = running->eSpsPpsIdStrategy != CONSTANT_ID && param->eSpsPpsIdStrategy != CONSTANT_ID;
  // Tests bit 1 of the strategy value: 2, 3 and 6 have it, 1 does not. Going from 3 to 6 hands the
  // lists on; going from 1 to 3 does not.
  const bool keep_lists = (running->eSpsPpsIdStrategy & 2) != 0 && (param->eSpsPpsIdStrategy & 2) != 0;
  SParaSetIdState id_state = {};
  PpsIdTable pps_table = {};
  SavedParamSetLists saved = {};
  // The strategy object belongs to the old context, so its state is moved into locals now and
  // given to the new context's strategy at the end.
  if (keep_ids) context->pFuncList->pParametersetStrategy->SaveState(&id_state, &pps_table, context, &saved);
  WelsUninitEncoderExt(context_ptr);
  // The record passes through validation and the temporal settings a second time here. The lists
  // are handed over only if the ids are kept as well.
  if (WelsInitEncoderExt(context_ptr, param, &kept.sLogCtx, keep_ids && keep_lists ? &saved : nullptr,
                         kept.pServices) != ENC_RETURN_SUCCESS) {
    // Whatever step failed, the caller gets the memory code: a preprocessor failure of 4 is
    // reported as 1. The context pointer is null by then.
    return ENC_RETURN_MEMALLOCERR;
  }
  RestoreKept(kept, *context_ptr);
  if (keep_ids) (*context_ptr)->pFuncList->pParametersetStrategy->RestoreState(&id_state, &pps_table);
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
