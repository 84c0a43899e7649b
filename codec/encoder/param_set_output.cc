/*
 * Writes sequence and picture parameter sets as NAL units into the frame output and describes them
 * in the frame's layer infos. Each unit is first built as a raw RBSP in pOut, then encapsulated at
 * iFrameBsPos, which moves on by its size. CloseDescription then records a group of units and aims
 * the next description behind them. The sets go out together in one description, as one SPS and
 * one PPS for a simulcast layer, or repeated for each spatial picture. The parameter set strategy
 * supplies the id changes, so where an id is advanced, that happens before its set is written.
 */
#include "codec/encoder/param_set_output.h"

#include "codec/common/trace.h"
#include "codec/encoder/bs_writer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/paraset_strategy.h"

namespace wels {
namespace {

constexpr int32_t kNalSps = 7;
constexpr int32_t kNalPps = 8;
constexpr int32_t kNalSubsetSps = 15;
constexpr uint8_t kNalRefIdcHighest = 3;

IWelsParametersetStrategy* Strategy(sWelsEncCtx* context) { return context->pFuncList->pParametersetStrategy; }

// Opens a unit, lets `write` put its RBSP into the raw access unit, closes
// it and encapsulates it at the end of the frame output.
template <typename Write>
int32_t WriteUnit(sWelsEncCtx* context, int32_t type, Write write, int32_t* bytes) {
  // The count is cleared first, so a failure to open or close the unit reports zero bytes to a
  // caller that adds it up.
  SWelsEncoderOutput* out = context->pOut;
  *bytes = 0;
  int32_t ret = WelsLoadNal(out, type, kNalRefIdcHighest);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  write(&out->sBsWriter);
  ret = WelsUnloadNal(out);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  // Closing the unit has moved iNalIndex past it, so its entry is at iNalIndex - 1. The null layer
  // header is enough because types 7, 8 and 15 have a single header byte. The capacity passed is
  // what remains of the frame buffer.
  ret = WelsEncodeNal(&out->sNalList[out->iNalIndex - 1], nullptr, context->iFrameBsSize - context->iFrameBsPos,
                      context->pFrameBs + context->iFrameBsPos, bytes);
  // Moves only on success, so the next unit overwrites whatever a failed one may have left.
  if (ret == ENC_RETURN_SUCCESS) context->iFrameBsPos += *bytes;
  return ret;
}

// Fills a parameter-set description and aims the next one behind it; false
// when the frame has no description left for it.
bool CloseDescription(sWelsEncCtx* context, SLayerBsInfo** layer, int32_t* layer_count, int32_t nal_count,
                      int32_t frame_type, uint8_t spatial_id) {
  if (*layer_count >= MAX_LAYER_NUM_OF_FRAME) return false;
  SLayerBsInfo* info = *layer;
  info->uiTemporalId = 0;
  info->uiSpatialId = spatial_id;
  info->uiQualityId = 0;
  info->uiLayerType = 0;
  info->eFrameType = frame_type;
  info->iSubSeqId = 0;
  info->iNalCount = nal_count;
  ++*layer_count;
  // For the last description `layer` stays where it is, because stepping on would point past the
  // array. The raised count is what makes later callers refuse.
  if (*layer_count < MAX_LAYER_NUM_OF_FRAME) {
    SLayerBsInfo* next = info + 1;
    // Call this only after the units are in the output: iFrameBsPos must already be the place
    // where the next description's data begins.
    next->pBsBuf = context->pFrameBs + context->iFrameBsPos;
    // All descriptions share one array of unit lengths. If this one has 3 units, the next one's
    // lengths start 3 entries further on.
    next->pNalLengthInByte = info->pNalLengthInByte + nal_count;
    *layer = next;
  }
  return true;
}

// Logs the number of descriptions that would have been needed and returns `code`, since the
// callers answer this case with different values.
int32_t TooManyDescriptions(sWelsEncCtx* context, int32_t layer_count, int32_t code) {
  WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "WriteSavcParaset(), iLayerNum(%d) > MAX_LAYER_NUM_OF_FRAME(%d)!",
               layer_count, MAX_LAYER_NUM_OF_FRAME);
  return code;
}

void AdvanceIdrPicId(sWelsEncCtx* context, int32_t layer) {
  ++context->pSvcParam->sLayerInternals[layer].uiIdrPicId;
}

// Units `first`..`first + count - 1` of one writer as one description.
template <typename WriteOne>
int32_t WriteDescription(sWelsEncCtx* context, int32_t count, WriteOne write_one, SLayerBsInfo** layer,
                         int32_t* layer_count, int32_t* bytes, int32_t frame_type, uint8_t spatial_id) {
  // Tested before any unit is written, so no bytes enter the output without a description to cover
  // them.
  if (*layer_count >= MAX_LAYER_NUM_OF_FRAME) return ENC_RETURN_UNEXPECTED;
  for (int32_t i = 0; i < count; ++i) {
    int32_t written = 0;
    const int32_t ret = write_one(i, &written);
    // An early return leaves the description open and the count unchanged, although units written
    // before the failure are already in the output and in `bytes`.
    if (ret != ENC_RETURN_SUCCESS) return ret;
    (*layer)->pNalLengthInByte[i] = written;
    *bytes += written;
  }
  CloseDescription(context, layer, layer_count, count, frame_type, spatial_id);
  return ENC_RETURN_SUCCESS;
}

}  // namespace

