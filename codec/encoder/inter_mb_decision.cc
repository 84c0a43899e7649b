#include "codec/encoder/inter_mb_decision.h"

#include <limits.h>

#include <algorithm>

#include "codec/encoder/chroma_qp.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/inter_partition_search.h"
#include "codec/encoder/inter_residual.h"
#include "codec/encoder/intra_mb_decision.h"
#include "codec/encoder/intra_mode_decision.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mb_coding_steps.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/mv_pred.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/skip_reconstruction.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/sub_pel_search.h"
#include "codec/encoder/transform_skip.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

// The quarter-sample rounds of the partition refinement by iSubPelRefine.
constexpr uint8_t kRefineQuarterRounds[8] = {0, 1, 1, 3, 2, 2, 0, 0};

bool IsSkip(const SMB* mb) { return mb->uiMbType == MB_TYPE_SKIP; }

// The luma prediction of a w x h block x, y samples into the macroblock at
// quarter-sample vector mv, into dst (pitch 16).
void PredictLuma(const sWelsEncCtx* context, const SMbCache* cache, int32_t x, int32_t y, int32_t w, int32_t h,
                 SMVUnitXY mv, uint8_t* dst) {
  const int32_t stride = context->pCurDqLayer->iCsStride[0];
  const uint8_t* src = cache->pRefMb[0] + (y + (mv.iMvY >> 2)) * stride + x + (mv.iMvX >> 2);
  context->pFuncList->sMcFuncs.pfMcLuma(src, stride, dst, 16, mv.iMvX, mv.iMvY, w, h);
}

// Both chroma components of the luma block x, y, w x h at mv, into the
// chroma buffer (Cb then Cr 64 bytes later, pitch 8).
void PredictChroma(const sWelsEncCtx* context, const SMbCache* cache, int32_t x, int32_t y, int32_t w, int32_t h,
                   SMVUnitXY mv, uint8_t* dst) {
  for (int32_t c = 1; c <= 2; ++c) {
    const int32_t stride = context->pCurDqLayer->iCsStride[c];
    const uint8_t* src = cache->pRefMb[c] + (y / 2 + (mv.iMvY >> 3)) * stride + x / 2 + (mv.iMvX >> 3);
    context->pFuncList->sMcFuncs.pfMcChroma(src, stride, dst + 64 * (c - 1) + 8 * (y / 2) + x / 2, 8, mv.iMvX,
                                            mv.iMvY, w / 2, h / 2);
  }
}

int32_t Sad16x16(const sWelsEncCtx* context, const SMbCache* cache, const uint8_t* pred) {
  return context->pFuncList->sDistortionFuncs.pfBlockSad[BLOCK_16x16](cache->pEncMb[0],
                                                                      context->pCurDqLayer->iEncStride[0], pred, 16);
}

int32_t Satd16x16(const sWelsEncCtx* context, const SMbCache* cache, const uint8_t* pred) {
  return context->pFuncList->sDistortionFuncs.pfBlockSatd[BLOCK_16x16](cache->pEncMb[0],
                                                                       context->pCurDqLayer->iEncStride[0], pred, 16);
}

int32_t ChromaSads(const sWelsEncCtx* context, const SMbCache* cache, const uint8_t* pred) {
  const PSampleSadSatdCostFunc sad = context->pFuncList->sDistortionFuncs.pfBlockSad[BLOCK_8x8];
  return sad(cache->pEncMb[1], context->pCurDqLayer->iEncStride[1], pred, 8) +
         sad(cache->pEncMb[2], context->pCurDqLayer->iEncStride[2], pred + 64, 8);
}

void SetMbMv(SMB* mb, SMVUnitXY mv) {
  for (int32_t i = 0; i < 16; ++i) mb->sMv[i] = mv;
  for (int32_t i = 0; i < 4; ++i) mb->pRefIndex[i] = 0;
}

// The reference planes at the macroblock.
void EnterReference(const sWelsEncCtx* context, SSlice* slice, const SMB* mb, SMbCache* cache, const SPicture* ref) {
  const SDqLayer* layer = context->pCurDqLayer;
  cache->pRefPic = ref;
  slice->pRefPic = ref;
  for (int32_t plane = 0; plane < 3; ++plane) {
    const int32_t x = plane == 0 ? 16 * mb->iMbCol : 8 * mb->iMbCol;
    const int32_t y = plane == 0 ? 16 * mb->iMbRow : 8 * mb->iMbRow;
    cache->pRefMb[plane] = ref->pData[plane] + y * layer->iCsStride[plane] + x;
  }
}

