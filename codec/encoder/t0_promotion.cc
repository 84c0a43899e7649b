#include "codec/encoder/t0_promotion.h"

#include <string.h>

#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/slice.h"

namespace wels {

void InsertZeroBitInRbsp(uint8_t* rbsp, int32_t* bytes, int32_t bit) {
  int32_t last = *bytes - 1;
  while (last >= 0 && rbsp[last] == 0) --last;
  if (last < 0) return;
  // The data bits end just before the stop bit.
  int32_t stop = 0;
  while (((rbsp[last] >> stop) & 1) == 0) ++stop;
  const int32_t data_bits = 8 * last + (7 - stop);
  if (bit > data_bits) return;
  std::vector<uint8_t> bits;
  bits.reserve(data_bits + 1);
  for (int32_t i = 0; i < data_bits; ++i) {
    if (i == bit) bits.push_back(0);
    bits.push_back((rbsp[i >> 3] >> (7 - (i & 7))) & 1);
  }
  if (bit == data_bits) bits.push_back(0);
  bits.push_back(1);  // rbsp_stop_one_bit, then zeros to the byte
  const int32_t out_bytes = static_cast<int32_t>((bits.size() + 7) / 8);
  memset(rbsp, 0, out_bytes);
  for (size_t i = 0; i < bits.size(); ++i) rbsp[i >> 3] |= static_cast<uint8_t>(bits[i] << (7 - (i & 7)));
  *bytes = out_bytes;
}

bool WelsPromoteToT0(sWelsEncCtx* context, SSlice* slice, SNalListEntry* nal) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  SDqLayer* layer = context->pCurDqLayer;
  const SWelsSvcRc& rc = context->pWelsSvcRc[d];
  const int32_t t = context->uiTemporalId;
  if (!param->bSceneChangeT0 || param->iRCMode != RC_BITRATE_MODE || context->eSliceType != kSliceTypeP || t == 0 ||
      context->bNeedPrefixNal || param->sSpatialLayers[d].sSliceArgument.uiSliceMode != SM_SINGLE_SLICE ||
      param->iEntropyCodingModeFlag != 0)
    return false;
  const int32_t bytes = nal->iPayloadBytes;
  if (!(rc.iTargetBits < context->iPrevT0TargetBits && bytes > context->iPrevT0Bytes &&
        bytes > 3 * rc.iTargetBits / 16))
    return false;
  if (context->iNumRef0 <= 0 || context->pRefList0[0]->uiTemporalId != 0) return false;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
               "targetBits %d < RefTargetBits %d, && actBits %d > RefActBits %d, && actBits>1.5 targetBits,  changed t%d "
               "to t0",
               rc.iTargetBits, context->iPrevT0TargetBits, bytes * 8, context->iPrevT0Bytes * 8, t);
  SSpatialLayerInternal& internal = context->pSvcParam->sLayerInternals[d];
  internal.iCodingIndex = 0;
  context->uiTemporalId = internal.uiCodingIdx2TemporalId[0];
  layer->sNalHeader.uiTemporalId = context->uiTemporalId;
  if (context->eNalRefIdc == 0) {
    // dec_ref_pic_marking() of a non-IDR reference: adaptive flag 0, where
    // the header writer would have put it.
    const int32_t bit = slice->iHeaderStartBit + slice->iHeaderBitsBeforeMarking - 8 * nal->iPayloadOffset;
    const int32_t before = nal->iPayloadBytes;
    InsertZeroBitInRbsp(nal->pPayload, &nal->iPayloadBytes, bit);
    // The writer moves past a grown unit so that the next one follows it.
    context->pOut->sBsWriter.pCurBuf += nal->iPayloadBytes - before;
  }
  context->eNalRefIdc = 3;
  layer->uiNalRefIdc = 3;
  nal->uiNalRefIdc = 3;
  context->pFuncList->sWelsRcFunc.pfWelsRcTlReinit(context);
  return true;
}

}  // namespace wels
