/*
 * Allocates and frees the working memory of an encoder context. A full request derives buffer
 * sizes from the layer settings, then builds the output buffers, reference lists, layer records,
 * parameter sets and cost table in a fixed order, stopping at the first step that fails. Steps
 * hand results on through fields of sWelsEncCtx, and SBufferSizes carries the computed sizes
 * between the early ones. A failed request leaves what it has built on the context for
 * FreeMemorySvc to release. A resolution change uses a narrower pair: FreeMemoryResolutionChange,
 * then RequestMemoryResolutionChange.
 */
#include "codec/encoder/encoder_memory.h"

#include <stdlib.h>

#include "codec/common/memory_align.h"
#include "codec/common/trace.h"
#include "codec/encoder/aligned_block.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/ltr_marking.h"
#include "codec/encoder/mb_list.h"
#include "codec/encoder/memory_sizes.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/ref_strategy.h"
#include "codec/encoder/slice_list.h"
#include "codec/encoder/slice_segment.h"
#include "codec/encoder/stride_tables.h"

namespace wels {
namespace {

constexpr int32_t kScreenFeatureRequest = 775;  // feature storage of the top layer's references
// 52 * 2 = 104 bytes for each entry of the vector cost table.
constexpr int32_t kMvdCostBytesPerEntry = 52 * sizeof(uint16_t);

// Rounds both sides up to whole 16x16 macroblocks, so a partly covered row or column still counts:
// 1920x1080 gives 120 * 68 = 8160.
int32_t MbCount(const SSpatialLayerConfig& layer) {
  return ((layer.iVideoWidth + 15) >> 4) * ((layer.iVideoHeight + 15) >> 4);
}

// Needs iSpatialLayerNum of at least 1, or the index becomes -1. CheckLayersAndGop enforces this
// before the first use in either request.
const SSpatialLayerConfig& TopLayer(const SWelsSvcCodingParam& param) {
  return param.sSpatialLayers[param.iSpatialLayerNum - 1];
}

bool IsScreen(const SWelsSvcCodingParam& param) { return param.iUsageType == SCREEN_CONTENT_REAL_TIME; }

// The layer and GOP settings, the NAL units and the buffer sizes.
struct SBufferSizes {
  // Capacity of the NAL list and of the NAL length array.
  int32_t iNalCount;
  // Sum over the layers plus room for the parameter sets. It sizes both pBsBuffer and pFrameBs and
  // is passed on to the thread resources.
  int32_t iFrameBytes;  // B
  // The smaller of the last layer's frame size and the largest slice budget of any layer.
  int32_t iDynamicSliceBytes;  // D
  // One layer in SM_SIZELIMITED_SLICE mode is enough to set this for the whole encoder.
  bool bSizeLimited;
};

// Runs first in both requests because later steps index per-layer arrays by iSpatialLayerNum
// without checking it again.
int32_t CheckLayersAndGop(sWelsEncCtx* context) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  if (param.iSpatialLayerNum < 1 || param.iSpatialLayerNum > MAX_SPATIAL_LAYER_NUM) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "RequestMemorySvc() failed due to invalid iNumDependencyLayers(%d)!", param.iSpatialLayerNum);
    return ENC_RETURN_MEMALLOCERR;
  }
  // The zero test must stay on the left, since it keeps the remainder from dividing by zero. The
  // intra period has to be a whole number of GOPs: with a GOP of 8, 64 passes and 60 is refused
  // (remainder 4). A period of 0 passes as well.
  if (param.uiGopSize == 0 || param.uiIntraPeriod % param.uiGopSize != 0) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "RequestMemorySvc() failed due to invalid uiIntraPeriod(%d) (=multipler of uiGopSize(%d)!",
                 param.uiIntraPeriod, param.uiGopSize);
    return ENC_RETURN_MEMALLOCERR;
  }
  return ENC_RETURN_SUCCESS;
}

