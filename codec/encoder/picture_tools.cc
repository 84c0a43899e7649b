#include "codec/encoder/picture_tools.h"

#include <algorithm>
#include <atomic>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/encoder/deblocking.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_core.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/integer_search.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/inter_partition_search.h"
#include "codec/encoder/intra_mb_decision.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/screen_partition_choice.h"
#include "codec/encoder/screen_search_hooks.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"
#include "codec/common/trace.h"

namespace wels {
namespace {

void DeblockNothing(SDqLayer*, const SEncoderFuncList*, SSlice*) {}
void ScrollHintNothing(const SVAAFrameInfo*, SWelsMD*) {}

// P pictures: the motion searches, their patterns and final cost, the
// intra alternative and the partition choice.
void SelectInterTools(sWelsEncCtx* context, const SWelsSvcCodingParam* param, SEncoderFuncList* funcs) {
  for (PMotionSearchFunc& search : funcs->pfMotionSearch) search = WelsMotionSearch;
  for (PSearchMethodFunc& pattern : funcs->pfSearchMethod) SetMeMethod(param->iMeMethod == ME_HEX ? ME_HEX : ME_DIA, &pattern);
  funcs->pfIntraInInterMd = MdIntraInInter;
  funcs->pfInterFineMd = param->iComplexityMode != 0 ? MdP8x8AndSub : MdP8x8AndSubHinted;
  funcs->pfCalculateSatd = param->iComplexityMode != 0 ? WelsCalculateSatdCost : WelsCalculateSatdNothing;
  funcs->pfScrollHint = ScrollHintNothing;
  if (param->iUsageType != SCREEN_CONTENT_REAL_TIME) return;
  // Screen content: its own partition choice at low complexity and the
  // scroll vector as hint when the analysis found one.
  if (param->iComplexityMode == 0) funcs->pfInterFineMd = WelsScreenPartitionChoice;
  // The 8x8 blocks' static classes: moving, collocated static, scrolled.
  funcs->pfMotionSearch[1] = WelsMotionSearchZero;
  funcs->pfMotionSearch[2] = WelsMotionSearchHint;
  if (!SetMeMethod(param->iMeMethod == ME_HEX ? ME_HEX_CROSS : ME_DIA_CROSS, &funcs->pfSearchMethod[BLOCK_16x16])) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "SetMeMethod(BLOCK_16x16) ME_DIA_CROSS unsuccessful, switched to default search");
  }
  if (context->pVaa == nullptr) return;
  const WelsVP::ScrollReport& scroll = context->pVaa->sScrollDetectInfo;
  if (scroll.bScrollDetectFlag && (scroll.iScrollMvX != 0 || scroll.iScrollMvY != 0))
    funcs->pfScrollHint = WelsSetScrollHint;
}

// One switch for every encoder of the process: the intra-block-copy
// pictures search by features while the last top-layer picture moved
// little or along the axes. Only a speed choice rides on it, so each
// encoder reads and writes it on its own thread without ordering.
std::atomic<bool> g_fme_enabled_global{false};

// The top layer's last motion figures: mostly still (above 90 percent) or
// axial motion (above 10) switch it on, diagonal motion (above 10) off.
void UpdateFmeEnabledGlobal(const sWelsEncCtx* context) {
  const int32_t top = std::max(context->pSvcParam->iSpatialLayerNum - 1, 0);
  const SWelsEncoderStatistics& s = context->sCoreState.sStatistics[top];
  if (s.iZeroMvPercent > 90 || s.iAxialMvPercent > 10)
    g_fme_enabled_global.store(true, std::memory_order_relaxed);
  else if (s.iDiagonalMvPercent > 10)
    g_fme_enabled_global.store(false, std::memory_order_relaxed);
}

