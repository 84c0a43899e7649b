#include "codec/encoder/picture_tools.h"

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/encoder/deblocking.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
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

// Whether a screen P picture searches by block features: a scroll asks for
// it, otherwise a picture that changed enough (a SAD above 30 per
// macroblock; a long-term reference counts as changed) while the search
// still pays off (score above 0).
bool FeatureSearchWanted(const sWelsEncCtx* context, const SDqLayer* layer,
                         const SFeatureSearchPreparation& preparation) {
  if (context->pVaa == nullptr) return false;
  if (context->pVaa->sScrollDetectInfo.bScrollDetectFlag) return true;
  const int32_t mbs = layer->iMbWidth * layer->iMbHeight;
  const bool long_ref = layer->pRefPic != nullptr && layer->pRefPic->bIsLongRef;
  const bool changed = long_ref || (mbs > 0 && context->pVaa->sVaaCalcInfo.iFrameSad / mbs > 30);
  return changed && preparation.uiFeatureSearchScore > 0;
}

// Screen content without intra block copy: the feature search's choice for
// the picture, the reference's features when it searches, the feature
// patterns of 8x8 and smaller blocks and the adaptation after the layer.
void SelectFeatureSearch(sWelsEncCtx* context, const SWelsSvcCodingParam* param, SEncoderFuncList* funcs) {
  SDqLayer* layer = context->pCurDqLayer;
  funcs->pfFeatureAdaptationHook = FeatureAdaptationNothing;
  SFeatureSearchPreparation* preparation = layer->pFeatureSearchPreparation;
  if (preparation == nullptr) return;
  preparation->iFrameCounter = 0;
  if (context->eSliceType == kSliceTypeI) {
    preparation->bFeatureSearchOn = 1;
    preparation->uiFeatureSearchScore = 2;
    return;
  }
  preparation->bFeatureSearchOn = FeatureSearchWanted(context, layer, *preparation) ? 1 : 0;
  SPicture* ref = layer->pRefPic;
  SScreenBlockFeatureStorage* storage = ref != nullptr ? ref->pScreenBlockFeatureStorage : nullptr;
  preparation->pRefFeatureStorage = storage;
  if (storage == nullptr) return;
  if (preparation->bFeatureSearchOn && !storage->bFeatureCalculated) {
    // A lossless link's long-term reference equals its kept source.
    const bool from_source = param->bEnableLongTermReference && param->bIsLosslessLink &&
                             !param->bEncInitiativeLTR && layer->pRefOri[0] != nullptr;
    WelsPrepareFeatureStorage(&funcs->sScreenFeatureFuncs, from_source ? layer->pRefOri[0] : ref,
                              preparation->pFeatureOfBlock, storage);
  }
  if (param->iEncSpeedupIdx > 1) {
    WelsResetFeatureThresholds(storage);
    if (context->pDecPic != nullptr && context->pDecPic->pScreenBlockFeatureStorage != nullptr)
      WelsResetFeatureThresholds(context->pDecPic->pScreenBlockFeatureStorage);
  }
  if (!preparation->bFeatureSearchOn) return;
  funcs->pfFeatureAdaptationHook = WelsFeatureSearchAdaptation;
  if (!storage->bFeatureCalculated || storage->bIs16x16) return;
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
  if (param->iUsageType == SCREEN_CONTENT_REAL_TIME && !param->bEnableIBC) SelectFeatureSearch(context, param, funcs);

  const SDqLayer* layer = context->pCurDqLayer;
  const int32_t highest = param->sLayerInternals[context->uiDependencyId].iHighestTemporalId;
  const bool needed = param->bEnableReconDump ||
                      (context->eNalRefIdc != 0 && (highest == 0 || highest > context->uiTemporalId));
  funcs->pfAfterSliceHook =
      layer->bDeblockingParallelFlag && layer->iLoopFilterDisableIdc != 1 && needed ? DeblockSlice : DeblockNothing;
}

}  // namespace wels