// Fills sizes and, as a side effect, writes iSliceBsBudget for each layer and raises
// iLargestSliceNum on the context.
int32_t ComputeSizes(sWelsEncCtx* context, SBufferSizes* sizes) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  // This is the check that lets RequestParameterSets use pFuncList and its strategy later without
  // testing them.
  IWelsParametersetStrategy* strategy =
      context->pFuncList == nullptr ? nullptr : context->pFuncList->pParametersetStrategy;
  if (strategy == nullptr) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "AcquireLayersNals(), pFuncList and pParametersetStrategy needed to be initialized first!");
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "RequestMemorySvc(), AcquireLayersNals failed(%d)!",
                 ENC_RETURN_MEMALLOCERR);
    return ENC_RETURN_MEMALLOCERR;
  }
  int32_t layers = 0;
  if (AcquireLayersNals(&context->sLogCtx, &param, strategy->TotalParamSetCount(), &layers, &sizes->iNalCount) !=
      ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "RequestMemorySvc(), AcquireLayersNals failed(%d)!",
                 ENC_RETURN_MEMALLOCERR);
    return ENC_RETURN_MEMALLOCERR;
  }
  const int64_t sps = strategy->SpsCountNeeded() + strategy->SubsetSpsCountNeeded();
  // The fixed part comes before any picture data: one SPS, no subset SPS and one PPS give 32 + 16
  // + 128 = 176 bytes. The sum is kept in 64 bits so that adding large layers cannot wrap before
  // the INT32_MAX test below.
  int64_t frame_bytes = 32 * sps + 16 * static_cast<int64_t>(strategy->PpsCountNeeded()) + 128;
  int32_t largest_budget = 0;
  int32_t last_layer_bytes = 0;
  sizes->bSizeLimited = false;
  for (int32_t d = 0; d < param.iSpatialLayerNum; ++d) {
    const SSpatialLayerConfig& layer = param.sSpatialLayers[d];
    last_layer_bytes = LayerFrameBsSize(layer.iVideoWidth, layer.iVideoHeight);
    frame_bytes += last_layer_bytes;
    int32_t slices = 1;
    context->iSliceBsBudget[d] = LayerSliceBsBudget(last_layer_bytes, &layer.sSliceArgument, &slices);
    if (context->iSliceBsBudget[d] > largest_budget) largest_budget = context->iSliceBsBudget[d];
    // The count only ever grows here, so a value already on the context survives if it is larger.
    if (slices > context->iLargestSliceNum) context->iLargestSliceNum = slices;
    if (layer.sSliceArgument.uiSliceMode == SM_SIZELIMITED_SLICE) sizes->bSizeLimited = true;
  }
  // The sizes are passed on as int32_t, so a larger total is refused rather than truncated by the
  // cast.
  if (frame_bytes > INT32_MAX) return ENC_RETURN_MEMALLOCERR;
  sizes->iFrameBytes = static_cast<int32_t>(frame_bytes);
  // After the loop last_layer_bytes belongs to the top layer, while largest_budget may come from
  // any layer. With 90000 bytes for the top layer and a largest budget of 120000, the result is
  // 90000.
  sizes->iDynamicSliceBytes = last_layer_bytes < largest_budget ? last_layer_bytes : largest_budget;
  return ENC_RETURN_SUCCESS;
}

// Scratch, output record and its arrays, frame output, dynamic
// slice buffers.
int32_t AllocOutputBuffers(sWelsEncCtx* context, const SBufferSizes& sizes) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  CMemoryAlign* m = context->pMemAlign;
  // The scratch block is needed only with sub-pel refinement above 1. Its width is rounded up to
  // 16 first: 1918 becomes 1920, giving 4 * 1920 + 256 = 7936 bytes.
  if (param.iSubPelRefine > 1) {
    const int64_t width = (TopLayer(param).iVideoWidth + 15) & ~15;
    if (!AllocBlock(m, &context->pScratchBuf, 4 * width + 256, "pEncCtx->pScratchBuf", false)) {
      return ENC_RETURN_MEMALLOCERR;
    }
  }
  // The record has to exist before its arrays, because their pointers are stored inside it.
  if (!AllocBlock(m, &context->pOut, sizeof(SWelsEncoderOutput), "SWelsEncoderOutput")) return ENC_RETURN_MEMALLOCERR;
  SWelsEncoderOutput* out = context->pOut;
  const int64_t nals = sizes.iNalCount;
  if (!AllocBlock(m, &out->pBsBuffer, sizes.iFrameBytes, "pOut->pBsBuffer") ||
      !AllocBlock(m, &out->sNalList, nals * static_cast<int64_t>(sizeof(SNalListEntry)), "pOut->sNalList") ||
      !AllocBlock(m, &out->pNalLen, nals * static_cast<int64_t>(sizeof(int32_t)), "pOut->pNalLen")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  // The capacities are recorded only once all three arrays exist, and the write positions start at
  // zero.
  out->iBsBufferSize = sizes.iFrameBytes;
  out->iNalCapacity = sizes.iNalCount;
  out->iNalIndex = 0;
  out->iLayerBsIndex = 0;
  if (!AllocBlock(m, &context->pFrameBs, sizes.iFrameBytes, "pFrameBs", false)) return ENC_RETURN_MEMALLOCERR;
  context->iFrameBsSize = sizes.iFrameBytes;
  context->iFrameBsPos = 0;
  // The dynamic slice buffers are requested only when a layer limits its slice size and
  // iEntropyCodingModeFlag is set. Otherwise this step leaves them alone.
  if (sizes.bSizeLimited && param.iEntropyCodingModeFlag != 0) {
    for (uint8_t*& buffer : context->pDynamicSliceBs) {
      if (!AllocBlock(m, &buffer, sizes.iDynamicSliceBytes, "DynamicSliceBs", false)) return ENC_RETURN_MEMALLOCERR;
    }
  }
  return ENC_RETURN_SUCCESS;
}