// Whether a screen picture searches by block features. A long-term
// reference counts as a changed picture (a SAD above 30 per macroblock).
// Without intra block copy a scroll asks for it, otherwise a changed
// picture while the search still pays off (score above 0); with it, the
// process-wide switch for P pictures, otherwise a scroll or the score for
// an I picture or a changed one.
bool FeatureSearchWanted(const sWelsEncCtx* context, const SDqLayer* layer,
                         const SFeatureSearchPreparation& preparation) {
  if (context->pVaa == nullptr) return false;
  const bool intra = context->eSliceType == kSliceTypeI;
  const bool scroll = context->pVaa->sScrollDetectInfo.bScrollDetectFlag;
  const int32_t mbs = layer->iMbWidth * layer->iMbHeight;
  const bool long_ref = !intra && layer->pRefPic != nullptr && layer->pRefPic->bIsLongRef;
  const bool changed = long_ref || (mbs > 0 && context->pVaa->sVaaCalcInfo.iFrameSad / mbs > 30);
  if (context->pSvcParam->bEnableIBC) {
    if (!intra && g_fme_enabled_global.load(std::memory_order_relaxed)) return true;
    return (preparation.uiFeatureSearchScore > 0 || scroll) && (intra || changed);
  }
  if (scroll) return true;
  return changed && preparation.uiFeatureSearchScore > 0;
}

// The thresholds of the picture's and the reference's storages with intra
// block copy: an I picture is its own reference; a P picture's reference
// takes them from the source kept for it under long-term references.
void SetIbcThresholds(const sWelsEncCtx* context, const SWelsSvcCodingParam* param, SDqLayer* layer, bool search_on) {
  SPicture* current = context->pDecPic;
  SScreenBlockFeatureStorage* own = current != nullptr ? current->pScreenBlockFeatureStorage : nullptr;
  SScreenBlockFeatureStorage* storage = layer->pRefPic->pScreenBlockFeatureStorage;
  if (context->eSliceType == kSliceTypeI) {
    WelsSetFeatureThresholds(current, storage);
    return;
  }
  if (!search_on) {
    WelsResetFeatureThresholds(storage);
    if (own != nullptr) WelsResetFeatureThresholds(own);
    return;
  }
  const SPicture* from = param->bEnableLongTermReference && layer->pRefOri[0] != nullptr ? layer->pRefOri[0] : layer->pRefPic;
  WelsSetFeatureThresholds(from, storage);
  if (own != nullptr) WelsSetFeatureThresholds(current, own);
}

// Without intra block copy the reference's features when the picture
// searches by them and they are not there yet (only marked, search off,
// when the application skips the preparation); a lossless link's long-term
// reference equals its kept source.
void PrepareReferenceFeatures(const SWelsSvcCodingParam* param, const SEncoderFuncList* funcs, SDqLayer* layer) {
  SPicture* ref = layer->pRefPic;
  SScreenBlockFeatureStorage* storage = ref->pScreenBlockFeatureStorage;
  if (!layer->pFeatureSearchPreparation->bFeatureSearchOn || storage->bFeatureCalculated) return;
  const bool from_source = param->bEnableLongTermReference && param->bIsLosslessLink && !param->bEncInitiativeLTR &&
                           layer->pRefOri[0] != nullptr;
  const SPicture* picture = from_source ? layer->pRefOri[0] : ref;
  uint16_t* buffer = layer->pFeatureSearchPreparation->pFeatureOfBlock;
  if (param->bSkipFeaturePrep)
    WelsPrepareFeatureStorageSkipped(picture, buffer, storage);
  else
    WelsPrepareFeatureStorage(&funcs->sScreenFeatureFuncs, picture, buffer, storage);
}

// The feature patterns of 8x8 blocks, and of the smaller ones with SCCOpt.
void InstallFeaturePatterns(sWelsEncCtx* context, const SWelsSvcCodingParam* param, SEncoderFuncList* funcs) {
  const uint8_t method = param->iMeMethod == ME_HEX ? ME_HEX_CROSS_FME : ME_DIA_CROSS_FME;
  if (!SetMeMethod(method, &funcs->pfSearchMethod[BLOCK_8x8])) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "SetMeMethod(BLOCK_8x8) ME_DIA_CROSS_FME unsuccessful, switched to default search");
  }
  if (!param->SCCOpt) return;
  for (const int32_t size : {BLOCK_4x4, BLOCK_8x4, BLOCK_4x8}) {
    if (!SetMeMethod(method, &funcs->pfSearchMethod[size])) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                   "SetMeMethod(BLOCK_4x4) ME_DIA_CROSS_FME unsuccessful, switched to default search");
    }
  }
}

