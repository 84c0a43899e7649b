/*
 * Codes one input frame into H.264 NAL units, spatial picture by spatial picture.
 * WelsEncoderEncodeExt takes the picture list from the preprocessor, gets a frame type and any
 * parameter sets from PrepareEncoderFrame, and hands the pictures to CodeSpatialPicture. That
 * function sets up layer, references and rate control, codes the slices on this thread or through
 * tasks, then files the reconstruction. Units are built in pOut and encapsulated into pFrameBs,
 * where iFrameBsPos marks the end of the output so far. Errors travel both as return values and in
 * iEncodeResult, and ENC_RETURN_CORRECTED means that an IDR picture has been or will be forced.
 */
#include "codec/encoder/frame_driver.h"

#include <string.h>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/common/trace.h"
#include "codec/common/utils.h"
#include "codec/encoder/deblocking.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/dynamic_slicing.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/frame_type.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_set_output.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/picture_tools.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/recon_dump.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/ref_strategy.h"
#include "codec/encoder/ref_syntax.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_coding.h"
#include "codec/encoder/slice_list.h"
#include "codec/encoder/slice_segment.h"
#include "codec/encoder/slice_threading.h"
#include "codec/encoder/t0_promotion.h"
#include "codec/encoder/task_manage.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

constexpr int32_t kDriverNalSlice = 1;
constexpr int32_t kDriverNalIdr = 5;
constexpr int32_t kDriverNalFiller = 12;
constexpr int32_t kDriverNalPrefix = 14;
constexpr int32_t kDriverNalScalable = 20;
// Given by ChooseNalType to the first P picture coded after PrepareEncoderFrame has written
// parameter sets outside an IDR picture and left iParasetState at 3.
constexpr int32_t kDriverNalAfterPps = 22;
// Table entry for a coding index at which a layer has no temporal id. In simulcast,
// WelsEncoderEncodeExt steps such a layer's index on before coding starts.
constexpr uint8_t kDriverNoTemporalId = 255;

SSpatialLayerInternal& Internal(sWelsEncCtx* context, int32_t did) { return context->pSvcParam->sLayerInternals[did]; }

// The mask stands in for a modulo, so uiGopSize must be a power of two. With a GOP of 4, coding
// index 6 gives 6 & 3 = 2 and reads the third table entry.
uint8_t TemporalIdOfCodingIndex(const SWelsSvcCodingParam* param, int32_t did) {
  const SSpatialLayerInternal& layer = param->sLayerInternals[did];
  return layer.uiCodingIdx2TemporalId[layer.iCodingIndex & (param->uiGopSize - 1)];
}

// Intra types get fixed ids. A P picture gets 2 when it is flagged as a scene long-term picture,
// otherwise 3 plus its temporal id, so temporal id 2 gives 5. The id depends on uiTemporalId,
// which must already be that of the current picture.
int32_t SubSeqId(const sWelsEncCtx* context, int32_t frame_type) {
  switch (frame_type) {
    case videoFrameTypeIDR:
      return 0;
    case videoFrameTypeI:
      return 1;
    case videoFrameTypeP:
      return context->bCurFrameSceneLtr ? 2 : 3 + context->uiTemporalId;
    default:
      return 7;
  }
}

// Encapsulates the last closed NAL entry at the end of the frame output.
int32_t EncapsulateLastNal(sWelsEncCtx* context, const SLayerNalHeader* header, int32_t* written) {
  // Takes the entry at iNalIndex - 1, so WelsUnloadNal must have closed a unit first. The room
  // offered is what is left of the frame buffer after iFrameBsPos.
  SWelsEncoderOutput* out = context->pOut;
  const int32_t ret = WelsEncodeNal(&out->sNalList[out->iNalIndex - 1], header,
                                    context->iFrameBsSize - context->iFrameBsPos, context->pFrameBs + context->iFrameBsPos,
                                    written);
  // The position moves only on success, so after a failure the frame's valid bytes still end where
  // they did before the call.
  if (ret == ENC_RETURN_SUCCESS) context->iFrameBsPos += *written;
  return ret;
}

// The layer's PPS and SPS in every slice header, and the layer record's
// values for the current picture.
void WelsInitLayerSliceHeaders(sWelsEncCtx* context, SDqLayer* layer, int32_t did) {
  // Copies eNalType, eNalRefIdc, eSliceType, uiTemporalId and the line sizes of pEncPic and
  // pDecPic, so CodeSpatialPicture has to set all of these before the call.
  const SWelsSvcCodingParam* param = context->pSvcParam;
  IWelsParametersetStrategy* strategy = context->pFuncList->pParametersetStrategy;
  const SDqIdc& idc = context->pDqIdcMap[did];
  // Adding 56 instead of subtracting 1 keeps the dividend from going below zero: id 0 gives 56, id
  // 1 gives 0, and id 58 gives 114 % 57 = 0 again.
  const int32_t cycle = (Internal(context, did).uiIdrPicId + 56) % 57;  // (uiIdrPicId - 1) modulo 57
  const PicParamSet* pps = &context->pPPSArray[strategy->PpsIndexForIdr(idc.iPpsId, cycle)];
  const bool scalable = context->eNalType == kDriverNalScalable;
  const int32_t slices = SliceCountInFrame(layer);
  // Bounded by the allocated records as well as by the slice count, because ppSliceInLayer is
  // indexed directly.
  for (int32_t i = 0; i < slices && i < layer->iMaxSliceNum; ++i) {
    SSlice* slice = layer->ppSliceInLayer[i];
    SWelsSliceHeader& header = slice->sSliceHeaderExt.sSliceHeader;
    header.pPps = pps;
    header.pSps = &context->pSpsArray[idc.iSpsId];
    // A subset SPS applies to upper spatial layers of a scalable stream. The base layer and
    // simulcast layers, which are plain AVC streams, get null.
    header.pSubsetSps = did > 0 && !param->bSimulcastAVC && context->pSubsetArray != nullptr
                            ? &context->pSubsetArray[idc.iSpsId]
                            : nullptr;
    slice->bSliceHeaderExtFlag = scalable;
  }
  layer->iLayerNalType = context->eNalType;
  layer->uiNalRefIdc = static_cast<uint8_t>(context->eNalRefIdc);
  layer->sNalHeader.uiDependencyId = static_cast<uint8_t>(did);
  layer->sNalHeader.uiTemporalId = context->uiTemporalId;
  // True for any intra picture, whatever its NAL type. Upper layers need this, since their slices
  // use type 20 for IDR and other pictures alike.
  layer->sNalHeader.bIdrFlag = context->eNalType == kDriverNalIdr || context->eSliceType == kSliceTypeI;
  layer->sNalHeader.bDiscardableFlag = false;
  // Every slice of an intra picture runs the intra loops; the flags are set
  // here, before slice tasks that read them start.
  layer->bIdrLayer = context->eSliceType == kSliceTypeI;
  layer->bEnableIBC = context->pSvcParam->bEnableIBC;
  for (int32_t p = 0; p < 3; ++p) {
    layer->iEncStride[p] = context->pEncPic->iLineSize[p];
    layer->iCsStride[p] = context->pDecPic->iLineSize[p];
  }
}