void SetRefIndexes(SMB* mb, int8_t ref) {
  for (int32_t i = 0; i < 4; ++i) mb->pRefIndex[i] = ref;
}

}  // namespace

void MdInterMbFinish(sWelsEncCtx* context, SSlice* slice, SMB* mb, SMbCache* cache) {
  const SEncoderFuncList* funcs = context->pFuncList;
  const SDqLayer* layer = context->pCurDqLayer;
  const SWelsSvcCodingParam* param = context->pSvcParam;
  mb->uiCbp = 0;
  mb->uiCbfDc = 0;
  const bool transform_skip = TransformSkipPassOn(param, slice);
  SInterLumaCoding coding = {param->iEntropyCodingModeFlag == 0, param->bTrellis, nullptr, 0, 0,
                             transform_skip ? slice : nullptr};
  if (param->bTrellis && param->iEntropyCodingModeFlag != 0) {
    // Lambdas that weigh a bit as lambda^2 / 2 squared residual samples,
    // as the other rate-distortion choices do: the weighted coefficient
    // error is 12800 (4x4) or 16384 (8x8) times the sample error.
    const uint32_t lambda = static_cast<uint32_t>(MdLambda(mb->uiLumaQp));
    coding.pCabacStates = slice->sCabacCtx.uiStates;
    coding.uiRdoqLambda4x4 = 400 * lambda * lambda;
    coding.uiRdoqLambda8x8 = 512 * lambda * lambda;
  }
  EncodeInterLuma(funcs, layer, mb, cache, coding);
  EncodeInterChroma(funcs, layer, mb, cache);
  // The transform-skip choice reconstructed the luma already.
  if (!transform_skip) funcs->sCopyFuncs.pfBlockCopy16x16(cache->pDecMb[0], layer->iCsStride[0], cache->pMemPredLuma, 16);
  funcs->sCopyFuncs.pfBlockCopy8x8(cache->pDecMb[1], layer->iCsStride[1], cache->pMemPredChroma, 8);
  funcs->sCopyFuncs.pfBlockCopy8x8(cache->pDecMb[2], layer->iCsStride[2], cache->pMemPredChroma + 64, 8);
}

