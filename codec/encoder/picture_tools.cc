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
#include "codec/encoder/screen_partition_choice.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

void DeblockNothing(SDqLayer*, const SEncoderFuncList*, SSlice*) {}
void ScrollHintNothing(const SVAAFrameInfo*, SWelsMD*) {}

// P pictures: the motion searches, their patterns and final cost, the
// intra alternative and the partition choice.
void SelectInterTools(const sWelsEncCtx* context, const SWelsSvcCodingParam* param, SEncoderFuncList* funcs) {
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
  if (context->pVaa == nullptr) return;
  const WelsVP::ScrollReport& scroll = context->pVaa->sScrollDetectInfo;
  if (scroll.bScrollDetectFlag && (scroll.iScrollMvX != 0 || scroll.iScrollMvY != 0))
    funcs->pfScrollHint = WelsSetScrollHint;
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

  const SDqLayer* layer = context->pCurDqLayer;
  const int32_t highest = param->sLayerInternals[context->uiDependencyId].iHighestTemporalId;
  const bool needed = param->bEnableReconDump ||
                      (context->eNalRefIdc != 0 && (highest == 0 || highest > context->uiTemporalId));
  funcs->pfAfterSliceHook =
      layer->bDeblockingParallelFlag && layer->iLoopFilterDisableIdc != 1 && needed ? DeblockSlice : DeblockNothing;
}

}  // namespace wels