// One slice as a NAL unit, after its prefix unit when the layer has them,
// closed and encapsulated; *nal_count grows by the units written.
int32_t CodeSliceNal(sWelsEncCtx* context, SDqLayer* layer, SSlice* slice, SLayerBsInfo* info, int32_t* nal_count) {
  // Works in the order load, write, unload, encapsulate, once for the prefix unit and once for the
  // slice. A slice with a prefix therefore adds two lengths: four such slices move *nal_count on
  // by 8.
  SWelsEncoderOutput* out = context->pOut;
  const uint8_t ref_idc = static_cast<uint8_t>(context->eNalRefIdc);
  int32_t written = 0;
  int32_t ret;
  if (context->bNeedPrefixNal) {
    ret = WelsLoadNal(out, kDriverNalPrefix, ref_idc);
    if (ret != ENC_RETURN_SUCCESS) return ret;
    WelsWritePrefixNalPayload(&out->sBsWriter, ref_idc);
    ret = WelsUnloadNal(out);
    if (ret == ENC_RETURN_SUCCESS) ret = EncapsulateLastNal(context, &layer->sNalHeader, &written);
    if (ret != ENC_RETURN_SUCCESS) return ret;
    info->pNalLengthInByte[(*nal_count)++] = written;
  }
  ret = WelsLoadNal(out, context->eNalType, ref_idc);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  ret = CodeOneSlice(context, slice);
  // The unit is closed even when coding the slice failed, so that no entry stays open in the NAL
  // list. The coding error takes precedence over an error from closing.
  const int32_t unload = WelsUnloadNal(out);
  if (ret == ENC_RETURN_SUCCESS) ret = unload;
  // Gets the closed NAL entry before encapsulation. Once the unit has been written to pFrameBs, a
  // change to the entry would no longer reach the bytes.
  if (ret == ENC_RETURN_SUCCESS) WelsPromoteToT0(context, slice, &out->sNalList[out->iNalIndex - 1]);
  if (ret == ENC_RETURN_SUCCESS) ret = EncapsulateLastNal(context, &layer->sNalHeader, &written);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  info->pNalLengthInByte[(*nal_count)++] = written;
  return ENC_RETURN_SUCCESS;
}

// The slices of the layer one after another on this thread.
int32_t CodeLayerSlices(sWelsEncCtx* context, SDqLayer* layer, SLayerBsInfo* info, int32_t* nal_count) {
  // Uses thread slot 0 for all slices. The records come by slice index, get their macroblock range
  // from LoadSliceRange, and are written straight to the frame output, so slice order is output
  // order. The first error ends the layer.
  const int32_t slices = SliceCountInFrame(layer);
  for (int32_t i = 0; i < slices; ++i) {
    SSlice* slice = nullptr;
    int32_t ret = GetSliceForThread(context, &slice, 0, i);
    if (ret == ENC_RETURN_SUCCESS) ret = LoadSliceRange(layer, slice, i);
    if (ret == ENC_RETURN_SUCCESS) ret = CodeSliceNal(context, layer, slice, info, nal_count);
    if (ret != ENC_RETURN_SUCCESS) return ret;
  }
  return ENC_RETURN_SUCCESS;
}

// A size-limited partition starts in whichever thread slot its task holds,
// while the picture's headers were set in the layer's first slices: every
// slot's first record takes them before any task runs.
void ShareFirstSliceSetUp(sWelsEncCtx* context, SDqLayer* layer) {
  for (SThreadSliceBuffer& slot : layer->sThreadSliceBuffer) {
    // Partition 0 until the task that draws the record names its own.
    if (slot.iMaxSliceNum > 0) StartPartitionSlice(context, *layer->ppSliceInLayer[0], &slot.pSliceBuffer[0], 0);
  }
}

// The layer's slices coded by the slice tasks, each into its own buffer,
// then gathered into the frame in slice order; *nal_count the units.
int32_t CodeLayerSlicesThreaded(sWelsEncCtx* context, SWelsFrameBsInfo* frame, SLayerBsInfo* info, int32_t* nal_count,
                                int32_t did) {
  // The threaded counterpart of CodeLayerSlices. Shared state is prepared first, the tasks run,
  // and only then are the results checked and merged into pFrameBs on this thread.
  SDqLayer* layer = context->pCurDqLayer;
  const int32_t mode = context->pSvcParam->sSpatialLayers[did].sSliceArgument.uiSliceMode;
  const bool size_limited = mode == SM_SIZELIMITED_SLICE;
  // Size-limited slices are cut while coding, so their indexes start afresh for the picture and
  // the slots receive the header set-up before tasks can draw records.
  if (size_limited) {
    if (ResetSliceIndexes(context) != ENC_RETURN_SUCCESS) return ENC_RETURN_UNEXPECTED;
    ShareFirstSliceSetUp(context, layer);
  }
  // The tasks share the function table: its inter decision goes in first.
  if (context->eSliceType == kSliceTypeP && !InstallInterDecision(context)) return ENC_RETURN_MEMALLOCERR;
  context->pTaskManage->ExecuteTasks(did);
  context->pTaskManage->ExecuteTaskList(kSliceEncodingTasks);
  // Tasks have no return value here: a failure shows up in the shared iEncodeResult, which
  // WelsEncoderEncodeExt set to success at the start of the frame.
  if (context->iEncodeResult != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 size_limited ? "WelsEncoderEncodeExt(), multi-slice (mode %d) encoding error = %d!"
                              : "WelsEncoderEncodeExt(), multi-slice (mode %d) encoding error!",
                 mode, context->iEncodeResult);
    return context->iEncodeResult;
  }
  // In size-limited mode the slices lie spread over the thread slots. The layer's view of them is
  // updated before the slice count is read below.
  if (size_limited && SliceLayerInfoUpdate(context, frame, info, mode) != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "WelsEncoderEncodeExt(), multi-slice (mode %d) InitAllSlicesInThread() error!", mode);
    return ENC_RETURN_UNEXPECTED;
  }
  const int32_t slices = SliceCountInFrame(layer);
  // Other multi-slice modes must end with at least two slices here. A size-limited picture may be
  // small enough to fit in one, so it is exempt.
  if (!size_limited && slices < 2) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "WelsEncoderEncodeExt(), iSliceCount(%d) from GetCurrentSliceNum() is untrusted due stack/heap "
                 "crupted!",
                 slices);
    return ENC_RETURN_UNEXPECTED;
  }
  // Comes before the copy for the same reason as the promotion in CodeSliceNal: afterwards the
  // units are already part of the frame.
  ChangeToTemporalLayer0(context, slices);
  // The count starts at zero for this layer, is filled in while the slices are copied, and is then
  // handed back through nal_count.
  info->iNalCount = 0;
  int32_t appended = 0;
  const int32_t ret = CopySliceBsToFrame(context, info, slices, &appended);
  *nal_count = info->iNalCount;
  return ret;
}

