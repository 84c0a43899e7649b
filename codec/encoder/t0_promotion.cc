#include "codec/encoder/t0_promotion.h"

#include <string.h>

#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/slice.h"

namespace wels {

namespace {

// The first `count` bits of rbsp with a zero bit put in at `bit` (at the
// end when bit is count).
std::vector<uint8_t> BitsWithZeroAt(const uint8_t* rbsp, int32_t count, int32_t bit) {
  std::vector<uint8_t> bits;
  bits.reserve(count + 9);
  for (int32_t i = 0; i < count; ++i) {
    if (i == bit) bits.push_back(0);
    bits.push_back((rbsp[i >> 3] >> (7 - (i & 7))) & 1);
  }
  if (bit == count) bits.push_back(0);
  return bits;
}

// Writes whole bytes of bits (a multiple of 8) from the start of rbsp.
void PackBits(const std::vector<uint8_t>& bits, uint8_t* rbsp) {
  memset(rbsp, 0, bits.size() / 8);
  for (size_t i = 0; i < bits.size(); ++i) rbsp[i >> 3] |= static_cast<uint8_t>(bits[i] << (7 - (i & 7)));
}

// dec_ref_pic_marking() of a non-IDR reference, adaptive flag 0, where the
// header writer would have put it, into a closed slice unit whose payload
// began `offset` bytes into the slice's writer.
void InsertMarking(const SWelsSvcCodingParam& param, const SSlice& slice, int32_t offset, uint8_t* payload,
                   int32_t* bytes) {
  const int32_t bit = slice.iHeaderStartBit + slice.iHeaderBitsBeforeMarking - 8 * offset;
  if (param.iEntropyCodingModeFlag != 0) {
    InsertZeroBitInCabacHeader(payload, bytes, bit, slice.iHeaderStartBit + slice.iHeaderBits - 8 * offset);
  } else {
    InsertZeroBitInRbsp(payload, bytes, bit);
  }
}

}  // namespace

void InsertZeroBitInRbsp(uint8_t* rbsp, int32_t* bytes, int32_t bit) {
  int32_t last = *bytes - 1;
  while (last >= 0 && rbsp[last] == 0) --last;
  if (last < 0) return;
  // The data bits end just before the stop bit.
  int32_t stop = 0;
  while (((rbsp[last] >> stop) & 1) == 0) ++stop;
  const int32_t data_bits = 8 * last + (7 - stop);
  if (bit > data_bits) return;
  std::vector<uint8_t> bits = BitsWithZeroAt(rbsp, data_bits, bit);
  bits.push_back(1);  // rbsp_stop_one_bit, then zeros to the byte
  while (bits.size() % 8 != 0) bits.push_back(0);
  PackBits(bits, rbsp);
  *bytes = static_cast<int32_t>(bits.size() / 8);
}

void InsertZeroBitInCabacHeader(uint8_t* rbsp, int32_t* bytes, int32_t bit, int32_t header_bits) {
  if (bit > header_bits) return;
  std::vector<uint8_t> bits = BitsWithZeroAt(rbsp, header_bits, bit);
  while (bits.size() % 8 != 0) bits.push_back(1);  // cabac_alignment_one_bit
  const int32_t data_start = (header_bits + 7) / 8;
  const int32_t header_bytes = static_cast<int32_t>(bits.size() / 8);
  // A header that ended on a byte boundary gains a byte: the slice data moves.
  if (header_bytes > data_start) memmove(rbsp + header_bytes, rbsp + data_start, *bytes - data_start);
  PackBits(bits, rbsp);
  *bytes += header_bytes - data_start;
}

bool WelsPromoteToT0(sWelsEncCtx* context, SSlice* slice, SNalListEntry* nal) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  SDqLayer* layer = context->pCurDqLayer;
  const SWelsSvcRc& rc = context->pWelsSvcRc[d];
  const int32_t t = context->uiTemporalId;
  if (!param->bSceneChangeT0 || param->iRCMode != RC_BITRATE_MODE || context->eSliceType != kSliceTypeP || t == 0 ||
      context->bNeedPrefixNal || param->sSpatialLayers[d].sSliceArgument.uiSliceMode != SM_SINGLE_SLICE)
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
    const int32_t before = nal->iPayloadBytes;
    InsertMarking(*param, *slice, nal->iPayloadOffset, nal->pPayload, &nal->iPayloadBytes);
    // The writer moves past a grown unit so that the next one follows it.
    context->pOut->sBsWriter.pCurBuf += nal->iPayloadBytes - before;
  }
  context->eNalRefIdc = 3;
  layer->uiNalRefIdc = 3;
  nal->uiNalRefIdc = 3;
  context->pFuncList->sWelsRcFunc.pfWelsRcTlReinit(context);
  return true;
}