// The slice-thread resources and the reference strategy.
int32_t RequestThreadsAndReferenceStrategy(sWelsEncCtx* context, const SBufferSizes& sizes) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  // FreeThreadsAndReferenceStrategy repeats this thread-count test to decide on the release, so
  // the two conditions have to stay the same.
  if (param.iMultipleThreadIdc > 1 &&
      context->pServices->RequestMtResource(context, sizes.iFrameBytes, sizes.iDynamicSliceBytes,
                                            sizes.bSizeLimited) != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "RequestMemorySvc(), RequestMtResource failed!");
    return ENC_RETURN_MEMALLOCERR;
  }
  // Long-term reference is asked for only if it is enabled and the link is lossless as well. The
  // context owns the returned object, which is later destroyed with delete.
  context->pRefStrategy = NewReferenceStrategy(context, param.iUsageType,
                                               param.bEnableLongTermReference && param.bIsLosslessLink);
  return context->pRefStrategy == nullptr ? ENC_RETURN_MEMALLOCERR : ENC_RETURN_SUCCESS;
}

// The per-macroblock arrays the layers share.
int32_t RequestMbWorkArrays(sWelsEncCtx* context) {
  // The arrays are shared but sized from the top layer alone, which relies on no lower layer
  // having more macroblocks.
  const int32_t mbs = MbCount(TopLayer(*context->pSvcParam));
  if (AllocMbWorkArrays(context, mbs) != ENC_RETURN_SUCCESS) return ENC_RETURN_MEMALLOCERR;
  // A starting value, set again on each size change because RequestSizeDependent calls this step.
  context->iGlobalQp = 26;
  return ENC_RETURN_SUCCESS;
}

// Sized by the top layer's macroblock count. Both requests run it, and both free routines undo it
// through FreeVaa.
int32_t RequestAnalysis(sWelsEncCtx* context) {
  if (context->pServices->RequestVaa(context, MbCount(TopLayer(*context->pSvcParam))) != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "RequestMemorySvc(), RequestMemoryVaaScreen failed!");
    return ENC_RETURN_MEMALLOCERR;
  }
  return ENC_RETURN_SUCCESS;
}

// The long-term states of every layer, reset, and the marking over them.
int32_t RequestLtrStates(sWelsEncCtx* context) {
  const int32_t layers = context->pSvcParam->iSpatialLayerNum;
  if (!AllocBlock(context->pMemAlign, &context->pLtr, layers * static_cast<int64_t>(sizeof(SLTRState)), "SLTRState"))
    return ENC_RETURN_MEMALLOCERR;
  // The states are allocated before the marking object is made, and the object must exist before
  // the loop can reset each layer through it.
  context->pLtrMarking = NewLtrMarking(context);
  if (context->pLtrMarking == nullptr) return ENC_RETURN_MEMALLOCERR;
  for (int32_t d = 0; d < layers; ++d) context->pLtrMarking->ResetLtrState(d);
  return ENC_RETURN_SUCCESS;
}