// Fixed slices on several threads follow the coding times of the previous
// picture's slices.
bool RebalancesSlices(const SWelsSvcCodingParam& param, int32_t did) {
  // Needs at least as many threads as slices: 4 threads with 4 slices qualify, 4 threads with 8 do
  // not. CodeSpatialPicture asks twice per picture, before coding to move the slice borders and
  // after threaded coding to measure the slices for the next picture.
  const SSliceArgument& argument = param.sSpatialLayers[did].sSliceArgument;
  return argument.uiSliceMode == SM_FIXEDSLCNUM_SLICE && param.iMultipleThreadIdc > 1 && param.bSliceLoadBalance &&
         param.iMultipleThreadIdc >= argument.uiSliceNum;
}

// Whether the reconstruction must be deblocked by the driver.
bool NeedsDeblocking(const sWelsEncCtx* context, int32_t did) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  // With threaded deblocking switched on and the layer flagged for parallel filtering, the work is
  // not left to the driver.
  if (param->bThreadedDeblocking && context->pCurDqLayer->bDeblockingParallelFlag) return false;
  const int32_t highest = param->sLayerInternals[did].iHighestTemporalId;
  // Filtering matters when later pictures predict from the reconstruction or when it is dumped.
  // With a highest temporal id of 2, reference pictures at ids 0 and 1 are filtered, while id 2 is
  // skipped unless the dump is on. A layer with one temporal level is filtered in any case.
  return param->bEnableReconDump || (context->eNalRefIdc != 0 && context->uiTemporalId < highest) || highest == 0;
}

// The level's MinCR limit on a coded picture's bytes.
void CheckLevelLimit(sWelsEncCtx* context, int32_t did, int32_t bytes) {
  // Only warns; the picture is kept. A 4:2:0 picture has width * height * 3 / 2 raw bytes, so the
  // limit is half of that, and a quarter at the three levels listed. For 1280x720 this gives
  // 691200 bytes, or 345600 at level 31. The cast keeps the product in 64 bits.
  const SSpatialLayerConfig& layer = context->pSvcParam->sSpatialLayers[did];
  int64_t limit = static_cast<int64_t>(layer.iVideoWidth) * layer.iVideoHeight * 3 / 4;
  if (layer.uiLevelIdc == 31 || layer.uiLevelIdc == 32 || layer.uiLevelIdc == 40) limit /= 2;
  if (bytes > limit) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "WelsEncoderEncodeExt()MinCr Checking,codec bitstream size is larger than Level limitation");
  }
}

// The layer's average QP and motion percentages for the interface's
// statistics, which also steer the screen encoders' feature search.
void PublishRateFigures(sWelsEncCtx* context, int32_t did) {
  // Despite its name, iAfterQp holds percentages, in the fixed order zero, axial, diagonal and
  // non-inter. Keep that order when changing either side.
  const SWelsSvcRc& rc = context->pWelsSvcRc[did];
  SLayerRateControl& figures = context->sCoreState.sRateControl[did];
  figures.iLastFrameQp = rc.iAverageFrameQp;
  figures.iAfterQp[0] = rc.iZeroMvPercent;
  figures.iAfterQp[1] = rc.iAxialMvPercent;
  figures.iAfterQp[2] = rc.iDiagonalMvPercent;
  figures.iAfterQp[3] = rc.iNonInterPercent;
}

// Compares the reconstruction with pEncPic plane by plane. Chroma planes are half the luma size
// both ways, so 640x360 luma goes with 320x180 chroma. The reconstruction is a parameter because
// pDecPic may already point to the next buffer.
void StorePsnr(const sWelsEncCtx* context, const SPicture* rec, int32_t did, SLayerBsInfo* info) {
  const SSpatialLayerConfig& layer = context->pSvcParam->sSpatialLayers[did];
  const SPicture* source = context->pEncPic;
  for (int32_t p = 0; p < 3; ++p) {
    const int32_t w = p == 0 ? layer.iVideoWidth : layer.iVideoWidth / 2;
    const int32_t h = p == 0 ? layer.iVideoHeight : layer.iVideoHeight / 2;
    info->rPsnr[p] = WelsCalcPsnr(rec->pData[p], rec->iLineSize[p], source->pData[p], source->iLineSize[p], w, h);
  }
}

// The NAL type of the layer's slices and whether prefix units precede them.
void ChooseNalType(sWelsEncCtx* context, int32_t did, int32_t frame_type) {
  // Three cases: a plain AVC layer uses slice types 1 and 5 without prefix units; the base layer
  // of a scalable stream uses the same types with a prefix unit before each slice; upper layers
  // use type 20 for all pictures, which carries its own layer header.
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const bool idr = frame_type == videoFrameTypeIDR;
  if (param->bSimulcastAVC || (did == 0 && param->iSpatialLayerNum == 1 && !param->bPrefixNalAddingCtrl)) {
    context->eNalType = idr ? kDriverNalIdr : kDriverNalSlice;
    context->bNeedPrefixNal = false;
  } else if (did == 0) {
    context->eNalType = idr ? kDriverNalIdr : kDriverNalSlice;
    context->bNeedPrefixNal = true;
  } else {
    context->eNalType = kDriverNalScalable;
    context->bNeedPrefixNal = false;
  }
  // Runs last so that it replaces the type chosen above, and leaves bNeedPrefixNal as it is.
  // Clearing the state makes this a one-time change: the next P picture gets its usual type.
  if (frame_type == videoFrameTypeP && context->iParasetState == 3) {
    context->eNalType = kDriverNalAfterPps;
    context->iParasetState = 0;
  }
}

uint8_t NalRefIdcOf(const sWelsEncCtx* context, int32_t did) {
  // Temporal id 0 is tested first, so a layer without temporal stages still gets 3 and stays a
  // reference. With 2 stages, ids 0, 1 and 2 give 3, 1 and 0; with 3 stages, ids 0 to 3 give 3, 3,
  // 1 and 0. A result of 0 keeps the picture out of the reference lists.
  if (context->eSliceType == kSliceTypeI || context->uiTemporalId == 0) return 3;
  const int32_t stages = context->pSvcParam->sLayerInternals[did].iDecompositionStages;
  if (context->uiTemporalId == stages) return 0;
  if (context->uiTemporalId == stages - 1) return 1;
  return 3;
}

