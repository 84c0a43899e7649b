/*
 * Encoding a picture takes two steps here: DecideFrameType picks the type from the analysis flags,
 * the layer's state and the skip request, and SetPictureTypeAndCounters then turns a type into NAL
 * values and counters. Both work on the same per-layer state inside the context's parameters. A
 * forced-IDR flag stays set through the decision and is cleared only by the second step, so
 * repeated decisions before it give an IDR again. AdvanceFrameNum and RollBackFrameNum both depend
 * on bLastFrameWasRef, which is set outside these functions.
 */
#include "codec/encoder/frame_type.h"

#include "codec/api/codec_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/bs_writer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

constexpr int32_t kTypeNalNonIdr = 1;
constexpr int32_t kTypeNalIdr = 5;
constexpr int32_t kTypeRefIdcHighest = 3;
constexpr int32_t kTypeRefIdcHigh = 2;
// A camera scene change turns into an IDR only this many P pictures after
// the last one.
constexpr int32_t kMinFramesSinceIdrForSceneIdr = 15;

// The intra period is tested first, then a scene change, then the forced flag, so the log shows
// scene_change as 0 whenever the period flag is set. The compare with the frame count is strict:
// 15 still gives p_type, 16 gives an IDR.
int32_t CameraFrameType(sWelsEncCtx* context, bool all_layers, int32_t layer, int32_t p_type) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  SSpatialLayerInternal& internal = context->pSvcParam->sLayerInternals[layer];
  const SVAAFrameInfo& vaa = *context->pVaa;
  bool idr_period = false;
  bool scene_change = false;
  if (vaa.bIdrPeriodFlag) {
    idr_period = true;
  } else if (param.bEnableSceneChangeDetect && all_layers &&
             internal.iFramesSinceIdr > kMinFramesSinceIdrForSceneIdr && vaa.bSceneChangeFlag) {
    scene_change = true;
  } else if (!internal.bEncCurFrmAsIdrFlag) {
    return p_type;
  }
  WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
               "encoding videoFrameTypeIDR due to ( bIdrPeriodFlag %d, bSceneChangeFlag %d, bEncCurFrmAsIdrFlag %d )",
               idr_period, scene_change, internal.bEncCurFrmAsIdrFlag);
  return videoFrameTypeIDR;
}

// Long-term slots among the first iLTRRefNum that hold a scene reference.
int32_t SceneLtrCount(const sWelsEncCtx* context, int32_t layer) {
  const SRefList* list = context->ppRefPicListExt[layer];
  int32_t count = 0;
  // A null list counts as no scene references. The bound by kRefListSize keeps the index inside
  // the array even if iLTRRefNum is larger.
  for (int32_t i = 0; list != nullptr && i < context->pSvcParam->iLTRRefNum && i < kRefListSize; ++i) {
    const SPicture* pic = list->pLongRefList[i];
    if (pic != nullptr && pic->bUsedAsRef && pic->bIsLongRef && pic->bIsSceneLTR) ++count;
  }
  return count;
}

int32_t ScreenFrameType(sWelsEncCtx* context, bool all_layers, int32_t layer, int32_t p_type,
                        int32_t skip_request) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const SVAAFrameInfo& vaa = *context->pVaa;
  // These two reasons win over any skip request and any long-term reference setting.
  if (vaa.bIdrPeriodFlag || param.sLayerInternals[layer].bEncCurFrmAsIdrFlag) return videoFrameTypeIDR;
  const bool scene_change = param.bEnableSceneChangeDetect && all_layers && vaa.bSceneChangeFlag;
  // Only a skip request of exactly 1 holds back the scene IDR; a request of 2 still lets it
  // through.
  const bool scene_idr = scene_change && skip_request != 1;
  // Long-term references stand in for scene IDRs only on a lossless link with bEncInitiativeLTR
  // off; otherwise a scene change is answered by an IDR.
  if (!(param.bEnableLongTermReference && param.bIsLosslessLink) || param.bEncInitiativeLTR)
    return scene_idr ? videoFrameTypeIDR : p_type;
  if (scene_change || vaa.eSceneChangeIdc == WelsVP::kSceneChangeLarge) {
    // With iLTRRefNum 2, two scene references already held mean an IDR, while one means p_type
    // with the picture marked as a scene reference. A large change without scene_change never
    // gives an IDR here, even with the slots full.
    if (scene_change && SceneLtrCount(context, layer) == param.iLTRRefNum) return videoFrameTypeIDR;
    context->bCurFrameSceneLtr = true;
  }
  return p_type;
}