// Screen content: the feature search's choice for the picture, the
// reference's features or thresholds, the feature patterns of 8x8 and
// smaller blocks and the adaptation after the layer.
void SelectFeatureSearch(sWelsEncCtx* context, const SWelsSvcCodingParam* param, SEncoderFuncList* funcs) {
  SDqLayer* layer = context->pCurDqLayer;
  funcs->pfFeatureAdaptationHook = FeatureAdaptationNothing;
  SFeatureSearchPreparation* preparation = layer->pFeatureSearchPreparation;
  if (preparation == nullptr) return;
  preparation->iFrameCounter = 0;
  const bool ibc = param->bEnableIBC;
  if (context->eSliceType == kSliceTypeI && !ibc) {
    preparation->bFeatureSearchOn = 1;
    preparation->uiFeatureSearchScore = 2;
    return;
  }
  UpdateFmeEnabledGlobal(context);
  if (context->eSliceType == kSliceTypeI) layer->pRefPic = layer->pRefOri[0] = context->pDecPic;
  preparation->bFeatureSearchOn = FeatureSearchWanted(context, layer, *preparation) ? 1 : 0;
  SPicture* ref = layer->pRefPic;
  SScreenBlockFeatureStorage* storage = ref != nullptr ? ref->pScreenBlockFeatureStorage : nullptr;
  preparation->pRefFeatureStorage = storage;
  if (storage == nullptr) return;
  if (ibc)
    SetIbcThresholds(context, param, layer, preparation->bFeatureSearchOn != 0);
  else
    PrepareReferenceFeatures(param, funcs, layer);
  if (param->iEncSpeedupIdx > 1) {
    WelsResetFeatureThresholds(storage);
    if (context->pDecPic != nullptr && context->pDecPic->pScreenBlockFeatureStorage != nullptr)
      WelsResetFeatureThresholds(context->pDecPic->pScreenBlockFeatureStorage);
  }
  if (preparation->bFeatureSearchOn) funcs->pfFeatureAdaptationHook = WelsFeatureSearchAdaptation;
  if (ibc || (preparation->bFeatureSearchOn && storage->bFeatureCalculated && !storage->bIs16x16))
    InstallFeaturePatterns(context, param, funcs);
}

}  // namespace

void WelsSelectPictureTools(sWelsEncCtx* context) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SEncoderFuncList* funcs = context->pFuncList;
  const bool camera = param->iUsageType == CAMERA_VIDEO_REAL_TIME;
  const bool screen_p = param->iUsageType == SCREEN_CONTENT_REAL_TIME && context->eSliceType == kSliceTypeP;
  const bool low_complexity = param->iComplexityMode == 0 && (camera || screen_p);
  WelsSelectIntraCostHooks(funcs, low_complexity);
  funcs->pfIntraFineMd = low_complexity ? MdI4x4FastTry : MdI4x4Try;

  if (context->eSliceType == kSliceTypeP || param->bEnableIBC) SelectInterTools(context, param, funcs);
  if (param->iUsageType == SCREEN_CONTENT_REAL_TIME) SelectFeatureSearch(context, param, funcs);

  const SDqLayer* layer = context->pCurDqLayer;
  const int32_t highest = param->sLayerInternals[context->uiDependencyId].iHighestTemporalId;
  const bool needed = param->bEnableReconDump ||
                      (context->eNalRefIdc != 0 && (highest == 0 || highest > context->uiTemporalId));
  funcs->pfAfterSliceHook =
      layer->bDeblockingParallelFlag && layer->iLoopFilterDisableIdc != 1 && needed ? DeblockSlice : DeblockNothing;
}

}  // namespace wels