// Undoes a coded picture the rate control drops after all.
void WelsDiscardCodedFrame(sWelsEncCtx* context, int32_t did, int32_t frame_type) {
  // Clears the coded bytes, then takes back the counters, so that the next picture continues as if
  // this one had not been coded.
  ResetFrameOutput(context);
  SSpatialLayerInternal& internal = Internal(context, did);
  if (frame_type == videoFrameTypeIDR) {
    // A dropped IDR picture gives its id back and is requested again. ForceCodingIDR zeroes frame
    // number and POC, so the step back below is not needed.
    --internal.uiIdrPicId;
    ForceCodingIDR(context, did);
    return;
  }
  RollBackFrameNum(context, did);
  const int32_t max_poc_lsb = 1 << context->pActiveSps->uiLog2MaxPocLsb;
  // Steps the POC back by 2 with wrap-around at the range of its coded low bits. With
  // uiLog2MaxPocLsb of 4 the range is 16: POC 6 becomes 4, and POC 0 becomes 14.
  internal.iPoc = internal.iPoc < 2 ? max_poc_lsb - 2 : internal.iPoc - 2;
  context->eSliceType = kSliceTypeP;
  context->eNalType = kDriverNalSlice;
}

// Marks all layer slots as skipped, not just those in use. The NAL counts are left alone;
// WelsEncoderEncodeExt zeroes them itself at the start of a frame.
void EmptyOutput(SWelsFrameBsInfo* out) {
  for (int32_t i = 0; i < MAX_LAYER_NUM_OF_FRAME; ++i) out->sLayerInfo[i].eFrameType = videoFrameTypeSkip;
  out->iLayerNum = 0;
  out->iFrameSizeInBytes = 0;
  out->eFrameType = videoFrameTypeSkip;
}