bool ChangeToTemporalLayer0(sWelsEncCtx* context, int32_t slices) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  SDqLayer* layer = context->pCurDqLayer;
  const int32_t t = context->uiTemporalId;
  if (!param->bSceneChangeT0 || t == 0 || context->eSliceType != kSliceTypeP || param->iRCMode != RC_BITRATE_MODE ||
      context->iNumRef0 <= 0 || context->pRefList0[0]->uiTemporalId != 0)
    return false;
  int64_t bytes = 0;
  for (int32_t i = 0; i < slices; ++i) {
    const SWelsSliceBs& bs = layer->ppSliceInLayer[i]->sSliceBs;
    if (bs.uiBsPos == 0) continue;
    if (bs.iNalIndex > 1) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "pSliceBs->iNalIndex = %d, >1, cannot be changed to t0",
                   bs.iNalIndex);
      return false;
    }
    bytes += bs.iNalLen[0];
  }
  const int32_t target = context->pWelsSvcRc[d].iTargetBits;
  if (!(target < context->iPrevT0TargetBits && bytes > context->iPrevT0Bytes && bytes > 3 * target / 16)) return false;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
               "targetBits %d < RefTargetBits %d, && actBits %d > refActBits %d, && actBits>1.5 targetBits changed t%d "
               "to t0",
               target, context->iPrevT0TargetBits, static_cast<int32_t>(bytes * 8), context->iPrevT0Bytes * 8, t);
  SSpatialLayerInternal& internal = context->pSvcParam->sLayerInternals[d];
  internal.iCodingIndex = 0;
  context->uiTemporalId = internal.uiCodingIdx2TemporalId[0];
  layer->sNalHeader.uiTemporalId = context->uiTemporalId;
  const bool add_marking = context->eNalRefIdc == 0;
  context->eNalRefIdc = 3;
  layer->uiNalRefIdc = 3;
  for (int32_t i = 0; i < slices; ++i) {
    SSlice* slice = layer->ppSliceInLayer[i];
    SWelsSliceBs& bs = slice->sSliceBs;
    if (bs.uiBsPos == 0) continue;
    // The slice's unit again from its raw copy: the thread's writer has
    // since coded other slices.
    SNalListEntry nal = bs.sNalList[0];
    if (bs.iBsRawNalLen != nal.iPayloadBytes || (add_marking && bs.iBsRawNalLen >= bs.uiSize)) break;
    nal.pPayload = bs.pBsRawNal;
    nal.uiNalRefIdc = 3;
    if (add_marking) InsertMarking(*param, *slice, nal.iPayloadOffset, nal.pPayload, &nal.iPayloadBytes);
    int32_t length = 0;
    if (WelsEncodeNal(&nal, &layer->sNalHeader, bs.uiSize, bs.pBs, &length) != ENC_RETURN_SUCCESS) break;
    bs.sNalList[0] = nal;
    bs.iBsRawNalLen = nal.iPayloadBytes;
    bs.iNalLen[0] = length;
    bs.uiBsPos = length;
  }
  return true;
}

}  // namespace wels