namespace {

struct SPartition {
  SMeBlock* pBlock;
  uint8_t uiSize;  // EBlockSizeIndex
  int32_t iK;      // decoding-order index of its first 4x4 block
  int32_t iX, iY;  // samples into the macroblock
};

SPartition PartitionAt(SMeBlock* block, uint8_t size, int32_t k) {
  const int32_t raster = g_kuiRasterIndexOfBlock[k];
  return {block, size, k, 4 * (raster & 3), 4 * (raster >> 2)};
}

int32_t Partitions(SWelsMD* md, const SMB* mb, SPartition* out) {
  switch (mb->uiMbType) {
    case MB_TYPE_16x8:
      out[0] = PartitionAt(&md->sMe16x8[0], BLOCK_16x8, 0);
      out[1] = PartitionAt(&md->sMe16x8[1], BLOCK_16x8, 8);
      return 2;
    case MB_TYPE_8x16:
      out[0] = PartitionAt(&md->sMe8x16[0], BLOCK_8x16, 0);
      out[1] = PartitionAt(&md->sMe8x16[1], BLOCK_8x16, 4);
      return 2;
    case MB_TYPE_8x8: {
      int32_t n = 0;
      for (int32_t b = 0; b < 4; ++b) {
        const int32_t k = 4 * b;
        switch (mb->uiSubMbType[b]) {
          case SUB_MB_TYPE_4x4:
            for (int32_t i = 0; i < 4; ++i) out[n++] = PartitionAt(&md->sMe4x4[b][i], BLOCK_4x4, k + i);
            break;
          case SUB_MB_TYPE_8x4:
            out[n++] = PartitionAt(&md->sMe8x4[b][0], BLOCK_8x4, k);
            out[n++] = PartitionAt(&md->sMe8x4[b][1], BLOCK_8x4, k + 2);
            break;
          case SUB_MB_TYPE_4x8:
            out[n++] = PartitionAt(&md->sMe4x8[b][0], BLOCK_4x8, k);
            out[n++] = PartitionAt(&md->sMe4x8[b][1], BLOCK_4x8, k + 1);
            break;
          default:
            out[n++] = PartitionAt(&md->sMe8x8[b], BLOCK_8x8, k);
        }
      }
      return n;
    }
    default:
      out[0] = PartitionAt(&md->sMe16x16, BLOCK_16x16, 0);
      return 1;
  }
}

// A partition's predictor from the cache as it stands, which holds the
// refined vectors of the partitions before it, as a decoder derives it
// (with the slice under intra block copy, for the copy's own rule).
void RepredictMv(SMbCache* cache, const SPartition& p, int8_t ref, SMVUnitXY* mv, SSlice* slice) {
  const SMvPredCache* pc = &cache->sMvComponents;
  switch (p.uiSize) {
    case BLOCK_16x8:
      PredictMv16x8(pc, p.iK, ref, mv, slice);
      return;
    case BLOCK_8x16:
      PredictMv8x16(pc, p.iK, ref, mv, slice);
      return;
    default:
      PredictMv(pc, p.iK, kBlockWidth[p.uiSize] / 4, ref, mv, slice);
  }
}

void EnterMv(SMB* mb, SMbCache* cache, const SPartition& p, int8_t ref, SMVUnitXY mv) {
  SMvPredCache* pc = &cache->sMvComponents;
  switch (p.uiSize) {
    case BLOCK_16x8:
      UpdateMbMv16x8(pc, mb, p.iK, ref, mv);
      return;
    case BLOCK_8x16:
      UpdateMbMv8x16(pc, mb, p.iK, ref, mv);
      return;
    case BLOCK_8x8:
      UpdateMbMv8x8(pc, mb, p.iK, ref, mv);
      break;
    case BLOCK_8x4:
      UpdateMbMv8x4(pc, mb, p.iK, ref, mv);
      break;
    case BLOCK_4x8:
      UpdateMbMv4x8(pc, mb, p.iK, ref, mv);
      break;
    case BLOCK_4x4:
      UpdateMbMv4x4(pc, mb, p.iK, ref, mv);
      break;
    default:
      UpdateMbMv16x16(pc, mb, 0, ref, mv);
      return;
  }
  mb->pRefIndex[p.iK >> 2] = ref;
}

// The quarter-sample refinement and the predictions of the decided
// partitions.
void MdInterRefine(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const SEncoderFuncList* funcs = context->pFuncList;
  const int32_t enc_stride = context->pCurDqLayer->iEncStride[0];
  const int32_t ref_stride = context->pCurDqLayer->iCsStride[0];
  SPartition parts[16];
  const int32_t count = Partitions(md, mb, parts);
  // The blocks of 8x8 blocks 1 and 3 are not decoded yet when those before
  // them look above-right; the refinement enters them in decoding order.
  cache->sMvComponents.iRefIndexCache[9] = REF_NOT_AVAIL;
  cache->sMvComponents.iRefIndexCache[21] = REF_NOT_AVAIL;
  int32_t sad_sum = 0, satd_sum = 0;
  // A block copy keeps its whole-sample vector.
  const bool copy = param->bEnableIBC && cache->pRefPic == context->pDecPic;
  for (int32_t i = 0; i < count; ++i) {
    const SPartition& p = parts[i];
    SMeBlock* block = p.pBlock;
    if (param->bEnableIBC) slice->uiMvCandidateNum = 0;
    RepredictMv(cache, p, md->iRefIndex, &block->sPredMv, param->bEnableIBC ? slice : nullptr);
    SSubPelBuffers buffers;
    WelsInitSubPelBuffers(&buffers, cache, 0);
    const int32_t w = kBlockWidth[p.uiSize], h = kBlockHeight[p.uiSize];
    if (!copy && !(param->iSubPelRefine >= 2 && md->bSubPelRefine)) {
      // The search leaves its winner's prediction in the block's buffer.
      WelsSubPelSearchHalfQuarter(funcs, block->pMemPredInterMb, block, &buffers, enc_stride, ref_stride);
    } else {
      if (!copy)
        WelsSubPelRefine(slice, funcs, block, &buffers, nullptr, enc_stride, ref_stride, 0,
                         kRefineQuarterRounds[param->iSubPelRefine & 7], true);
      PredictLuma(context, cache, p.iX, p.iY, w, h, block->sBestMv, block->pMemPredInterMb);
    }
    EnterMv(mb, cache, p, md->iRefIndex, block->sBestMv);
    cache->sMbMvp[g_kuiRasterIndexOfBlock[p.iK]] = block->sPredMv;
    PredictChroma(context, cache, p.iX, p.iY, w, h, block->sBestMv, cache->pMemPredChroma);
    sad_sum += static_cast<int32_t>(block->iBestCost);
    satd_sum += static_cast<int32_t>(block->iBestSatdCost);
  }
  if (mb->uiMbType == MB_TYPE_16x16)
    md->iCostSkipMb = Sad16x16(context, cache, cache->pMemPredLuma) + ChromaSads(context, cache, cache->pMemPredChroma);
  *mb->pSadCost = sad_sum;
  md->iCostLuma = md->bMdUsingSad ? sad_sum : satd_sum;
}

// P16x16 without residual at the P_Skip vector is a P_Skip; with intra
// block copy the skip vector is the 16x16 predictor.
void MdSkipIfPossible(SMB* mb, SMbCache* cache, bool ibc) {
  if (mb->uiMbType != MB_TYPE_16x16 || mb->uiCbp != 0) return;
  SMVUnitXY skip;
  if (ibc)
    skip = cache->sMbMvp[0];
  else
    PredictSkipMv(&cache->sMvComponents, &skip);
  if (mb->pRefIndex[0] == 0 && mb->sMv[0].iMvX == skip.iMvX && mb->sMv[0].iMvY == skip.iMvY) {
    mb->uiMbType = MB_TYPE_SKIP;
    mb->uiTransformSize8x8Flag = 0;
  }
  cache->bCollocatedPredFlag = mb->sMv[0].iMvX == 0 && mb->sMv[0].iMvY == 0;
}

bool ForcedSkip(const sWelsEncCtx* context, const SWelsMD* md, const SMB* mb) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  return param->bRCFastConverge && param->iMaxQp > 50 && md->iSkipLumaCost >= 0 &&
         md->iCostLuma >= 0.5 * static_cast<double>(md->iSkipLumaCost) && mb->uiLumaQp >= 51 &&
         context->eSliceType != kSliceTypeI;
}

