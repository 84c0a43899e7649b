// Rate control off: every macroblock of a picture at the layer's QP, moved
// by the temporal layer and, with adaptive quantisation, by the analysis's
// offsets; the delivery-driven mode steps the picture QP instead.

#include "codec/encoder/chroma_qp.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

// The lower bound wins: without rate control the QP range is not checked.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  v = v > hi ? hi : v;
  return v < lo ? lo : v;
}

// Whether the analysis's adaptive-quantisation offsets move this picture.
bool AdaptiveQuantP(const sWelsEncCtx* context) {
  return context->pSvcParam->bEnableAdaptiveQuant && context->eSliceType == kSliceTypeP;
}

}  // namespace

int32_t WelsRcTlQpOffset(const sWelsEncCtx* context, int32_t qp) {
  const int32_t stages = context->pSvcParam->iGopStages;
  if (stages == 0) return qp;
  const int32_t tid = context->uiTemporalId;
  return Clamp(tid > 0 ? qp + tid - stages : qp - stages - 2, 1, 51);
}

// With adaptive quantisation a P picture's QP moves by the analysis's
// average offset, taken as hundredths here (so any offset above 0 lowers it
// by one), within the layer's QP range.
void WelsRcPictureInitDisable(sWelsEncCtx* context, int64_t) {
  const int32_t layer = context->uiDependencyId;
  SWelsSvcRc& rc = context->pWelsSvcRc[layer];
  int32_t qp = WelsRcTlQpOffset(context, context->pSvcParam->sSpatialLayers[layer].iDLayerQp);
  if (AdaptiveQuantP(context)) {
    const float average = context->pVaa->sAdaptiveQuantParam.fAverMotionTextureIndexToDeltaQp;
    qp = Clamp(static_cast<int32_t>((100.0f * qp - average) / 100.0f), rc.iMinQp, rc.iMaxQp);
  }
  qp = Clamp(qp, 0, 51);
  context->iGlobalQp = qp;
  rc.iAverageFrameQp = qp;
}

// Delivery-driven: a step down after a good delivery, two up otherwise,
// above a floor that rises with the scene change.
void WelsRcPictureInitDelivery(sWelsEncCtx* context, int64_t) {
  SWelsSvcRc& rc = context->pWelsSvcRc[context->uiDependencyId];
  const int32_t idc = context->pVaa->eSceneChangeIdc;
  const int32_t floor = rc.iMinQp + (idc == WelsVP::kSceneChangeLarge ? 2 : idc == WelsVP::kSceneChangeMedium ? 1 : 0);
  int32_t q = context->sCoreState.bDeliveryFlag ? context->iGlobalQp - 1 : context->iGlobalQp + 2;
  q = q < floor ? floor : (q < rc.iMaxQp ? q : rc.iMaxQp);
  context->iGlobalQp = rc.iMinFrameQp = rc.iMaxFrameQp = rc.iAverageFrameQp = q;
}

// With adaptive quantisation a P picture's macroblock moves by its own
// offset of the analysis, within the layer's QP range.
void WelsRcMbInitFixedQp(sWelsEncCtx* context, SMB* mb, SSlice*) {
  int32_t qp = Clamp(context->iGlobalQp, 0, 51);
  if (AdaptiveQuantP(context)) {
    const auto* offsets =
        static_cast<const float*>(context->pVaa->sAdaptiveQuantParam.pMotionTextureIndexToDeltaQp);
    const SWelsSvcRc& rc = context->pWelsSvcRc[context->uiDependencyId];
    const float offset = offsets != nullptr ? offsets[mb->iMbIdx] : 0.0f;
    qp = Clamp(Clamp(static_cast<int32_t>(context->iGlobalQp + offset), rc.iMinQp, rc.iMaxQp), 0, 51);
  }
  mb->uiLumaQp = static_cast<uint8_t>(qp);
  mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, context->pSvcParam->iChromaQpOffset);
}

}  // namespace wels