// Every step of one spatial picture after its frame type; the layer's
// descriptions are added at *layer_count. A reference failure ends the
// frame's layer loop with 8 in iEncodeResult; *dropped tells that the rate
// control discarded the coded picture and emptied the output.
int32_t CodeSpatialPicture(sWelsEncCtx* context, SWelsFrameBsInfo* out, int32_t index, int32_t frame_type,
                           int32_t* layer_count, int32_t* frame_size, int64_t timestamp, bool* dropped) {
  // The index refers to sSpatialPicList, and did is the spatial layer found there. The two can
  // differ, so per-layer state is looked up by did.
  SWelsSvcCodingParam* param = context->pSvcParam;
  const int32_t did = context->sSpatialPicList[index].iDid;
  SSpatialLayerInternal& internal = Internal(context, did);
  SDqLayer* layer = context->ppDqLayerList[did];
  context->uiDependencyId = static_cast<uint8_t>(did);
  context->pCurDqLayer = layer;
  // Inter-layer prediction uses the layer listed just before this one, not simply did - 1. The
  // first picture of the list and simulcast layers have none.
  layer->pRefLayer =
      index > 0 && !param->bSimulcastAVC ? context->ppDqLayerList[context->sSpatialPicList[index - 1].iDid] : nullptr;

  // Has to come before the lines below, which read the slice type, POC and frame number of this
  // picture.
  SetPictureTypeAndCounters(context, frame_type, did);
  context->pVPP->AnalyzeSpatialPic(context, did);
  context->pEncPic = context->sSpatialPicList[index].pSrc;
  context->pEncPic->iPictureType = context->eSliceType;
  context->pEncPic->iPoc = internal.iPoc;
  // The reference lists file pictures under the context's copies.
  context->iFrameNum = internal.iFrameNum;
  context->iPOC = internal.iPoc;
  context->iMaxFrameNum = 1 << context->pActiveSps->uiLog2MaxFrameNum;

  // Refuses when only the last slot is free. The picture thus has a following slot, which takes
  // the filler unit or the start pointers of the next layer.
  if (*layer_count >= MAX_LAYER_NUM_OF_FRAME - 1) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "WelsEncoderEncodeExt(), iLayerNum(%d) overflow(max:%d)!",
                 *layer_count, MAX_LAYER_NUM_OF_FRAME);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  // NAL type and reference value are settled before WelsInitLayerSliceHeaders copies them into the
  // layer.
  ChooseNalType(context, did, frame_type);
  context->bInsertParaSetRequest = param->bInsertParaSet;
  context->eNalRefIdc = NalRefIdcOf(context, did);

  const bool size_limited = param->sSpatialLayers[did].sSliceArgument.uiSliceMode == SM_SIZELIMITED_SLICE;
  if (size_limited) {
    // At least one thread, because WelsCodeOnePicPartition uses this count as divisor and as the
    // step between slice indexes. It is set before the partitions are laid out.
    context->iSliceThreadCount = static_cast<uint16_t>(param->iMultipleThreadIdc > 1 ? param->iMultipleThreadIdc : 1);
    InitSizeLimitedPartitions(context, layer);
  } else if (RebalancesSlices(*param, did)) {
    if (did == 0) {
      AdjustBaseLayerSlicing(context);
    } else {
      AdjustLayerSlicing(context, did);
    }
  }
  // A picture coded as a single slice stays on this thread even when a task manager exists.
  const bool threaded = context->pTaskManage != nullptr && param->sSpatialLayers[did].sSliceArgument.uiSliceMode !=
                                                              SM_SINGLE_SLICE;
  SRefList* list = context->ppRefPicListExt[did];
  // The picture is reconstructed into the spare buffer of the reference list. This is set before
  // the slice headers, since their set-up reads the buffer's line sizes.
  context->pDecPic = list->pNextBuffer;
  context->pDecPic->iPictureType = context->eSliceType;
  layer->pDecPic = context->pDecPic;
  WelsInitLayerSliceHeaders(context, layer, did);

  context->pRefStrategy->MarkPic();
  // Returns success with ENC_RETURN_CORRECTED in iEncodeResult. The caller checks that field after
  // the return value, leaves its layer loop and forces an IDR there.
  if (!context->pRefStrategy->BuildRefList(internal.iPoc)) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "WelsEncoderEncodeExt(), WelsBuildRefList failed for P frames, pCtx->iNumRef0= %d. ForceCodingIDR!",
                 context->iNumRef0);
    context->iEncodeResult = ENC_RETURN_CORRECTED;
    return ENC_RETURN_SUCCESS;
  }
  if (context->eSliceType == kSliceTypeP) context->pRefStrategy->AnalyseRefList();
  // Needs the finished reference list, since complexity is measured against its first picture. An
  // intra picture, or a P picture with an empty list, is analysed with a null reference. Without
  // rate control the analysis is left out.
  if (param->iRCMode != RC_OFF_MODE) {
    SPicture* reference = context->eSliceType == kSliceTypeP && context->iNumRef0 > 0 ? context->pRefList0[0] : nullptr;
    context->pVPP->AnalyzePictureComplexity(context, context->pEncPic, reference, did,
                                            param->bEnableBackgroundDetection);
  }
  WelsUpdateRefSyntax(context, frame_type);
  layer->pRefPic = context->iNumRef0 > 0 ? context->pRefList0[0] : nullptr;

  context->pFuncList->sWelsRcFunc.pfWelsRcPictureInit(context, timestamp);
  WelsSelectPictureTools(context);

  SLayerBsInfo* info = &out->sLayerInfo[*layer_count];
  info->iPoc = internal.iPoc;
  // A value of -1 reports that the picture has no reference.
  info->iRefPoc = layer->pRefPic != nullptr ? layer->pRefPic->iPoc : -1;
  info->iIdrPicId = internal.uiIdrPicId;
  const SLTRState& ltr = context->pLtr[did];
  const SPicture* first_ref = layer->pRefPic;
  // Set for a P picture at temporal id 0 that is being marked as long-term itself and whose first
  // reference is a long-term picture with confirmed reception.
  info->uiLtrFlag = context->eSliceType == kSliceTypeP && context->uiTemporalId == 0 && first_ref != nullptr &&
                    first_ref->bIsLongRef && first_ref->uiRecieveConfirmed == 1 && ltr.bLtrMarkingFlag;
  context->sCoreState.bLtrMarkedFrame = param->bEnableLongTermReference && ltr.bLtrMarkingFlag;

  // The layer's size is taken as the distance the write position moves: from 200 to 1700 makes
  // 1500 bytes. Prefix units are included; parameter sets written earlier and padding added later
  // are not.
  const int32_t start = context->iFrameBsPos;
  int32_t nal_count = 0;
  // Threaded coding covers all multi-slice modes. Without tasks, a size-limited picture is one
  // partition from macroblock 0 to the last, and the remaining modes go slice by slice.
  int32_t ret = threaded       ? CodeLayerSlicesThreaded(context, out, info, &nal_count, did)
                : size_limited ? WelsCodeOnePicPartition(context, out, info, &nal_count, 0,
                                                         layer->sSliceEncCtx.iMbTotal - 1, 0)
                               : CodeLayerSlices(context, layer, info, &nal_count);
  if (ret != ENC_RETURN_SUCCESS) {
    context->iEncodeResult = ret;
    return ret;
  }
  if (threaded && RebalancesSlices(*param, did)) CalcSliceComplexRatio(layer);
  const int32_t layer_bytes = context->iFrameBsPos - start;

  const SWelsRcFunc& rc = context->pFuncList->sWelsRcFunc;
  // This decision needs the coded size, so it comes after the slices. Dropping empties the output
  // of the whole frame, including layers and parameter sets already written, and the caller then
  // ends the frame without coding further layers.
  if (rc.pfWelsRcPostFrameSkipping != nullptr && rc.pfWelsRcPostFrameSkipping(context, did)) {
    WelsDiscardCodedFrame(context, did, frame_type);
    EmptyOutput(out);
    if (rc.pfWelsUpdateBufferWhenSkip != nullptr) rc.pfWelsUpdateBufferWhenSkip(context, did);
    context->iEncodeResult = ENC_RETURN_SUCCESS;
    *layer_count = 0;
    *frame_size = 0;
    *dropped = true;
    return ENC_RETURN_SUCCESS;
  }
  // Goes by the layer's highest temporal id: with a highest id of 2, pictures at ids 0 and 1 both
  // update these values.
  if (context->uiTemporalId != internal.iHighestTemporalId) {
    context->iPrevT0Bytes = layer_bytes;
    context->iPrevT0TargetBits = context->pWelsSvcRc[did].iTargetBits;
  }
  // Filtering comes after the last slice and before the picture is filed, because later pictures
  // must predict from the filtered samples.
  if (NeedsDeblocking(context, did)) DeblockPicture(context, layer);
  rc.pfWelsRcPictureInfoUpdate(context, layer_bytes);
  PublishRateFigures(context, did);
  WelsRcFrameLog(context, timestamp, layer_bytes);
  // Screen content: the feature search's score follows what it gained.
  context->pFuncList->pfFeatureAdaptationHook(layer);
  // Filing the picture moves pDecPic on to the next buffer.
  const SPicture* coded = context->pDecPic;
  // Pictures with a reference value of 0 are not filed. A failure here is reported like one in
  // BuildRefList, and the layer is then not added to the output.
  if (context->eNalRefIdc != 0) {
    context->bLastFrameWasRef[did] = true;
    if (!context->pRefStrategy->UpdateRefList()) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                   "WelsEncoderEncodeExt(), WelsUpdateRefList failed. ForceCodingIDR!");
      context->iEncodeResult = ENC_RETURN_CORRECTED;
      return ENC_RETURN_SUCCESS;
    }
  }
  CheckLevelLimit(context, did, layer_bytes);
  if (param->bEnableReconDump) {
    // The start flag is passed before it is set, so the dump can tell the layer's first picture
    // from later ones.
    DumpReconstructedPicture(coded, internal.sRecFileName, did, context->bRecFileStarted[did],
                             context->pActiveSps, context->pSubsetArray, param->bSimulcastAVC);
    context->bRecFileStarted[did] = true;
  }
  if (param->bCalcPSNR) StorePsnr(context, coded, did, info);

  info->uiSpatialId = static_cast<uint8_t>(did);
  info->uiTemporalId = context->uiTemporalId;
  info->uiQualityId = 0;
  info->uiLayerType = 1;
  info->iNalCount = nal_count;
  info->eFrameType = frame_type;
  info->iSubSeqId = SubSeqId(context, frame_type);
  *frame_size += layer_bytes;
  ++*layer_count;
  if (*layer_count < MAX_LAYER_NUM_OF_FRAME) {
    // Layers share one byte buffer and one length array, so the next slot starts where this one
    // ends. After a layer with 3 units, the next layer's lengths begin 3 entries further on.
    SLayerBsInfo* next = info + 1;
    next->pBsBuf = context->pFrameBs + context->iFrameBsPos;
    next->pNalLengthInByte = info->pNalLengthInByte + nal_count;
  }

  SWelsSvcRc& layer_rc = context->pWelsSvcRc[did];
  // The amount asked for by the rate control is cut to what the buffers can hold. With no room, or
  // no free slot, the filler unit is left out and the frame goes on without it.
  const int32_t padding = param->iPaddingFlag ? PaddingThatFits(context, layer_rc.iPaddingSize) : 0;
  if (padding > 0 && *layer_count < MAX_LAYER_NUM_OF_FRAME) {
    int32_t written = 0;
    ret = WelsWritePaddingNal(context, padding, &written);
    if (ret != ENC_RETURN_SUCCESS) return ret;
    if (written == 0) return ENC_RETURN_UNEXPECTED;
    SLayerBsInfo* pad = &out->sLayerInfo[*layer_count];
    pad->pNalLengthInByte[0] = written;
    pad->iNalCount = 1;
    // Type 0 sets the filler apart from slice data, which is reported as type 1. It gets a slot of
    // its own right after the layer it pads.
    pad->uiLayerType = 0;
    pad->uiTemporalId = pad->uiSpatialId = pad->uiQualityId = 0;
    pad->eFrameType = frame_type;
    *frame_size += written;
    ++*layer_count;
    if (*layer_count < MAX_LAYER_NUM_OF_FRAME) {
      pad[1].pBsBuf = context->pFrameBs + context->iFrameBsPos;
      pad[1].pNalLengthInByte = pad->pNalLengthInByte + 1;
    }
    layer_rc.iBufferFullnessPadding += layer_rc.iPaddingSize;
    layer_rc.iPaddingSize = 0;
  }

  context->uiLastNalRefIdc[did] = static_cast<uint8_t>(context->eNalRefIdc);
  // This failure is returned directly instead of being stored in iEncodeResult. The IDR is already
  // forced here, and the caller returns at once without forcing a second one.
  if (context->pVPP->UpdateSpatialPictures(context, param, context->uiTemporalId, did) != 0) {
    ForceCodingIDR(context, did);
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "WelsEncoderEncodeExt(), Logic Error Found in Preprocess updating. ForceCodingIDR!");
    return ENC_RETURN_CORRECTED;
  }
  if (param->bEnableLongTermReference &&
      (frame_type == videoFrameTypeIDR || context->pLtr[did].bLtrMarkingFlag)) {
    context->bLtrMarkSent[did][context->uiTemporalId] = true;
  }
  // Simulcast layers advance one by one as they are coded. Otherwise WelsEncoderEncodeExt advances
  // all layers together after its loop.
  if (param->bSimulcastAVC) ++internal.iCodingIndex;
  return ENC_RETURN_SUCCESS;
}

}  // namespace