// The inter predictions go to their own buffer again after an intra trial
// that may have left its prediction in the search buffer.
void RestoreInterPredictionBuffers(SMbCache* cache) {
  cache->pMemPredLuma = cache->pMemPredMb;
  cache->pMemPredChroma = cache->pMemPredMb + 256;
}

// Intra 16x16 of cost i16 or, when the fast Intra 4x4 decision is cheaper,
// Intra 4x4 -> the chosen cost.
int32_t ChooseIntra(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache, int32_t i16) {
  mb->uiMbType = MB_TYPE_INTRA16x16;
  md->iCostLuma = i16;
  const int32_t i4 = MdI4x4Fast(context, md, mb, cache);
  if (i4 < i16) {
    mb->uiMbType = MB_TYPE_INTRA4x4;
    md->iCostLuma = i4;
  }
  return md->iCostLuma;
}

// Under the tool level, before the partition search: intra only when
// clearly cheaper than the best inter cost. *i16 receives the Intra 16x16
// cost for the second trial.
bool MdIntraInInterRelaxed(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache, int32_t* i16) {
  *i16 = MdI16x16(context->pFuncList, context->pCurDqLayer, cache, md->iLambda);
  if (!(0.9 * static_cast<double>(md->iCostLuma) > static_cast<double>(*i16))) {
    RestoreInterPredictionBuffers(cache);
    return false;
  }
  ChooseIntra(context, md, mb, cache, *i16);
  MdIntraMbComplete(context, md, mb, cache);
  return true;
}

// After the partition search: intra at the Intra 16x16 cost i16 of the
// relaxed trial (Intra 4x4 tried only below twice the inter cost) unless
// the inter cost stays below it.
bool MdIntraInInterAgain(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache, int32_t i16) {
  const int32_t inter = md->iCostLuma;
  const uint32_t inter_type = mb->uiMbType;
  // The partition searches used the buffer that held the Intra 16x16
  // prediction: predicted again, at the same cost.
  MdI16x16(context->pFuncList, context->pCurDqLayer, cache, md->iLambda);
  mb->uiMbType = MB_TYPE_INTRA16x16;
  md->iCostLuma = i16;
  if (i16 < 2 * static_cast<int64_t>(inter)) ChooseIntra(context, md, mb, cache, i16);
  if (inter < md->iCostLuma) {
    mb->uiMbType = inter_type;
    md->iCostLuma = inter;
    RestoreInterPredictionBuffers(cache);
    return false;
  }
  MdIntraMbComplete(context, md, mb, cache);
  return true;
}

}  // namespace

