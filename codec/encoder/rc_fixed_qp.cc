// Rate control off: every macroblock of a picture at the layer's QP, moved
// by the temporal layer.

#include "codec/encoder/chroma_qp.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"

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

void WelsRcMbInitFixedQp(sWelsEncCtx* context, SMB* mb, SSlice*) {
  mb->uiLumaQp = static_cast<uint8_t>(Clamp(context->iGlobalQp, 0, 51));
  mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, context->pSvcParam->iChromaQpOffset);
}

}  // namespace wels