int32_t PrepareEncoderFrame(sWelsEncCtx* context, SLayerBsInfo** layer_out, int32_t spatial_pictures, int32_t did,
                            uint8_t* temporal_id, int32_t* layer_count, int32_t* frame_size, int64_t timestamp) {
  // Settles whether and how a frame is coded and writes the parameter sets that must precede it.
  // Called once per frame, or once per spatial picture in simulcast. The return value is the frame
  // type; a failed write shows only in iEncodeResult, which the caller must check as well.
  SWelsSvcCodingParam* param = context->pSvcParam;
  const SWelsRcFunc& rc = context->pFuncList->sWelsRcFunc;
  SWelsSvcRc& layer_rc = context->pWelsSvcRc[did];
  const bool skip = WelsRcSkipDecision(context, timestamp, spatial_pictures, did);
  const int32_t frame_type = DecideFrameType(context, spatial_pictures, did, skip ? 1 : 0);
  if (frame_type == videoFrameTypeSkip) {
    // The rate control is told about the skip so that its buffer state follows. In simulcast this
    // concerns one layer, otherwise all pictures listed for the frame.
    if (rc.pfWelsUpdateBufferWhenSkip != nullptr) {
      if (param->bSimulcastAVC) {
        rc.pfWelsUpdateBufferWhenSkip(context, did);
      } else {
        for (int32_t i = 0; i < spatial_pictures; ++i)
          rc.pfWelsUpdateBufferWhenSkip(context, context->sSpatialPicList[i].iDid);
      }
    }
    WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
                 "[Rc] Frame timestamp = %lld, iDid = %d,skip one frame due to target_br, continual skipped %d frames",
                 static_cast<long long>(timestamp), did, layer_rc.iContinualSkipFrames);
    return videoFrameTypeSkip;
  }
  *temporal_id = TemporalIdOfCodingIndex(param, did);
  context->uiTemporalId = *temporal_id;
  const bool listing = param->eSpsPpsIdStrategy == SPS_LISTING || param->eSpsPpsIdStrategy == SPS_LISTING_AND_PPS_INCREASING ||
                       param->eSpsPpsIdStrategy == SPS_PPS_LISTING;
  // A request for parameter sets outside an IDR waits for temporal id 0: raised at a picture with
  // id 2, it stays set until the next picture with id 0. The flag is cleared as it is served.
  if (frame_type == videoFrameTypeIDR || (param->bInsertParaSet && *temporal_id == 0)) {
    param->bInsertParaSet = false;
    context->iParasetState = 0;
    if (listing) {
      context->iEncodeResult = WriteSavcParaset(context, spatial_pictures, layer_out, layer_count, frame_size, frame_type);
    } else if (param->bSimulcastAVC) {
      context->iEncodeResult = WelsWriteSimulcastParaset(context, did, layer_out, layer_count, frame_size, frame_type);
    } else {
      context->iEncodeResult = WelsWriteParasetLayer(context, spatial_pictures, layer_out, layer_count, frame_size, frame_type);
    }
  } else if (*temporal_id == 0 && context->iParasetState > 0) {
    // These id strategies and simulcast do not go with parameter sets inserted between IDR
    // pictures. The conflict is logged, nothing is written, and the frame is still coded.
    if (listing || param->eSpsPpsIdStrategy == CONSTANT_ID || param->bSimulcastAVC) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                   "PrepareEncoderFrame(), eSpsPpsIdStrategy=SPS_LISTING or CONSTANT_ID, or bSimulcastAVC, not "
                   "compatible with iInsertPPS!");
    } else {
      context->iEncodeResult = WelsWriteParasetLayer(context, spatial_pictures, layer_out, layer_count, frame_size, frame_type);
      // Tells ChooseNalType that the sets have just been written, so that the following P picture
      // gets its special NAL type.
      context->iParasetState = 3;
    }
  }
  return frame_type;
}

