#include "codec/encoder/slice_coding.h"

#include <atomic>

#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/dynamic_slicing.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/entropy_hooks.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/inter_layer_decision.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/intra_mb_decision.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mb_coding_steps.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_header.h"
#include "codec/encoder/slice_segment.h"
#include "codec/encoder/transform_skip.h"

namespace wels {
namespace {

constexpr int32_t kSizeLimitedSliceMode = 3;

// Single-slice pictures in a row whose feature-search score stood at 0, for
// every encoder of the process; past 99 the score is revived.
std::atomic<int32_t> g_pictures_without_feature_search{0};

typedef int32_t (*PSliceLoopFunc)(sWelsEncCtx* context, SSlice* slice);

// By 2 * bIdrLayer + (size-limited ? 1 : 0).
constexpr PSliceLoopFunc kSliceLoops[4] = {CodePSliceMbs, CodePSliceMbsSizeLimited, CodeISliceMbs,
                                           CodeISliceMbsSizeLimited};

// What every loop sets before a decision.
void PrepareMd(const sWelsEncCtx* context, SSlice* slice, const SMB* mb, SWelsMD* md) {
  md->pParam = context->pSvcParam;
  md->pTransformSkipSlice = TransformSkipPassOn(context->pSvcParam, slice) ? slice : nullptr;
  md->iLambda = MdLambda(mb->uiLumaQp);
}

// The inter decision's further inputs.
void PrepareInterMd(const sWelsEncCtx* context, SSlice* slice, const SMB* mb, SWelsMD* md) {
  PrepareMd(context, slice, mb, md);
  md->pMvdCost = context->pMvdCostTable + mb->uiLumaQp * context->iMvdCostEntries + context->iMvdCostSpan;
  md->iMbPixX = 16 * mb->iMbCol;
  md->iMbPixY = 16 * mb->iMbRow;
  md->iRefIndex = 0;
  md->bMdUsingSad = context->pSvcParam->iComplexityMode == 0;
  const int32_t highest = context->pSvcParam->sLayerInternals[context->uiDependencyId].iHighestTemporalId;
  md->bSubPelRefine = highest == 0 || context->uiTemporalId < highest;
  for (uint8_t& idc : md->uiBlockStaticIdc) idc = 0;
}

// One loop over the slice's macroblocks; `intra` picks the decision. With
// CAVLC the coder state is stashed before each macroblock, so that one it
// cannot write is decided and written again at QP + 2; with CABAC the slice
// data starts on the arithmetic coder. A size-limited slice also takes back
// the macroblock that brought it past its budget and ends before it.
int32_t CodeSliceMbs(sWelsEncCtx* context, SSlice* slice, bool intra, bool size_limited) {
  SDqLayer* layer = context->pCurDqLayer;
  const SEncoderFuncList* funcs = context->pFuncList;
  const SEntropyHooks& entropy = funcs->sEntropyHooks;
  const SWelsRcFunc& rc = funcs->sWelsRcFunc;
  const bool cavlc = context->pSvcParam->iEntropyCodingModeFlag == 0;
  SMbCache* cache = &slice->sMbCacheInfo;
  const int32_t total = layer->iMbWidth * layer->iMbHeight;
  int32_t mb_index = slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice;
  int32_t coded = 0;
  if (!cavlc) CabacSliceStart(context, slice);

  SWelsMD md = {};
  SMbStepBackState stash = {};
  const int32_t start_bits = cavlc ? entropy.pfGetBsPosition(slice) : 0;
  const int32_t partition = slice->iSliceIdx % (context->iSliceThreadCount < 1 ? 1 : context->iSliceThreadCount);
  // An intra slice with intra block copy under the feature search decides
  // its macroblocks as inter ones copying from the picture itself.
  const bool copying = intra && !size_limited && context->pSvcParam->bEnableIBC && slice->bFeatureSearchActive;
  const bool gains = !size_limited && context->pSvcParam->bEnableIBC && slice->bFeatureSearchActive;
  const bool inter = !intra || copying;
  if (inter) slice->iMbSkipRun = 0;
  PInterMdFunc decision = funcs->pfInterMd;
  if (copying) {
    decision = context->pServices->InterMbDecision();
    if (decision == nullptr) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "CodeISliceMbs(), the encoder services give no inter macroblock decision");
      return ENC_RETURN_MEMALLOCERR;
    }
    if (funcs->pfInterMd != decision) context->pFuncList->pfInterMd = decision;
  }
  while (mb_index >= 0 && mb_index < total && coded < total) {
    SMB* mb = &layer->sMbDataP[mb_index];
    if (cavlc || size_limited) entropy.pfStashMBStatus(&stash, slice, slice->iMbSkipRun);
    rc.pfWelsRcMbInit(context, mb, slice);
    MdIntraMbInit(context, mb, cache);
    if (inter) MdInterMbInit(context, slice, mb);
    int32_t result;
    for (;;) {
      if (!inter) {
        PrepareMd(context, slice, mb, &md);
        MdIntraMb(context, &md, mb, cache);
      } else {
        PrepareInterMd(context, slice, mb, &md);
        decision(context, &md, slice, mb, cache);
        if (!intra) funcs->pfStoreMbQp(layer, mb, cache->bCollocatedPredFlag, context->eSliceType);
      }
      if (gains && (mb->uiMbType & MB_TYPE_INTER_MASK) != 0 && mb->uiMbType != MB_TYPE_SKIP) {
        const bool from_itself = cache->pRefPic == context->pDecPic;
        slice->iFeatureSearchGain += slice->iCrossSearchGain[7 * (from_itself ? 1 : 0) + 3 * (mb->uiMbType != MB_TYPE_16x16 ? 1 : 0)];
      }
      CopyNzcToCache(mb, cache);
      result = entropy.pfWelsSpatialWriteMbSyn(context, slice, mb);
      if (result != ENC_RETURN_VLCOVERFLOWFOUND || !cavlc) break;
      if (mb->uiLumaQp > 49) return ENC_RETURN_VLCOVERFLOWFOUND;
      slice->iMbSkipRun = entropy.pfStashPopMBStatus(&stash, slice);
      RaiseMbQp(mb, context->pSvcParam->iChromaQpOffset);
      // The retry starts from a clean pattern: blocks now without levels
      // must not keep their bits.
      mb->uiCbp = 0;
      mb->uiCbfDc = 0;
    }
    if (result != ENC_RETURN_SUCCESS) return result;
    if (size_limited && DynSlcJudgeSliceBoundaryStepBack(context, slice, &layer->sSliceEncCtx, mb, start_bits,
                                                         entropy.pfGetBsPosition(slice))) {
      slice->iMbSkipRun = entropy.pfStashPopMBStatus(&stash, slice);
      layer->LastCodedMbIdxOfPartition[partition] = mb_index - 1;
      ++layer->NumSliceCodedOfPartition[partition];
      break;
    }
    mb->uiSliceId = static_cast<uint16_t>(slice->iSliceIdx);
    if (!intra) {
      ReconstructInterMb(context, layer, slice, mb);
      StoreMbResult(context, &md, mb);
    } else if (!size_limited) {
      if (context->pSvcParam->bEnableIBC) ReconstructInterMb(context, layer, slice, mb);
      // The next P picture's static and scroll skips read these QPs.
      funcs->pfStoreMbQp(layer, mb, copying && cache->bCollocatedPredFlag, kSliceTypeI);
    }
    if (rc.pfWelsRcMbInfoUpdate != nullptr) rc.pfWelsRcMbInfoUpdate(context, mb, slice);
    ++coded;
    if (size_limited && mb_index >= layer->EndMbIdxOfPartition[partition]) {
      layer->LastCodedMbIdxOfPartition[partition] = mb_index;
      ++layer->NumSliceCodedOfPartition[partition];
      break;
    }
    mb_index = NextMbInSlice(layer, mb_index);
  }
  if (cavlc && inter && slice->iMbSkipRun > 0) BsWriteUE(slice->pSliceBsa, static_cast<uint32_t>(slice->iMbSkipRun));
  if (size_limited) slice->iSliceMbNum = coded;
  return ENC_RETURN_SUCCESS;
}