// Makes the tables for the configured number of layers. They are freed and made again on a size
// change.
int32_t RequestStrideTables(sWelsEncCtx* context) {
  if (AllocStrideTables(context, context->pSvcParam->iSpatialLayerNum) != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "RequestMemorySvc(), AllocStrideTables failed!");
    return ENC_RETURN_MEMALLOCERR;
  }
  return ENC_RETURN_SUCCESS;
}

// One record per layer. Only the full request calls this, so the records last through a size
// change.
int32_t RequestRateControlRecords(sWelsEncCtx* context) {
  const int64_t layers = context->pSvcParam->iSpatialLayerNum;
  return AllocBlock(context->pMemAlign, &context->pWelsSvcRc, layers * static_cast<int64_t>(sizeof(SWelsSvcRc)),
                    "pWelsSvcRc")
             ? ENC_RETURN_SUCCESS
             : ENC_RETURN_MEMALLOCERR;
}

// Each layer's reference list with its picture pool.
int32_t RequestRefLists(sWelsEncCtx* context) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  CMemoryAlign* m = context->pMemAlign;
  const int32_t top = param.iSpatialLayerNum - 1;
  const bool sub_pel = param.iSubPelRefine > 1;
  for (int32_t d = 0; d <= top; ++d) {
    // A reference to the context's own slot, so a list whose pictures fail to allocate part way is
    // still reachable by FreeRefLists.
    SRefList*& list = context->ppRefPicListExt[d];
    if (!AllocBlock(m, &list, sizeof(SRefList), "pRefList")) return ENC_RETURN_MEMALLOCERR;
    const SSpatialLayerConfig& layer = param.sSpatialLayers[d];
    // Feature storage is requested only for screen content, and then only for the top layer. Other
    // layers pass 0.
    const int32_t features = IsScreen(param) && d == top ? kScreenFeatureRequest : 0;
    // The bound is inclusive, so the pool gets one picture more than iMaxNumRefFrame: a value of 4
    // allocates 5. kRefListSize caps it at the array's length.
    for (int32_t i = 0; i <= param.iMaxNumRefFrame && i < kRefListSize; ++i) {
      list->pRefPool[i] = AllocPicture(m, layer.iVideoWidth, layer.iVideoHeight, true, features, sub_pel);
      if (list->pRefPool[i] == nullptr) return ENC_RETURN_MEMALLOCERR;
    }
    list->pNextBuffer = list->pRefPool[0];
  }
  return ENC_RETURN_SUCCESS;
}

// Copies the deblocking settings into the layer and settles whether its slices may be filtered in
// parallel.
void SetLayerDeblocking(const SWelsSvcCodingParam& param, SDqLayer* layer, bool single_slice) {
  layer->iLoopFilterDisableIdc = param.iLoopFilterDisableIdc;
  // The offsets are stored doubled, so a setting of 3 becomes 6, and -6 becomes -12.
  layer->iLoopFilterAlphaC0Offset = 2 * param.iLoopFilterAlphaC0Offset;
  layer->iLoopFilterBetaOffset = 2 * param.iLoopFilterBetaOffset;
  layer->bDeblockingParallelFlag = param.bThreadedDeblocking;
  if (single_slice) {
    layer->bDeblockingParallelFlag = false;
    // In H.264 a value of 2 filters everything except slice edges. A single slice has no inner
    // slice edges, so 0 gives the same result.
    if (layer->iLoopFilterDisableIdc == 2) layer->iLoopFilterDisableIdc = 0;
  } else if (layer->iLoopFilterDisableIdc == 0) {
    // With 0 the filter crosses slice edges, which makes neighbouring slices depend on each other.
    // Parallel deblocking therefore survives only with several slices and a value other than 0.
    layer->bDeblockingParallelFlag = false;
  }
}

