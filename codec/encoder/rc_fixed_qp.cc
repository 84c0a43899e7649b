// Rate control off: every macroblock of a picture at the layer's QP, moved
// by the temporal layer.

#include "codec/encoder/chroma_qp.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int32_t WelsRcTlQpOffset(const sWelsEncCtx* context, int32_t qp) {
  const int32_t stages = context->pSvcParam->iGopStages;
  if (stages == 0) return qp;
  const int32_t tid = context->uiTemporalId;
  return Clamp(tid > 0 ? qp + tid - stages : qp - stages - 2, 1, 51);
}

// Adaptive quantisation would move a P picture's QP by the analysis's
// average offset; the analysis that makes the offsets is not built, so the
// picture keeps the layer's QP.
void WelsRcPictureInitDisable(sWelsEncCtx* context, int64_t) {
  const int32_t layer = context->uiDependencyId;
  const int32_t qp = Clamp(WelsRcTlQpOffset(context, context->pSvcParam->sSpatialLayers[layer].iDLayerQp), 0, 51);
  context->iGlobalQp = qp;
  context->pWelsSvcRc[layer].iAverageFrameQp = qp;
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

void WelsRcMbInitFixedQp(sWelsEncCtx* context, SMB* mb, SSlice*) {
  mb->uiLumaQp = static_cast<uint8_t>(Clamp(context->iGlobalQp, 0, 51));
  mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, context->pSvcParam->iChromaQpOffset);
}

}  // namespace wels