// The block features a slice turning the feature search on needs: of a P
// picture's reference (its kept source under long-term references), then
// of the picture being coded.
void ComputeSearchFeatures(sWelsEncCtx* context, SDqLayer* layer, SFeatureSearchPreparation* f) {
  const SScreenFeatureKernels* kernels = &context->pFuncList->sScreenFeatureFuncs;
  if (context->eSliceType == kSliceTypeP && layer->pRefPic != nullptr) {
    const SPicture* from =
        context->pSvcParam->bEnableLongTermReference && layer->pRefOri[0] != nullptr ? layer->pRefOri[0] : layer->pRefPic;
    if (layer->pRefPic->pScreenBlockFeatureStorage != nullptr)
      WelsPrepareFeatureStorage(kernels, from, f->pFeatureOfBlock, layer->pRefPic->pScreenBlockFeatureStorage);
  }
  SPicture* current = context->pDecPic;
  if (current != nullptr && current->pScreenBlockFeatureStorage != nullptr)
    WelsPrepareFeatureStorage(kernels, current, f->pFeatureOfBlock, current->pScreenBlockFeatureStorage);
}

// Whether the slice searches by features and codes luma blocks without
// transform where that pays, from how much transform skip the record's
// previous slice used: a slice that used much of it turns the search on
// (computing the features it needs) and raises the frame-to-frame score.
void DecideFeatureSearch(sWelsEncCtx* context, SDqLayer* layer, SSlice* slice) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SFeatureSearchPreparation* f = layer->pFeatureSearchPreparation;
  slice->bFeatureSearchActive = false;
  if (f != nullptr) {
    uint32_t share = static_cast<uint32_t>(slice->iSkipTransformCount) * 100u /
                     static_cast<uint32_t>(slice->iPlainTransformCount + 1);
    // The header still holds the previous slice's type.
    if (slice->sSliceHeaderExt.sSliceHeader.eSliceType == kSliceTypeI) share *= 2;
    const bool fast = param->iEncSpeedupIdx == 0;
    slice->bFeatureSearchActive = fast && f->bFeatureSearchOn != 0;
    if (fast && share > 199) {
      if (f->uiFeatureSearchScore <= 19) f->uiFeatureSearchScore += share >= 600 ? 20 : share < 300 ? 8 : 15;
      if (!slice->bFeatureSearchActive) {
        slice->bFeatureSearchActive = true;
        if (!f->bFeatureSearchOn) ComputeSearchFeatures(context, layer, f);
      }
    }
    if (layer->sSliceEncCtx.iSliceTotal <= 1) {
      if (f->uiFeatureSearchScore != 0) {
        g_pictures_without_feature_search.store(0, std::memory_order_relaxed);
      } else if (g_pictures_without_feature_search.fetch_add(1, std::memory_order_relaxed) + 1 > 99) {
        f->uiFeatureSearchScore = 2;
      }
    }
  }
  slice->iPlainTransformCount = slice->bFeatureSearchActive ? 0 : 1;
  slice->iSkipTransformCount = slice->bFeatureSearchActive ? 1 : 0;
  slice->iFeatureSearchGain = 0;
}

}  // namespace