// Builds one layer in dependency order: the record, its dimensions and slice count, the slice map,
// the slices, then the deblocking settings. FreeDqLayers takes the slices and map down in reverse.
int32_t InitDqLayer(sWelsEncCtx* context, int32_t d) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  CMemoryAlign* m = context->pMemAlign;
  // Binding to the list entry stores the record on the context at once, so a later failure in this
  // method does not lose it.
  SDqLayer*& layer = context->ppDqLayerList[d];
  if (!AllocBlock(m, &layer, sizeof(SDqLayer), "pDqLayer")) return ENC_RETURN_MEMALLOCERR;
  const SSpatialLayerConfig& config = param.sSpatialLayers[d];
  const SSliceArgument& argument = config.sSliceArgument;
  layer->iMbWidth = (config.iVideoWidth + 15) >> 4;
  layer->iMbHeight = (config.iVideoHeight + 15) >> 4;
  const int32_t slices = SliceCountForMode(&argument);
  // At least one slice is recorded even if the mode's count comes back as zero or negative.
  layer->iMaxSliceNum = slices < 1 ? 1 : slices;
  // The slice records read the slice ranges of the map, so the map comes first.
  int32_t ret = InitSlicePEncCtx(layer, m, layer->iMbWidth, layer->iMbHeight, &argument);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "InitDqLayers(), InitSlicePEncCtx failed(%d)!", ret);
    return ret;
  }
  ret = InitSliceInLayer(context, layer, d, m);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "InitDqLayers(), InitSliceInLayer failed(%d)!", ret);
    return ret;
  }
  SetLayerDeblocking(param, layer, argument.uiSliceMode == SM_SINGLE_SLICE);
  layer->bEnableIBC = param.bEnableIBC;
  // Feature search data exists only on the top layer of screen content. FreeDqLayers therefore
  // tests the layer's pointer before releasing it.
  if (IsScreen(param) && d == param.iSpatialLayerNum - 1) {
    ret = context->pServices->RequestFeatureSearchPreparation(context, layer);
  }
  return ret;
}

// Each layer's record with its map and slices.
int32_t InitDqLayers(sWelsEncCtx* context) {
  for (int32_t d = 0; d < context->pSvcParam->iSpatialLayerNum; ++d) {
    const int32_t ret = InitDqLayer(context, d);
    // The layer's own error code is passed up unchanged, and the layers already built stay in the
    // list.
    if (ret != ENC_RETURN_SUCCESS) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "RequestMemorySvc(), InitDqLayers failed(%d)!", ret);
      return ret;
    }
  }
  return ENC_RETURN_SUCCESS;
}

// The base layer uses a plain SPS, and so does every layer in simulcast, where each layer is a
// separate AVC stream. Only the upper layers of a scalable stream take a subset SPS.
bool UsesSubsetSps(const SWelsSvcCodingParam& param, int32_t layer) { return layer > 0 && !param.bSimulcastAVC; }