void MdInterFinalDecision(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache,
                          bool keep_skip) {
  SEncoderFuncList* funcs = context->pFuncList;
  bool forced = ForcedSkip(context, md, mb);
  if (!forced) {
    if (keep_skip) {
      if (!funcs->pfIntraInInterMd(context, md, mb, cache)) MdFinishSkipMb(context, slice, mb, cache);
      return;
    }
    const bool relaxed = context->pSvcParam->iToolLevel != 0;
    int32_t i16 = 0;
    if (relaxed ? MdIntraInInterRelaxed(context, md, mb, cache, &i16) : funcs->pfIntraInInterMd(context, md, mb, cache))
      return;
    funcs->pfScrollHint(context->pVaa, md);
    funcs->pfInterFineMd(context, md, slice, mb, cache);
    if (relaxed && MdIntraInInterAgain(context, md, mb, cache, i16)) return;
    forced = ForcedSkip(context, md, mb);
  }
  if (!forced) {
    MdInterRefine(context, md, slice, mb, cache);
    if (mb->uiMbType == MB_TYPE_8x8 || mb->uiMbType == MB_TYPE_8x8_REF0) {
      for (int32_t i = 0; i < 4; ++i)
        if (mb->uiSubMbType[i] != SUB_MB_TYPE_8x8) mb->bLargePartitions = 0;
    }
    // The 8x8 transform where its Hadamard cost is the lower.
    const SDistortionKernels& distortion = funcs->sDistortionFuncs;
    const uint8_t* enc = cache->pEncMb[0];
    const int32_t enc_stride = context->pCurDqLayer->iEncStride[0];
    mb->uiTransformSize8x8Flag =
        context->pSvcParam->bTransform8x8Mode && mb->bLargePartitions &&
        distortion.pfSatd16x16Hadamard8x8(enc, enc_stride, cache->pMemPredLuma, 16) <
            distortion.pfBlockSatd[BLOCK_16x16](enc, enc_stride, cache->pMemPredLuma, 16);
    MdInterMbFinish(context, slice, mb, cache);
    MdSkipIfPossible(mb, cache, context->pSvcParam->bEnableIBC);
    return;
  }
  mb->pRefIndex[0] = mb->pRefIndex[1] = mb->pRefIndex[2] = mb->pRefIndex[3] = 0;
  md->iRefIndex = 0;
  MdPSkip(context, md, slice, mb, cache, true);
  MdFinishSkipMb(context, slice, mb, cache);
}


void MdInterMbInit(sWelsEncCtx* context, SSlice* slice, SMB* mb) {
  const SDqLayer* layer = context->pCurDqLayer;
  SMbCache* cache = &slice->sMbCacheInfo;
  // An intra slice with intra block copy copies from itself.
  const SPicture* ref = context->eSliceType == kSliceTypeI ? context->pDecPic : context->pRefList0[0];
  if (context->pSvcParam->bEnableIBC) {
    for (int32_t& gain : slice->iCrossSearchGain) gain = 0;
  }
  cache->sMvComponents.pCurSkipSad = context->pDecPic->pMbSkipSad + mb->iMbIdx;
  const int8_t* background = context->pVaa != nullptr ? context->pVaa->pVaaBackgroundMbFlag : nullptr;
  context->pFuncList->pfFillInterNeighbourCache(&cache->sMvComponents, mb, layer->iMbWidth,
                                                background);
  EnterReference(context, slice, mb, cache, ref);
  slice->pCodedPic = context->pDecPic;
  cache->uiRefMbType = ref->uiRefMbType[mb->iMbIdx];
  cache->bCollocatedPredFlag = false;
  mb->sP16x16Mv = SMVUnitXY{0, 0};
  context->pDecPic->sMvList[mb->iMbIdx] = SMVUnitXY{0, 0};
  // The window keeps every block within the reference's padding.
  const int32_t r = context->iMvSearchRange;
  slice->sMvMin.iMvX = static_cast<int16_t>(std::max(-r, -16 * (mb->iMbCol + 1)));
  slice->sMvMax.iMvX = static_cast<int16_t>(std::min(r, 16 * (layer->iMbWidth - mb->iMbCol)));
  slice->sMvMin.iMvY = static_cast<int16_t>(std::max(-r, -16 * (mb->iMbRow + 1)));
  slice->sMvMax.iMvY = static_cast<int16_t>(std::min(r, 16 * (layer->iMbHeight - mb->iMbRow)));
  // A block copy of a layer with several slices stays inside its own slice
  // when that starts a macroblock row, and does not copy otherwise. Only a
  // slice that copies reads the window: others leave the slice count alone,
  // which the size-limited slicing of other threads changes meanwhile (block
  // copy codes on one thread).
  if (!slice->bIbcActive) return;
  slice->sIbcMvMin = slice->sMvMin;
  slice->sIbcMvMax = slice->sMvMax;
  if (layer->sSliceEncCtx.iSliceTotal > 1) {
    const int32_t first = slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice;
    if (first % layer->iMbWidth == 0) {
      slice->sIbcMvMin.iMvY = static_cast<int16_t>(std::max(-r, 16 * (first / layer->iMbWidth - mb->iMbRow)));
      if (first == 0) slice->sIbcMvMin.iMvY = slice->sMvMin.iMvY;
      slice->sIbcMvMax.iMvY = 1;
    } else {
      slice->sIbcMvMin = slice->sIbcMvMax = SMVUnitXY{0, 0};
    }
  }
}