int32_t WelsCodeOnePicPartition(sWelsEncCtx* context, SWelsFrameBsInfo* frame, SLayerBsInfo* info, int32_t* nal_count,
                                int32_t /*first_mb*/, int32_t end_mb, int32_t first_slice) {
  // Codes slices until the partition's macroblocks are used up; how many that takes is not known
  // beforehand. Partitions interleave their slice indexes: with 4 threads, partition 1 codes
  // slices 1, 5, 9 and so on, so no two partitions claim the same index.
  SDqLayer* layer = context->pCurDqLayer;
  const int32_t threads = context->iSliceThreadCount < 1 ? 1 : context->iSliceThreadCount;
  const int32_t partition = first_slice % threads;
  for (int32_t index = first_slice;; index += threads) {
    // Keeps one index per thread in reserve. With one thread and 35 records, index 34 already
    // triggers growth. Records are enlarged only when a single thread is at work; with several,
    // other tasks share the layer's records and the partition fails instead.
    if (index >= layer->iMaxSliceNum - threads) {
      if (threads > 1) {
        WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                     "CWelsH264SVCEncoder::WelsCodeOnePicPartition: iSliceIdx(%d) over iMaxSliceNum(%d)", index,
                     layer->iMaxSliceNum);
        return ENC_RETURN_MEMALLOCERR;
      }
      // More slices than foreseen: the slice records and, beyond what was
      // foreseen for the frame, the NAL list grow with them.
      const int32_t before = layer->iMaxSliceNum;
      int32_t ret = DynSliceRealloc(context);
      if (ret == ENC_RETURN_SUCCESS) ret = FrameBsRealloc(context, frame, info, layer->iMaxSliceNum - before);
      if (ret != ENC_RETURN_SUCCESS) {
        WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                     "CWelsH264SVCEncoder::WelsCodeOnePicPartition: DynSliceRealloc not successful");
        return ENC_RETURN_MEMALLOCERR;
      }
    }
    SSlice* slice = nullptr;
    int32_t ret = GetSliceForThread(context, &slice, partition, index);
    if (ret != ENC_RETURN_SUCCESS) return ret;
    // The picture's headers were set up in the layer's first slice, so the first slice of a
    // partition takes them over before it is coded.
    if (index == first_slice) StartPartitionSlice(context, *layer->ppSliceInLayer[0], slice, partition);
    ret = CodeSliceNal(context, layer, slice, info, nal_count);
    if (ret != ENC_RETURN_SUCCESS) return ret;
    // end_mb is inclusive. A 1280x720 picture has 80 * 45 = 3600 macroblocks, so a single
    // partition ends once macroblock 3599 is coded.
    if (layer->LastCodedMbIdxOfPartition[partition] >= end_mb) break;
  }
  info->uiSpatialId = context->uiDependencyId;
  info->uiTemporalId = context->uiTemporalId;
  return ENC_RETURN_SUCCESS;
}

// Restarts the counters and flags the next picture as IDR; nothing is coded here. In simulcast a
// valid did restarts that layer alone. Otherwise, or with a did such as -1, all spatial layers
// restart together, because scalable layers depend on each other. Returns 1 for a null context,
// else 0.
int32_t ForceCodingIDR(sWelsEncCtx* context, int32_t did) {
  if (context == nullptr) return 1;
  SWelsSvcCodingParam* param = context->pSvcParam;
  const auto reset = [context](int32_t d) {
    SSpatialLayerInternal& internal = Internal(context, d);
    internal.iCodingIndex = 0;
    internal.iFrameNum = 0;
    internal.iPoc = 0;
    internal.iFramesSinceIdr = 0;
    internal.bEncCurFrmAsIdrFlag = true;
  };
  if (param->bSimulcastAVC && did >= 0 && did < MAX_SPATIAL_LAYER_NUM) {
    reset(did);
    ++context->sCoreState.sStatistics[did].uIDRReqNum;
    WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "ForceCodingIDR(iDid %d)at InputFrameCount=%d\n", did,
                 static_cast<int32_t>(context->sCoreState.sStatistics[did].uiInputFrameCount));
  } else {
    for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
      reset(d);
      ++context->sCoreState.sStatistics[0].uIDRReqNum;
    }
    WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "ForceCodingIDR(iDid 0-%d)at InputFrameCount=%d\n",
                 param->iSpatialLayerNum - 1, static_cast<int32_t>(context->sCoreState.sStatistics[0].uiInputFrameCount));
  }
  // Clears a pending skip in all spatial layers, even when just one of them was restarted.
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) context->pWelsSvcRc[d].bSkipFlag = false;
  return 0;
}

int32_t PaddingThatFits(const sWelsEncCtx* context, int32_t bytes) {
  // Header, trailing bits and start code beside the payload.
  constexpr int32_t kNalOverhead = 16;
  const SBsWriter& bs = context->pOut->sBsWriter;
  // The payload has to fit twice: unescaped in the writer's buffer, then encapsulated in the frame
  // buffer.
  const int64_t raw = bs.pEndBuf - bs.pCurBuf;
  // The encapsulation keeps room for emulation prevention: half again.
  const int64_t frame = (context->iFrameBsSize - context->iFrameBsPos) * 2 / 3;
  // The tighter of the two limits counts. With 3000 bytes left in the frame buffer and ample raw
  // space, 3000 * 2 / 3 - 16 = 1984 bytes of padding fit.
  const int64_t room = (raw < frame ? raw : frame) - kNalOverhead;
  if (room < 1) return 0;
  return bytes > room ? static_cast<int32_t>(room) : bytes;
}

// Writes the given number of 0xFF payload bytes as one filler unit. *written receives the
// encapsulated size, which also covers start code, header and trailing bits, and stays 0 if a step
// before encapsulation fails.
int32_t WelsWritePaddingNal(sWelsEncCtx* context, int32_t bytes, int32_t* written) {
  SWelsEncoderOutput* out = context->pOut;
  *written = 0;
  SBsWriter* bs = &out->sBsWriter;
  // Checked before the unit is opened, so a lack of space or of list entries leaves the NAL list
  // untouched.
  if (bs->pEndBuf - bs->pCurBuf < bytes || out->iNalIndex >= out->iNalCapacity) return ENC_RETURN_MEMOVERFLOWFOUND;
  int32_t ret = WelsLoadNal(out, kDriverNalFiller, 0);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  for (int32_t i = 0; i < bytes; ++i) BsWriteBits(bs, 8, 0xFF);
  BsRbspTrailingBits(bs);
  ret = WelsUnloadNal(out);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  // A filler unit belongs to no spatial layer, hence the null layer header.
  return EncapsulateLastNal(context, nullptr, written);
}