// The parameter-set records the strategy needs, each layer's SPS and PPS and the
// layer map; then the strategy's counts.
int32_t RequestParameterSets(sWelsEncCtx* context, const SavedParamSetLists* saved) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  CMemoryAlign* m = context->pMemAlign;
  IWelsParametersetStrategy* strategy = context->pFuncList->pParametersetStrategy;
  const int64_t subsets = strategy->SubsetSpsCountNeeded();
  // The subset array is skipped when the strategy needs none, so pSubsetArray may not be allocated
  // by this step.
  if (!AllocBlock(m, &context->pSpsArray, strategy->SpsCountNeeded() * int64_t{sizeof(SeqParamSet)}, "pSpsArray") ||
      (subsets > 0 &&
       !AllocBlock(m, &context->pSubsetArray, subsets * int64_t{sizeof(SubsetSeqParamSet)}, "pSubsetArray")) ||
      !AllocBlock(m, &context->pPPSArray, strategy->PpsCountNeeded() * int64_t{sizeof(PicParamSet)}, "pPPSArray")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  // The saved lists go into the arrays before any layer is set up, so the loop below runs on top
  // of the restored sets.
  strategy->RestoreLists(saved, context->pSpsArray, context->pSubsetArray, context->pPPSArray);
  const int32_t layers = param.iSpatialLayerNum;
  if (!AllocBlock(m, &context->pDqIdcMap, layers * int64_t{sizeof(SDqIdc)}, "pDqIdcMap")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  for (int32_t d = 0; d < layers; ++d) {
    SDqIdc& map = context->pDqIdcMap[d];
    map.uiSpatialId = static_cast<uint8_t>(d);
    const bool subset = UsesSubsetSps(param, d);
    SeqParamSet* sps = nullptr;
    SubsetSeqParamSet* subset_sps = nullptr;
    // Marks layer 0 only when scalable layers are stacked on it, so neither a single layer nor
    // simulcast sets it.
    const bool scalable_base = d == 0 && layers > 1 && !param.bSimulcastAVC;
    // The SPS comes first because the PPS setup needs its index and the record it returns. The
    // starting index is taken from the counter of the matching kind, plain or subset.
    const int32_t sps_index = strategy->SetupSps(context, subset, d, layers,
                                                 subset ? context->iSubsetSpsCount : context->iSpsCount, &sps,
                                                 &subset_sps, scalable_base);
    if (sps_index < 0) return ENC_RETURN_UNSUPPORTED_PARA;
    const int32_t pps_index = strategy->SetupPps(
        context, static_cast<uint32_t>(sps_index), sps, subset_sps, static_cast<uint32_t>(context->iPpsCount), true,
        subset, param.iEntropyCodingModeFlag != 0, param.bTransform8x8Mode, param.iChromaQpOffset);
    if (pps_index < 0) return ENC_RETURN_UNSUPPORTED_PARA;
    // Negative indices have been turned away by now, so the narrowing casts never see an error
    // value.
    map.iSpsId = static_cast<uint8_t>(sps_index);
    map.iPpsId = static_cast<uint8_t>(pps_index);
    // Each pass advances one SPS counter and the PPS counter. Three scalable layers add 1 to
    // iSpsCount, 2 to iSubsetSpsCount and 3 to iPpsCount.
    if (subset) {
      ++context->iSubsetSpsCount;
    } else {
      ++context->iSpsCount;
    }
    ++context->iPpsCount;
  }
  strategy->PublishCounts(context);
  return ENC_RETURN_SUCCESS;
}

// The active pointers refer into the arrays released here, so they are cleared too and cannot be
// left dangling.
void FreeParameterSets(sWelsEncCtx* context) {
  CMemoryAlign* m = context->pMemAlign;
  FreeBlock(m, &context->pSpsArray, "pSpsArray");
  FreeBlock(m, &context->pPPSArray, "pPPSArray");
  FreeBlock(m, &context->pSubsetArray, "pSubsetArray");
  context->pActiveSps = nullptr;
  context->pActivePps = nullptr;
}

// The macroblock records, the search ranges and the vector cost table.
int32_t RequestMbListAndMvdCosts(sWelsEncCtx* context) {
  if (InitMbListD(context) != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "RequestMemorySvc(), InitMbListD failed!");
    return ENC_RETURN_MEMALLOCERR;
  }
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  context->iMvSearchRange = MvSearchRange(&param);
  const int32_t range = MvdRange(&param, context->iMvSearchRange);
  // The entry count is twice the span plus one, enough for offsets from -span to +span. A range of
  // 64 gives a span of 256, 513 entries and 513 * 104 = 53352 bytes.
  context->iMvdCostSpan = 4 * range;
  context->iMvdCostEntries = 8 * range + 1;
  // A size change makes the table again: the old one goes first.
  FreeBlock(context->pMemAlign, &context->pMvdCostTable, "pMvdCostTable");
  if (!AllocBlock(context->pMemAlign, &context->pMvdCostTable,
             static_cast<int64_t>(kMvdCostBytesPerEntry) * context->iMvdCostEntries, "pMvdCostTable")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  // The call receives nothing but the context, so the range, span, entry count and table must be
  // stored there beforehand.
  return context->pServices->FillMvdCostTable(context);
}

// Writes the limit back into the parameters themselves: 0 becomes 1, and 10 becomes 6, or 8 for
// screen content.
void ClampNumRefFrame(SWelsSvcCodingParam* param) {
  const int32_t most = IsScreen(*param) ? 8 : 6;
  if (param->iNumRefFrame < 1) param->iNumRefFrame = 1;
  if (param->iNumRefFrame > most) param->iNumRefFrame = most;
}

// What a size change makes again up to the layers: the long-term and
// rate-control records are made only by the full request.
int32_t RequestSizeDependent(sWelsEncCtx* context, SBufferSizes* sizes) {
  // The settings are checked before sizes are computed, and nothing is allocated here until both
  // have succeeded.
  int32_t ret = CheckLayersAndGop(context);
  if (ret == ENC_RETURN_SUCCESS) ret = ComputeSizes(context, sizes);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  ClampNumRefFrame(context->pSvcParam);
  ret = AllocOutputBuffers(context, *sizes);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestThreadsAndReferenceStrategy(context, *sizes);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestMbWorkArrays(context);
  return ret;
}

void FreeOutputBuffers(sWelsEncCtx* context) {
  CMemoryAlign* m = context->pMemAlign;
  FreeBlock(m, &context->pScratchBuf, "pEncCtx->pScratchBuf");
  // The arrays hang off the record, so they go first. The test guards the member access for a
  // context whose record was never allocated.
  if (context->pOut != nullptr) {
    FreeBlock(m, &context->pOut->pBsBuffer, "pOut->pBsBuffer");
    FreeBlock(m, &context->pOut->sNalList, "pOut->sNalList");
    FreeBlock(m, &context->pOut->pNalLen, "pOut->pNalLen");
  }
  FreeBlock(m, &context->pOut, "SWelsEncoderOutput");
}

void FreeThreadsAndReferenceStrategy(sWelsEncCtx* context) {
  // iMultipleThreadIdc must still hold the value it had at the request, or the release would not
  // match what was acquired.
  if (context->pSvcParam->iMultipleThreadIdc > 1) context->pServices->ReleaseMtResource(context);
  delete context->pRefStrategy;
  context->pRefStrategy = nullptr;
}

void FreeFrameBuffers(sWelsEncCtx* context) {
  CMemoryAlign* m = context->pMemAlign;
  FreeBlock(m, &context->pFrameBs, "pFrameBs");
  // Size and position are zeroed with the buffer so that they never describe freed memory.
  context->iFrameBsSize = 0;
  context->iFrameBsPos = 0;
  for (uint8_t*& buffer : context->pDynamicSliceBs) FreeBlock(m, &buffer, "DynamicSliceBs");
}

void FreeDqLayers(sWelsEncCtx* context) {
  CMemoryAlign* m = context->pMemAlign;
  // Walks the whole array, not just the configured layers, so it does not depend on the current
  // layer count and copes with a partly built list.
  for (SDqLayer*& layer : context->ppDqLayerList) {
    if (layer == nullptr) continue;
    FreeSliceInLayer(layer, m);
    UninitSlicePEncCtx(layer, m);
    if (layer->pFeatureSearchPreparation != nullptr) {
      context->pServices->FreeFeatureSearchPreparation(context, layer);
    }
    FreeBlock(m, &layer, "pDqLayer");
  }
  // pCurDqLayer does not own its layer and would otherwise point at a freed record.
  context->pCurDqLayer = nullptr;
}

void FreeRefLists(sWelsEncCtx* context) {
  CMemoryAlign* m = context->pMemAlign;
  for (SRefList*& list : context->ppRefPicListExt) {
    if (list == nullptr) continue;
    // The pictures are freed before the list because the pool that holds their pointers is part of
    // it.
    for (SPicture*& picture : list->pRefPool) FreePicture(m, &picture);
    FreeBlock(m, &list, "pRefList");
  }
}

void FreeRateControl(sWelsEncCtx* context) {
  // The module is freed while the records still exist, and the record array goes afterwards.
  WelsRcFreeModule(context);
  FreeBlock(context->pMemAlign, &context->pWelsSvcRc, "pWelsSvcRc");
}

}  // namespace