namespace {

// The 16x16 search of a P macroblock again with the picture being coded as
// reference, kept when cheaper than the list's reference found.
void MdP16x16FromItself(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  const SMeBlock first = md->sMe16x16;
  const int32_t first_cost = md->iCostLuma;
  const SPicture* first_ref = cache->pRefPic;
  int32_t quarters[4];
  for (int32_t q = 0; q < 4; ++q) quarters[q] = md->iSadQuarters[q];
  // The picture itself is the index after the list's.
  const int8_t copy_ref = static_cast<int8_t>(slice->sSliceHeaderExt.sSliceHeader.uiNumRefIdxL0Active);
  EnterReference(context, slice, mb, cache, context->pDecPic);
  md->iRefIndex = copy_ref;
  SetRefIndexes(mb, copy_ref);
  if (!context->pSvcParam->bThoroughMe)
    md->sMe16x16.iSearchThreshold =
        WelsPredictSad(cache->sMvComponents.iRefIndexCache, cache->sMvComponents.iNeighbourCost, copy_ref);
  const int32_t cost = MdP16x16(context, md, slice, mb, cache);
  if (cost < first_cost) {
    md->iCostLuma = cost;
    return;
  }
  // The list's reference stays the best.
  md->sMe16x16 = first;
  md->iCostLuma = first_cost;
  for (int32_t q = 0; q < 4; ++q) md->iSadQuarters[q] = quarters[q];
  mb->sP16x16Mv = first.sBestMv;
  context->pDecPic->sMvList[mb->iMbIdx] = first.sBestMv;
  EnterReference(context, slice, mb, cache, first_ref);
  md->iRefIndex = 0;
  SetRefIndexes(mb, 0);
}

}  // namespace

void MdInterMbReset(SWelsMD* md, SMB* mb) {
  for (int32_t i = 0; i < 4; ++i) mb->pRefIndex[i] = 0;
  md->iRefIndex = 0;
  md->iCostLuma = INT_MAX;
  md->iCostSkipMb = INT_MAX;
  md->iCostChroma = INT_MAX;
  md->iSkipLumaCost = -1;
  for (int32_t i = 0; i < 4; ++i) mb->uiSubMbType[i] = SUB_MB_TYPE_8x8;
}

void MdInterMb(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SEncoderFuncList* funcs = context->pFuncList;
  const SDqLayer* layer = context->pCurDqLayer;
  const uint8_t flags = mb->uiNeighbourFlags;
  const bool l = (flags & LEFT_MB_POS) && IsSkip(mb - 1);
  const bool t = (flags & TOP_MB_POS) && IsSkip(mb - layer->iMbWidth);
  const bool tl = (flags & TOPLEFT_MB_POS) && IsSkip(mb - layer->iMbWidth - 1);
  const bool tr = (flags & TOPRIGHT_MB_POS) && IsSkip(mb - layer->iMbWidth + 1);
  const bool any_skip = l || t || tl || tr;
  bool keep_skip = l && t && tl && tr;

  MdInterMbReset(md, mb);
  if (funcs->pfBackgroundSkip(context, md, slice, mb, cache, &keep_skip)) return;
  if (!(param->bEnableIBC && slice->bFeatureSearchActive) && funcs->pfScreenStaticSkip(context, md, slice, mb, cache))
    return;

  const int32_t available = ((flags & LEFT_MB_POS) != 0) + ((flags & TOP_MB_POS) != 0) +
                            ((flags & TOPLEFT_MB_POS) != 0) + ((flags & TOPRIGHT_MB_POS) != 0);
  const bool forced = any_skip || (param->bThoroughMe && available < 4);
  if (MdPSkipTry(context, md, slice, mb, cache, forced)) {
    if (keep_skip) {
      MdFinishSkipMb(context, slice, mb, cache);
      return;
    }
    if (param->bEnableIBC || !param->bThoroughMe) {
      keep_skip = true;
    } else {
      const int32_t c16 = MdP16x16(context, md, slice, mb, cache);
      if (md->iCostLuma > 1.002f * static_cast<float>(c16)) {
        mb->uiMbType = MB_TYPE_16x16;
        md->iCostLuma = c16;
        keep_skip = false;
      } else {
        keep_skip = true;
      }
    }
  } else {
    // The list's first reference, and under intra block copy with the
    // feature search the picture itself when its copy window reaches up.
    if (!param->bThoroughMe)
      md->sMe16x16.iSearchThreshold =
          WelsPredictSad(cache->sMvComponents.iRefIndexCache, cache->sMvComponents.iNeighbourCost, 0);
    md->iCostLuma = MdP16x16(context, md, slice, mb, cache);
    if (param->bEnableIBC && slice->bFeatureSearchActive && context->eSliceType == kSliceTypeP &&
        slice->sIbcMvMin.iMvY < 0)
      MdP16x16FromItself(context, md, slice, mb, cache);
    mb->uiMbType = MB_TYPE_16x16;
    keep_skip = false;
  }
  MdInterFinalDecision(context, md, slice, mb, cache, keep_skip);
}