// The P loops' inter decision (the inter-layer one for a top layer over
// its base), or false when the encoder services give none. Written only when it
// changes: slice tasks run it while the next picture's setup looks.
bool InstallInterDecision(sWelsEncCtx* context) {
  const PInterMdFunc decision = context->pServices->InterMbDecision();
  if (decision == nullptr) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "CodePSliceMbs(), the encoder services give no inter macroblock decision");
    return false;
  }
  const PInterMdFunc chosen = InterLayerDecisionApplies(context) ? MdInterLayerMb : decision;
  if (context->pFuncList->pfInterMd != chosen) context->pFuncList->pfInterMd = chosen;
  return true;
}

int32_t CodeISliceMbs(sWelsEncCtx* context, SSlice* slice) { return CodeSliceMbs(context, slice, true, false); }

int32_t CodePSliceMbs(sWelsEncCtx* context, SSlice* slice) {
  if (!InstallInterDecision(context)) return ENC_RETURN_MEMALLOCERR;
  return CodeSliceMbs(context, slice, false, false);
}

int32_t CodeISliceMbsSizeLimited(sWelsEncCtx* context, SSlice* slice) { return CodeSliceMbs(context, slice, true, true); }

int32_t CodePSliceMbsSizeLimited(sWelsEncCtx* context, SSlice* slice) {
  if (!InstallInterDecision(context)) return ENC_RETURN_MEMALLOCERR;
  return CodeSliceMbs(context, slice, false, true);
}