int32_t WelsWriteSpsNal(sWelsEncCtx* context, int32_t sps_index, int32_t* bytes) {
  IWelsParametersetStrategy* strategy = Strategy(context);
  // The record asked for: the strategies without lists answer 0 for every
  // index, which would repeat layer 0's SPS for every simulcast layer.
  const SeqParamSet* sps = &context->pSpsArray[sps_index];
  return WriteUnit(
      context, kNalSps,
      [&](SBsWriter* bs) { WriteSeqParamSetRbsp(sps, bs, strategy->IdDeltaTable(PARA_SET_TYPE_AVCSPS)); }, bytes);
}

int32_t WelsWritePpsNal(sWelsEncCtx* context, int32_t pps_index, int32_t* bytes) {
  IWelsParametersetStrategy* strategy = Strategy(context);
  PicParamSet* pps = &context->pPPSArray[pps_index];
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  // The stored PPS is modified before it is written, so the picture size fields and their flag go
  // out as set here.
  pps->bPicSizeInPps = param.bEnableRCC;
  context->iRccPpsId = 0;
  if (param.bEnableRCC) {
    // Rounds up to whole macroblocks: a width of 176 gives 11 and 180 gives 12. The size is that
    // of layer 0 for every PPS index.
    pps->iPicMbWidth = static_cast<int16_t>((param.sSpatialLayers[0].iVideoWidth + 15) >> 4);
    pps->iPicMbHeight = static_cast<int16_t>((param.sSpatialLayers[0].iVideoHeight + 15) >> 4);
    // The id as the receiver sees it: the stored id plus the strategy's delta. Without RCC it
    // stays at the 0 set above.
    context->iRccPpsId = static_cast<int32_t>(pps->iPpsId) + strategy->PpsIdDelta(pps_index);
  }
  return WriteUnit(context, kNalPps, [&](SBsWriter* bs) { WritePicParamSetRbsp(pps, bs, strategy); }, bytes);
}