bool MdPSkipTry(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, bool forced) {
  const SPicture* ref = cache->pRefPic;
  const bool ref_skipped = ref->iPictureType == kSliceTypeP &&
                           (cache->uiRefMbType == MB_TYPE_SKIP || cache->uiRefMbType == MB_TYPE_BACKGROUND);
  if (!context->pSvcParam->SCCOpt && !forced && !ref_skipped) return false;
  const SMvPredCache& pc = cache->sMvComponents;
  md->iPredSkipCost = WelsPredictSkipCost(pc.iRefIndexCache, pc.bNeighbourSkipSadValid, pc.iNeighbourSkipSad, 0,
                                          context->pSvcParam->bSkipCostMaxPred);
  return MdPSkip(context, md, slice, mb, cache, false);
}

bool MdPSkip(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, bool accept) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const SDqLayer* layer = context->pCurDqLayer;
  const SEncoderFuncList* funcs = context->pFuncList;
  SMVUnitXY mv;
  PredictSkipVector(&cache->sMvComponents, param->bEnableIBC, slice, &mv);
  if (cache->pRefPic == context->pDecPic) {
    // A skip that copies from the picture itself reads coded samples only,
    // at a whole-sample vector.
    if (!((mv.iMvX < -60 && mv.iMvY <= 3) || mv.iMvY < -60)) return false;
    mv.iMvX = static_cast<int16_t>(mv.iMvX & ~3);
    mv.iMvY = static_cast<int16_t>(mv.iMvY & ~3);
  }
  const int32_t bx = mv.iMvX / 4 + 16 * mb->iMbCol, by = mv.iMvY / 4 + 16 * mb->iMbRow;
  if (bx < -29 || bx > 16 * layer->iMbWidth + 12 || by < -29 || by > 16 * layer->iMbHeight + 12) return false;

  uint8_t* luma = cache->pSkipMb;
  uint8_t* chroma = cache->pSkipMb + 256;
  PredictLuma(context, cache, 0, 0, 16, 16, mv, luma);
  PredictChroma(context, cache, 0, 0, 16, 16, mv, chroma);
  const int32_t luma_sad = Sad16x16(context, cache, luma);
  const int32_t skip_cost = luma_sad + ChromaSads(context, cache, chroma);
  if (param->bRCFastConverge) md->iSkipLumaCost = md->bMdUsingSad ? luma_sad : Satd16x16(context, cache, luma);

  const SPicture* ref = cache->pRefPic;
  int32_t threshold = ref->pMbSkipSad[mb->iMbIdx];
  if (param->bThoroughMe) {
    const int32_t distance = slice->uiRefTemporalDistance;
    // Only distances 0..2 have a factor; four temporal layers reach 3,
    // which takes the factor of 2.
    const float scaled = static_cast<float>(threshold) * (distance == 0 ? 1.0f : 1.3f);
    threshold = scaled >= 2147483520.0f ? INT_MAX : static_cast<int32_t>(scaled);
  }
  bool take = accept || skip_cost == 0 || skip_cost < md->iPredSkipCost;
  if (!take) {
    if (ref->iPictureType == kSliceTypeP && cache->uiRefMbType == MB_TYPE_SKIP && skip_cost < threshold) {
      take = true;
    } else {
      // Usage types 1 and 3 are screen content.
      const bool transform_8x8 = param->bTransform8x8Mode && param->iUsageType != 1 && param->iUsageType != 3;
      take = LumaResidualIsNegligible(funcs, layer, mb, cache, luma, transform_8x8) &&
             ChromaResidualIsNegligible(funcs, layer, mb, cache, 1, chroma) &&
             ChromaResidualIsNegligible(funcs, layer, mb, cache, 2, chroma + 64);
    }
  }
  if (!take) return false;
  SetMbMv(mb, mv);
  context->pDecPic->sMvList[mb->iMbIdx] = mv;
  if (md->bMdUsingSad) {
    md->iCostLuma = luma_sad;
    *mb->pSadCost = luma_sad;
  } else {
    md->iCostLuma = Satd16x16(context, cache, luma);
  }
  md->iCostSkipMb = skip_cost;
  return true;
}