// pic_order_cnt_lsb moves by 2 and wraps at MaxPicOrderCntLsb.
void AdvancePoc(const sWelsEncCtx* context, SSpatialLayerInternal* internal) {
  const int32_t max_poc_lsb = 1 << context->pActiveSps->uiLog2MaxPocLsb;
  // With 16 bits the limit is 65536, so 65534 is the last value and the next is 0.
  internal->iPoc = internal->iPoc >= max_poc_lsb - 2 ? 0 : internal->iPoc + 2;
}

// A non-IDR picture: the next POC and frame_num, NAL type 1.
void StepNonIdrPicture(sWelsEncCtx* context, int32_t layer, int32_t slice_type, int32_t ref_idc) {
  AdvancePoc(context, &context->pSvcParam->sLayerInternals[layer]);
  AdvanceFrameNum(context, layer);
  context->eNalType = kTypeNalNonIdr;
  context->eSliceType = slice_type;
  context->eNalRefIdc = ref_idc;
}

}  // namespace

int32_t DecideFrameType(sWelsEncCtx* context, int32_t prepared_layers, int32_t layer, int32_t skip_request) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const bool all_layers = prepared_layers >= param.iSpatialLayerNum;
  // Any nonzero request replaces P by skip; the IDR tests then decide whether p_type is used at
  // all.
  const int32_t p_type = skip_request ? videoFrameTypeSkip : videoFrameTypeP;
  int32_t type;
  if (param.iUsageType == SCREEN_CONTENT_REAL_TIME) {
    type = ScreenFrameType(context, all_layers, layer, p_type, skip_request);
    // Nothing here sets the flag back to false, so it keeps its value until other code clears it.
    if (type == videoFrameTypeIDR) context->bCurFrameSceneLtr = true;
  } else {
    type = CameraFrameType(context, all_layers, layer, p_type);
  }
  if (type == videoFrameTypeIDR) context->pSvcParam->sLayerInternals[layer].iCodingIndex = 0;
  return type;
}

void SetPictureTypeAndCounters(sWelsEncCtx* context, int32_t frame_type, int32_t layer) {
  SSpatialLayerInternal* internal = &context->pSvcParam->sLayerInternals[layer];
  switch (frame_type) {
    case videoFrameTypeIDR:
      internal->iPoc = 0;
      internal->iFrameNum = 0;
      // Clearing the request here makes a forced IDR happen once; left set, it would make each
      // later decision an IDR.
      internal->bEncCurFrmAsIdrFlag = false;
      internal->iFramesSinceIdr = 0;
      internal->iCodingIndex = 0;
      context->eNalType = kTypeNalIdr;
      context->eSliceType = kSliceTypeI;
      context->eNalRefIdc = kTypeRefIdcHighest;
      break;
    case videoFrameTypeI:
      StepNonIdrPicture(context, layer, kSliceTypeI, kTypeRefIdcHighest);
      break;
    case videoFrameTypeP:
      ++internal->iFramesSinceIdr;
      StepNonIdrPicture(context, layer, kSliceTypeP, kTypeRefIdcHigh);
      break;
    default:
      break;
  }
}

void AdvanceFrameNum(sWelsEncCtx* context, int32_t layer) {
  SSpatialLayerInternal* internal = &context->pSvcParam->sLayerInternals[layer];
  // The step belongs to the previous picture: frame_num moves only if that one was a reference.
  // Clearing the flag afterwards keeps a second call from stepping again.
  if (context->bLastFrameWasRef[layer]) {
    const int32_t max_frame_num = 1 << context->pActiveSps->uiLog2MaxFrameNum;
    internal->iFrameNum = internal->iFrameNum >= max_frame_num - 1 ? 0 : internal->iFrameNum + 1;
  }
  context->bLastFrameWasRef[layer] = false;
}

void RollBackFrameNum(sWelsEncCtx* context, int32_t layer) {
  SSpatialLayerInternal* internal = &context->pSvcParam->sLayerInternals[layer];
  // AdvanceFrameNum clears this flag, so a rollback takes effect only after the flag has been set
  // again. As it stays set here, two calls in a row step back twice.
  if (!context->bLastFrameWasRef[layer]) return;
  const int32_t max_frame_num = 1 << context->pActiveSps->uiLog2MaxFrameNum;
  internal->iFrameNum = internal->iFrameNum == 0 ? max_frame_num - 1 : internal->iFrameNum - 1;
}

void ResetFrameOutput(sWelsEncCtx* context) {
  SWelsEncoderOutput* out = context->pOut;
  context->iFrameBsPos = 0;
  out->iNalIndex = 0;
  out->iLayerBsIndex = 0;
  InitBits(&out->sBsWriter, out->pBsBuffer, out->iBsBufferSize);
}

}  // namespace wels