// Writes SPS, then subset SPS, then PPS, because a PPS refers to a sequence set that should be
// known by then. `nal_lengths` needs room for one entry per set. The first failure ends all the
// loops through `ret`.
int32_t WelsWriteParameterSets(sWelsEncCtx* context, int32_t* nal_lengths, int32_t* nal_count, int32_t* bytes) {
  if (context == nullptr || context->pFuncList == nullptr || Strategy(context) == nullptr) {
    return ENC_RETURN_UNEXPECTED;
  }
  IWelsParametersetStrategy* strategy = Strategy(context);
  int32_t count = 0;
  int32_t total = 0;
  int32_t written = 0;
  int32_t ret = ENC_RETURN_SUCCESS;
  // Only state 0 sends the sequence sets again. In any other state the call writes picture
  // parameter sets alone.
  if (context->iParasetState == 0) {
    for (int32_t i = 0; i < context->iSpsCount && ret == ENC_RETURN_SUCCESS; ++i) {
      // Comes before the write, because the writer takes its id delta from the strategy's table.
      strategy->AdvanceId(static_cast<int32_t>(context->pSpsArray[i].uiSpsId), PARA_SET_TYPE_AVCSPS);
      ret = WelsWriteSpsNal(context, i, &written);
      // Stored and counted even when the write failed, in which case the loop condition ends the
      // run and `ret` reaches the caller.
      nal_lengths[count++] = written;
      total += written;
    }
    for (int32_t i = 0; i < context->iSubsetSpsCount && ret == ENC_RETURN_SUCCESS; ++i) {
      const SubsetSeqParamSet* subset = &context->pSubsetArray[i];
      strategy->AdvanceId(static_cast<int32_t>(subset->sSps.uiSpsId), PARA_SET_TYPE_SUBSETSPS);
      ret = WriteUnit(
          context, kNalSubsetSps,
          [&](SBsWriter* bs) {
            WriteSubsetSeqParamSetRbsp(subset, bs, strategy->IdDeltaTable(PARA_SET_TYPE_SUBSETSPS));
          },
          &written);
      nal_lengths[count++] = written;
      total += written;
    }
  }
  // Has to precede the loop, which reads iPpsCount and the PPS array from the context the strategy
  // has just been given.
  if (ret == ENC_RETURN_SUCCESS) strategy->ExpandPpsList(context);
  for (int32_t i = 0; i < context->iPpsCount && ret == ENC_RETURN_SUCCESS; ++i) {
    // A long-term recovery keeps the PPS ids the receiver knows.
    if (context->iParasetState != 2) {
      strategy->AdvanceId(static_cast<int32_t>(context->pPPSArray[i].iPpsId), PARA_SET_TYPE_PPS);
    }
    ret = WelsWritePpsNal(context, i, &written);
    nal_lengths[count++] = written;
    total += written;
  }
  *nal_count = count;
  *bytes = total;
  return ret;
}

int32_t WelsWriteParasetLayer(sWelsEncCtx* context, int32_t /*spatial_pictures*/, SLayerBsInfo** layer,
                              int32_t* layer_count, int32_t* bytes, int32_t frame_type) {
  if (*layer_count >= MAX_LAYER_NUM_OF_FRAME) return TooManyDescriptions(context, *layer_count + 1, 1);
  int32_t count = 0;
  int32_t written = 0;
  // The lengths go straight into the open description's part of the shared array, so closing it
  // needs just the count.
  const int32_t ret = WelsWriteParameterSets(context, (*layer)->pNalLengthInByte, &count, &written);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  // An IDR picture gets a new idr_pic_id in every spatial layer. The step comes after the sets are
  // written, so a failed write leaves the ids alone.
  if (frame_type == videoFrameTypeIDR) {
    for (int32_t d = 0; d < context->pSvcParam->iSpatialLayerNum; ++d) AdvanceIdrPicId(context, d);
  }
  *bytes += written;
  CloseDescription(context, layer, layer_count, count, frame_type, 0);
  return ENC_RETURN_SUCCESS;
}

int32_t WelsWriteSimulcastParaset(sWelsEncCtx* context, int32_t spatial_id, SLayerBsInfo** layer,
                                  int32_t* layer_count, int32_t* bytes, int32_t frame_type) {
  // Two descriptions are needed, one for the SPS and one for the PPS. Checking for both at once
  // avoids sending an SPS whose PPS no longer fits.
  if (*layer_count + 2 > MAX_LAYER_NUM_OF_FRAME) return TooManyDescriptions(context, *layer_count + 2, 1);
  IWelsParametersetStrategy* strategy = Strategy(context);
  // The map names the SPS and PPS that belong to this spatial layer, and only those two are
  // written.
  const SDqIdc& map = context->pDqIdcMap[spatial_id];
  strategy->AdvanceId(static_cast<int32_t>(context->pSpsArray[map.iSpsId].uiSpsId), PARA_SET_TYPE_AVCSPS);
  int32_t ret = WriteDescription(
      context, 1, [&](int32_t, int32_t* written) { return WelsWriteSpsNal(context, map.iSpsId, written); }, layer,
      layer_count, bytes, frame_type, 0);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  strategy->AdvanceId(static_cast<int32_t>(context->pPPSArray[map.iPpsId].iPpsId), PARA_SET_TYPE_PPS);
  return WriteDescription(
      context, 1, [&](int32_t, int32_t* written) { return WelsWritePpsNal(context, map.iPpsId, written); }, layer,
      layer_count, bytes, frame_type, 0);
}