// Each step runs only if the ones before it succeeded, so ret ends up as the first error. Nothing
// is rolled back on failure: finished parts stay on the context.
int32_t RequestMemorySvc(sWelsEncCtx** context_ptr, const SavedParamSetLists* saved) {
  if (context_ptr == nullptr || *context_ptr == nullptr) return ENC_RETURN_MEMALLOCERR;
  sWelsEncCtx* context = *context_ptr;
  SBufferSizes sizes = {};
  int32_t ret = RequestSizeDependent(context, &sizes);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestLtrStates(context);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestStrideTables(context);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestRateControlRecords(context);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestAnalysis(context);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestRefLists(context);
  if (ret == ENC_RETURN_SUCCESS) ret = InitDqLayers(context);
  if (ret == ENC_RETURN_SUCCESS) {
    ret = RequestParameterSets(context, saved);
    if (ret != ENC_RETURN_SUCCESS) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "RequestMemorySvc(), InitDqLayers failed(%d)!", ret);
    }
  }
  if (ret == ENC_RETURN_SUCCESS) ret = RequestMbListAndMvdCosts(context);
  if (ret == ENC_RETURN_SUCCESS) {
    // The first SPS and PPS become active only after the whole chain has succeeded.
    context->pActiveSps = context->pSpsArray;
    context->pActivePps = context->pPPSArray;
  }
  return ret;
}