bool MdIntraInInter(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache) {
  const int32_t cost = MdI16x16(context->pFuncList, context->pCurDqLayer, cache, md->iLambda);
  // Against a copy of the picture itself intra counts half.
  const int32_t compared = cache->pRefPic == context->pDecPic ? cost / 2 : cost;
  if (compared >= md->iCostLuma) {
    RestoreInterPredictionBuffers(cache);
    return false;
  }
  mb->uiMbType = MB_TYPE_INTRA16x16;
  md->iCostLuma = cost;
  MdIntraMbFinish(context, md, mb, cache);
  return true;
}

void MdFinishSkipMb(sWelsEncCtx* context, SSlice* slice, SMB* mb, SMbCache* cache) {
  mb->uiMbType = MB_TYPE_SKIP;
  mb->uiCbp = 0;
  mb->uiCbfDc = 0;
  mb->uiLumaQp = slice->uiLastMbQp;
  mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, context->pSvcParam->iChromaQpOffset);
  cache->bCollocatedPredFlag = mb->sMv[0].iMvX == 0 && mb->sMv[0].iMvY == 0;
  ReconstructSkipMb(context->pFuncList, context->pCurDqLayer, mb, cache);
}

void MdBackgroundMb(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, bool as_background) {
  const SDqLayer* layer = context->pCurDqLayer;
  const SEncoderFuncList* funcs = context->pFuncList;
  const SMVUnitXY zero = {0, 0};
  uint8_t* luma = as_background ? cache->pSkipMb : cache->pMemPredLuma;
  uint8_t* chroma = as_background ? cache->pSkipMb + 256 : cache->pMemPredChroma;
  PredictLuma(context, cache, 0, 0, 16, 16, zero, luma);
  PredictChroma(context, cache, 0, 0, 16, 16, zero, chroma);
  mb->uiCbp = 0;
  mb->uiCbfDc = 0;
  cache->bCollocatedPredFlag = true;
  md->iCostLuma = 0;
  *mb->pSadCost = Sad16x16(context, cache, luma);
  md->iCostSkipMb = *mb->pSadCost + ChromaSads(context, cache, chroma);
  SetMbMv(mb, zero);
  mb->sP16x16Mv = zero;
  context->pDecPic->sMvList[mb->iMbIdx] = zero;
  if (as_background) {
    mb->uiMbType = MB_TYPE_BACKGROUND;
    mb->uiLumaQp = slice->uiLastMbQp;
    mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, context->pSvcParam->iChromaQpOffset);
    ReconstructSkipMb(funcs, layer, mb, cache);
    // Later analysis compares against a source that matches what was coded.
    const SVAAFrameInfo* vaa = context->pVaa;
    const int32_t x = 16 * mb->iMbCol, y = 16 * mb->iMbRow;
    funcs->sCopyFuncs.pfBlockCopy16x16(vaa->pCurY + y * vaa->iPicStride + x, vaa->iPicStride,
                                       vaa->pRefY + y * vaa->iPicStride + x, vaa->iPicStride);
    const int32_t uv = (y / 2) * vaa->iPicStrideUV + x / 2;
    funcs->sCopyFuncs.pfBlockCopy8x8(vaa->pCurU + uv, vaa->iPicStrideUV, vaa->pRefU + uv, vaa->iPicStrideUV);
    funcs->sCopyFuncs.pfBlockCopy8x8(vaa->pCurV + uv, vaa->iPicStrideUV, vaa->pRefV + uv, vaa->iPicStrideUV);
    return;
  }
  mb->uiMbType = MB_TYPE_16x16;
  SMVUnitXY pred;
  PredictMv(&cache->sMvComponents, 0, 4, 0, &pred, nullptr);
  UpdateMbMv16x16(&cache->sMvComponents, mb, 0, 0, zero);
  cache->sMbMvp[0] = pred;
  md->iCostLuma = md->bMdUsingSad ? *mb->pSadCost : Satd16x16(context, cache, luma);
  mb->uiTransformSize8x8Flag = 0;
  MdInterMbFinish(context, slice, mb, cache);
}

void StoreMbResult(sWelsEncCtx* context, const SWelsMD* md, SMB* mb) {
  SPicture* pic = context->pDecPic;
  pic->pMbSkipSad[mb->iMbIdx] = mb->uiMbType == MB_TYPE_SKIP ? md->iCostSkipMb : 0;
  pic->uiRefMbType[mb->iMbIdx] = mb->uiMbType;
}

}  // namespace wels