int32_t WriteSavcParaset(sWelsEncCtx* context, int32_t spatial_pictures, SLayerBsInfo** layer, int32_t* layer_count,
                         int32_t* bytes, int32_t frame_type) {
  IWelsParametersetStrategy* strategy = Strategy(context);
  // With no spatial picture nothing is written, but the PPS list is still expanded.
  if (spatial_pictures == 0) {
    strategy->ExpandPpsList(context);
    return ENC_RETURN_SUCCESS;
  }
  // Each picture takes one SPS and one PPS description. With 1 in use and 2 pictures, 1 + 2 * 2 =
  // 5 must fit.
  if (*layer_count + 2 * spatial_pictures > MAX_LAYER_NUM_OF_FRAME) {
    return TooManyDescriptions(context, *layer_count + 2 * spatial_pictures, ENC_RETURN_UNEXPECTED);
  }
  // All SPS descriptions precede the first PPS description: for two pictures the order is SPS 0,
  // SPS 1, PPS 0, PPS 1. Each of them repeats the full list of sets.
  for (int32_t k = 0; k < spatial_pictures; ++k) {
    if (frame_type == videoFrameTypeIDR) AdvanceIdrPicId(context, k);
    const int32_t ret = WriteDescription(
        context, context->iSpsCount, [&](int32_t i, int32_t* written) { return WelsWriteSpsNal(context, i, written); },
        layer, layer_count, bytes, frame_type, static_cast<uint8_t>(k));
    if (ret != ENC_RETURN_SUCCESS) return ret;
  }
  strategy->ExpandPpsList(context);
  for (int32_t k = 0; k < spatial_pictures; ++k) {
    const int32_t ret = WriteDescription(
        context, context->iPpsCount, [&](int32_t i, int32_t* written) { return WelsWritePpsNal(context, i, written); },
        layer, layer_count, bytes, frame_type, static_cast<uint8_t>(k));
    if (ret != ENC_RETURN_SUCCESS) return ret;
  }
  return ENC_RETURN_SUCCESS;
}

// Produces a frame that holds parameter sets only, so it sets up the writer, the unit list and the
// output position itself instead of continuing a frame in progress.
int32_t WelsEncoderEncodeParameterSets(sWelsEncCtx* context, SWelsFrameBsInfo* out) {
  if (context == nullptr || out == nullptr || context->pOut == nullptr) return ENC_RETURN_UNEXPECTED;
  SLayerBsInfo* layer = &out->sLayerInfo[0];
  layer->pBsBuf = context->pFrameBs;
  // The first description starts at the head of the length array; CloseDescription derives later
  // starts from it.
  layer->pNalLengthInByte = context->pOut->pNalLen;
  InitBits(&context->pOut->sBsWriter, context->pOut->pBsBuffer, context->pOut->iBsBufferSize);
  // Writer, unit index and frame position have to be reset together. A stale index would use up
  // list entries, and a stale position would put the units away from pBsBuf.
  context->pOut->iNalIndex = 0;
  context->iFrameBsPos = 0;
  int32_t count = 0;
  int32_t bytes = 0;
  const int32_t ret = WelsWriteParameterSets(context, layer->pNalLengthInByte, &count, &bytes);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  int32_t layers = 0;
  // Cannot run out of descriptions here, since the count starts at 0. The call also prepares the
  // second description, although iLayerNum reports one.
  CloseDescription(context, &layer, &layers, count, videoFrameTypeInvalid, 0);
  out->iLayerNum = 1;
  // The frame contains no picture, so it gets the invalid frame type, as does its one description.
  out->eFrameType = videoFrameTypeInvalid;
  out->iFrameSizeInBytes = bytes;
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