// Tears down a complete or partly built context and clears the caller's pointer, so a second call
// returns at once.
void FreeMemorySvc(sWelsEncCtx** context_ptr) {
  if (context_ptr == nullptr || *context_ptr == nullptr) return;
  sWelsEncCtx* context = *context_ptr;
  CMemoryAlign* m = context->pMemAlign;
  // These releases go through the allocator, the parameters and the services, so they run only
  // when all three are present.
  if (m != nullptr && context->pSvcParam != nullptr && context->pServices != nullptr) {
    FreeStrideTables(context);
    FreeBlock(m, &context->pDqIdcMap, "pDqIdcMap");
    FreeOutputBuffers(context);
    FreeThreadsAndReferenceStrategy(context);
    FreeFrameBuffers(context);
    FreeParameterSets(context);
    // The cost array goes after the macroblock records, the others before.
    int32_t* sad_costs = context->pSadCostMb;
    // With the field cleared, FreeMbWorkArrays does not see the block, and the local pointer keeps
    // it for the release further down.
    context->pSadCostMb = nullptr;
    FreeMbWorkArrays(context);
    FreeMbListD(context);
    FreeBlock(m, &sad_costs, "pSadCostMb");
    delete context->pLtrMarking;
    context->pLtrMarking = nullptr;
    FreeBlock(m, &context->pLtr, "SLTRState");
    FreeDqLayers(context);
    FreeRefLists(context);
    context->pServices->FreeVaa(context);
    FreeRateControl(context);
    FreeBlock(m, &context->pMvdCostTable, "pMvdCostTable");
  }
  if (m != nullptr) {
    // The parameters go only now because the thread release above still reads them.
    FreeBlock(m, &context->pSvcParam, "SWelsSvcCodingParam");
    if (context->pFuncList != nullptr) {
      // The strategy is reached through pFuncList, so it is deleted before that table is freed.
      delete context->pFuncList->pParametersetStrategy;
      context->pFuncList->pParametersetStrategy = nullptr;
    }
    FreeBlock(m, &context->pFuncList, "SWelsFuncPtrList");
    // Usage is reported after the last block is returned and before the allocator is deleted, so
    // the figure shows what is still outstanding.
    WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "FreeMemorySvc(), verify memory usage (%d bytes) after free..",
                 m->GetMemoryUsage());
    delete m;
  }
  // The context comes last because the log call above uses its sLogCtx. It is released with free,
  // so it has to come from the malloc family.
  free(context);
  *context_ptr = nullptr;
}

// Call this while the old settings are still in pSvcParam, since the thread release depends on
// them. The reference lists, long-term states, rate-control records and parameter sets stay in
// place, and the matching request does not make them again.
void FreeMemoryResolutionChange(sWelsEncCtx* context) {
  FreeStrideTables(context);
  FreeOutputBuffers(context);
  FreeThreadsAndReferenceStrategy(context);
  FreeFrameBuffers(context);
  FreeMbWorkArrays(context);
  FreeMbListD(context);
  FreeDqLayers(context);
  context->pServices->FreeVaa(context);
}

// Expects FreeMemoryResolutionChange to have run first, as most steps store new pointers over the
// old fields. The vector cost table is the exception: RequestMbListAndMvdCosts frees the old one
// itself.
int32_t RequestMemoryResolutionChange(sWelsEncCtx* context) {
  SBufferSizes sizes = {};
  int32_t ret = RequestSizeDependent(context, &sizes);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestStrideTables(context);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestAnalysis(context);
  if (ret == ENC_RETURN_SUCCESS) ret = InitDqLayers(context);
  if (ret == ENC_RETURN_SUCCESS) ret = RequestMbListAndMvdCosts(context);
  return ret;
}

}  // namespace wels