// A negative return of BuildSpatialPicList is an error, zero means that nothing is to be coded for
// this input, and a positive value is the number of spatial pictures. The output starts out as a
// skipped frame, so early returns leave a valid, empty result.
int32_t WelsEncoderEncodeExt(sWelsEncCtx* context, SWelsFrameBsInfo* out, const SWelsSourcePicture* source) {
  if (context == nullptr || out == nullptr || source == nullptr) return ENC_RETURN_MEMALLOCERR;
  SWelsSvcCodingParam* param = context->pSvcParam;
  // Cleared per frame, since slice tasks and the reference steps report through it and a leftover
  // value would look like a failure of this frame.
  context->iEncodeResult = ENC_RETURN_SUCCESS;
  context->bCurFrameSceneLtr = false;
  EmptyOutput(out);
  for (int32_t i = 0; i < MAX_LAYER_NUM_OF_FRAME; ++i) out->sLayerInfo[i].iNalCount = 0;
  const int64_t timestamp = WelsRcOutputTimeStamp(source->uiTimeStamp, context->sCoreState.iLastTimeStamp,
                                                  param->sSpatialLayers[param->iSpatialLayerNum - 1].fFrameRate);
  out->uiTimeStamp = timestamp;

  const int32_t pictures = context->pVPP->BuildSpatialPicList(context, source);
  if (pictures < 0) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "Failed in allocating memory in BuildSpatialPicList");
    return ENC_RETURN_MEMALLOCERR;
  }
  const SWelsRcFunc& rc = context->pFuncList->sWelsRcFunc;
  if (rc.pfWelsUpdateMaxBrWindowStatus != nullptr) rc.pfWelsUpdateMaxBrWindowStatus(context, pictures, timestamp);
  if (pictures == 0) {
    // Although nothing is coded, the index moves on in all layers, so the temporal pattern
    // advances with the input frames.
    for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) ++Internal(context, d).iCodingIndex;
    WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
                 "[Rc] Frame timestamp = %lld, skip one frame due to preprocessing return (temporal layer settings or "
                 "else)",
                 static_cast<long long>(timestamp));
    return ENC_RETURN_SUCCESS;
  }

  // The write position must be reset before the first slot is aimed at the start of pFrameBs.
  // Later slots are chained from this one as layers are added.
  ResetFrameOutput(context);
  out->sLayerInfo[0].pBsBuf = context->pFrameBs;
  out->sLayerInfo[0].pNalLengthInByte = context->pOut->pNalLen;
  context->pCurDqLayer = context->ppDqLayerList[context->sSpatialPicList[0].iDid];

  int32_t layer_count = 0;
  int32_t frame_size = 0;
  SLayerBsInfo* cursor = &out->sLayerInfo[0];
  int32_t frame_type = videoFrameTypeSkip;
  uint8_t temporal_id = 0;
  // Layers of a scalable stream share one frame type and temporal id, decided here once. Simulcast
  // layers are independent streams and decide for themselves inside the loop.
  if (!param->bSimulcastAVC) {
    frame_type = PrepareEncoderFrame(context, &cursor, pictures, context->sSpatialPicList[0].iDid, &temporal_id,
                                     &layer_count, &frame_size, timestamp);
    if (frame_type == videoFrameTypeSkip) {
      out->eFrameType = videoFrameTypeSkip;
      return ENC_RETURN_SUCCESS;
    }
    if (context->iEncodeResult != ENC_RETURN_SUCCESS) return context->iEncodeResult;
  } else {
    for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
      if (TemporalIdOfCodingIndex(param, d) == kDriverNoTemporalId) ++Internal(context, d).iCodingIndex;
    }
  }

  int32_t failed_did = -1;
  for (int32_t i = 0; i < pictures; ++i) {
    const int32_t did = context->sSpatialPicList[i].iDid;
    int32_t layer_type = frame_type;
    if (param->bSimulcastAVC) {
      cursor = &out->sLayerInfo[layer_count];
      layer_type = PrepareEncoderFrame(context, &cursor, pictures, did, &temporal_id, &layer_count, &frame_size,
                                       timestamp);
      if (layer_type == videoFrameTypeSkip) {
        out->sLayerInfo[layer_count].eFrameType = videoFrameTypeSkip;
        // A skipped simulcast layer uses up no slot: layer_count stays, and the next layer writes
        // to the same place.
        continue;
      }
      if (context->iEncodeResult != ENC_RETURN_SUCCESS) return context->iEncodeResult;
      if (layer_count < MAX_LAYER_NUM_OF_FRAME && layer_count > 0) {
        out->sLayerInfo[layer_count].pBsBuf = context->pFrameBs + context->iFrameBsPos;
      }
    } else {
      context->uiTemporalId = temporal_id;
    }
    bool dropped = false;
    const int32_t ret =
        CodeSpatialPicture(context, out, i, layer_type, &layer_count, &frame_size, timestamp, &dropped);
    if (ret == ENC_RETURN_CORRECTED) {
      out->eFrameType = layer_type;
      return ret;
    }
    if (ret != ENC_RETURN_SUCCESS) return ret;
    // The coding indexes are not stepped on this path, so the next input takes the same position
    // in the GOP.
    if (dropped) return ENC_RETURN_SUCCESS;
    // A reference failure leaves the loop, so the remaining layers are not coded. The layer is
    // remembered for the recovery below.
    if (context->iEncodeResult == ENC_RETURN_CORRECTED) {
      failed_did = did;
      frame_type = videoFrameTypeIDR;
      break;
    }
  }
  // Steps the indexes before the recovery below, which sets them to 0. The other way round, the
  // forced IDR would start at index 1.
  if (!param->bSimulcastAVC) {
    for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) ++Internal(context, d).iCodingIndex;
  }
  if (context->iEncodeResult == ENC_RETURN_CORRECTED) {
    context->pVPP->UpdateSpatialPictures(context, param, context->uiTemporalId, failed_did);
    ForceCodingIDR(context, failed_did);
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "WelsEncoderEncodeExt(), Logic Error Found in temporal level. ForceCodingIDR!");
    out->eFrameType = frame_type;
    return ENC_RETURN_CORRECTED;
  }
  if (layer_count > MAX_LAYER_NUM_OF_FRAME) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "WelsEncoderEncodeExt(), iLayerNum(%d) > MAX_LAYER_NUM_OF_FRAME(%d)!",
                 layer_count, MAX_LAYER_NUM_OF_FRAME);
    return ENC_RETURN_MEMALLOCERR;
  }
  out->iLayerNum = layer_count;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG, "WelsEncoderEncodeExt() OutputInfo iLayerNum = %d,iFrameSize = %d",
               layer_count, frame_size);
  // The frame takes the type of its first slot, and any slot that differs makes it mixed: IDR
  // followed by P gives videoFrameTypeIPMixed. No slot holds the mixed type itself, so once mixed
  // it stays mixed. If all simulcast layers were skipped, the type remains videoFrameTypeSkip.
  int32_t output_type = videoFrameTypeSkip;
  for (int32_t i = 0; i < layer_count; ++i) {
    const SLayerBsInfo& info = out->sLayerInfo[i];
    WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
                 "WelsEncoderEncodeExt() OutputInfo iLayerId = %d,iNalType = %d,iNalCount = %d, first Nal Length=%d,"
                 "uiSpatialId = %d,uiTemporalId = %d,iSubSeqId = %d",
                 i, info.uiLayerType, info.iNalCount, info.iNalCount > 0 ? info.pNalLengthInByte[0] : 0,
                 info.uiSpatialId, info.uiTemporalId, info.iSubSeqId);
    if (i == 0)
      output_type = info.eFrameType;
    else if (info.eFrameType != output_type)
      output_type = videoFrameTypeIPMixed;
  }
  out->eFrameType = output_type;
  out->iFrameSizeInBytes = frame_size;
  context->iFrameType = output_type;
  context->iFrameSize = frame_size;
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