void ReconstructInterMb(sWelsEncCtx* context, const SDqLayer* layer, SSlice* slice, SMB* mb) {
  const bool inter = (mb->uiMbType & MB_TYPE_INTER_MASK) != 0 && mb->uiMbType != MB_TYPE_SKIP;
  if (!inter && mb->uiMbType != MB_TYPE_INTRA_BL) return;
  const SEncoderFuncList* funcs = context->pFuncList;
  const SReconstructionKernels& recon = funcs->sReconstructionFuncs;
  const SMbCache& cache = slice->sMbCacheInfo;
  int16_t* coef = cache.pCoeffLevel;
  const int32_t stride = layer->iCsStride[0];
  // The transform-skip choice reconstructed the luma already.
  const bool luma_done = TransformSkipPassOn(context->pSvcParam, slice);
  for (int32_t q = 0; q < 4 && !luma_done; ++q) {
    uint8_t* dec = cache.pDecMb[0] + 8 * (q >> 1) * stride + 8 * (q & 1);
    if (mb->uiTransformSize8x8Flag)
      ReconstructViaScratch(dec, stride, dec, stride, coef + 64 * q, recon.pfIDctT8Rec, funcs->sCopyFuncs.pfBlockCopy8x8);
    else
      recon.pfIDctFourT4Rec(dec, stride, dec, stride, coef + 64 * q);
  }
  for (int32_t component = 1; component <= 2; ++component) {
    uint8_t* dec = cache.pDecMb[component];
    const int32_t stride = layer->iCsStride[component];
    recon.pfIDctFourT4Rec(dec, stride, dec, stride, coef + 256 + 64 * (component - 1));
  }
}

int32_t CodeOneSlice(sWelsEncCtx* context, SSlice* slice) {
  SDqLayer* layer = context->pCurDqLayer;
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  // bIdrLayer (intra loops for every slice of an intra picture) and
  // bEnableIBC are set by the driver before any slice task starts.
  if (context->eSliceType == kSliceTypeI) {
    slice->uiRefTemporalDistance = 0;
  } else {
    const uint8_t tid = layer->sNalHeader.uiTemporalId;
    slice->uiRefTemporalDistance =
        tid == 0 || layer->pRefPic == nullptr ? 0 : static_cast<uint8_t>(tid - layer->pRefPic->uiTemporalId);
  }
  slice->bIbcActive = param->bEnableIBC;
  if (param->bEnableIBC) DecideFeatureSearch(context, layer, slice);
  slice->bCollectMvCandidates = param->SCCOpt;
  InitSliceHeader(context, layer, slice, param);
  const SWelsSvcRc& rc = context->pWelsSvcRc[d];
  if (rc.bEnableGomQp) WelsRcInitSliceTarget(slice, rc.iBitsPerMbX100);
  kSliceHeaderWriters[slice->bSliceHeaderExtFlag ? 1 : 0](context, slice->pSliceBsa, layer, slice,
                                                          context->pFuncList->pParametersetStrategy);
  const SWelsSliceHeader& header = slice->sSliceHeaderExt.sSliceHeader;
  slice->uiLastMbQp = static_cast<uint8_t>(header.iSliceQpDelta + header.pPps->iPicInitQp);
  const bool size_limited = param->sSpatialLayers[d].sSliceArgument.uiSliceMode == kSizeLimitedSliceMode;
  const int32_t result = kSliceLoops[2 * (layer->bIdrLayer ? 1 : 0) + (size_limited ? 1 : 0)](context, slice);
  if (result != ENC_RETURN_SUCCESS) return result;
  if (param->iEntropyCodingModeFlag == 0) {
    slice->iPayloadBits = BsGetBitsPos(slice->pSliceBsa) - slice->iHeaderStartBit + 1;
    WriteSliceEndCavlc(slice);
  } else {
    WriteSliceEndCabac(slice);
  }
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
