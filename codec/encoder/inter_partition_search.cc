/*
 * Picks the partitioning of a P macroblock by running motion searches per shape and comparing
 * their summed costs. Each search takes the same path: InitMeBlock rebuilds the record, the
 * slice's candidate list is refilled, a vector is predicted from the cache, pfMotionSearch fills
 * the record and, below 16x16, the result enters the cache for the next partition. MdP16x16 has to
 * run first: it sets the threshold the others divide and the SADs MdP8x8AndSubHinted may read. The
 * choice functions expect the cost to beat in md->iCostLuma.
 */
#include "codec/encoder/inter_partition_search.h"

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/mv_pred.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

bool SameMv(SMVUnitXY a, SMVUnitXY b) { return a.iMvX == b.iMvX && a.iMvY == b.iMvY; }

// With unless_present a vector already listed is skipped, otherwise duplicates go in. Once
// kMaxMvCandidates are held, further vectors are dropped silently, so the order of the calls
// decides which survive.
void AddCandidate(SSlice* slice, SMVUnitXY mv, bool unless_present) {
  if (unless_present) {
    for (int32_t i = 0; i < slice->uiMvCandidateNum; ++i)
      if (SameMv(slice->sMvCandidates[i], mv)) return;
  }
  if (slice->uiMvCandidateNum < kMaxMvCandidates) slice->sMvCandidates[slice->uiMvCandidateNum++] = mv;
}

// The candidate list of a partition search but the 16x16: just the hint
// unless the search is thorough.
void ResetToHint(SSlice* slice, const SWelsSvcCodingParam* param, const SMeBlock* block) {
  // The searches share the slice's one list, so without this reset the previous partition's
  // candidates would carry over.
  slice->uiMvCandidateNum = 0;
  if (!param->bThoroughMe) AddCandidate(slice, block->sHintMv, false);
}

SSlice* PredictionSlice(const sWelsEncCtx* context, SSlice* slice) {
  return context->pSvcParam->bEnableIBC ? slice : nullptr;
}

// Divides by two to the power of shift, rounding towards minus infinity: with shift 1, {7, -5}
// becomes {3, -3}.
SMVUnitXY Shifted(SMVUnitXY mv, int32_t shift) {
  return SMVUnitXY{static_cast<int16_t>(mv.iMvX >> shift), static_cast<int16_t>(mv.iMvY >> shift)};
}

}  // namespace

// Clears the whole record except the hint, which is an input kept in the record itself and is
// saved across the reset. Other records stay intact, which lets smaller shapes start from the
// results of larger ones.
void InitMeBlock(const sWelsEncCtx* context, const SWelsMD* md, const SMbCache* cache, SMeBlock* block,
                 uint8_t size, int32_t x, int32_t y, int32_t threshold) {
  const SDqLayer* layer = context->pCurDqLayer;
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t ref_stride = layer->iCsStride[0];
  const SPicture* ref = cache->pRefPic;
  const SMVUnitXY hint = block->sHintMv;
  *block = SMeBlock{};
  block->sHintMv = hint;
  block->iSearchThreshold = threshold;
  block->iBlockX = md->iMbPixX + x;
  block->iBlockY = md->iMbPixY + y;
  block->eBlockSize = size;
  block->pEncBlock = cache->pEncMb[0] + y * enc_stride + x;
  block->pColocatedRef = cache->pRefMb[0] + y * ref_stride + x;
  block->pRefBlock = block->pColocatedRef;
  block->pRefPlanes[0] = block->pColocatedRef;
  if (ref->bSubPelPlanesReady) {
    // These planes are addressed from the picture's origin, hence the absolute block position;
    // pRefMb[0] already points at the macroblock and needs only x and y.
    const intptr_t at = static_cast<intptr_t>(block->iBlockY) * ref_stride + block->iBlockX;
    for (int32_t k = 1; k < 4; ++k) block->pRefPlanes[k] = ref->pRefPlanes[k] + at;
  }
  // The prediction buffer has rows of 16 samples: the 8x8 block at (8, 8) starts at offset 136.
  block->pMemPredInterMb = cache->pMemPredLuma + 16 * y + x;
  block->pMvCostTable = md->pMvdCost;
  block->iMvCostSpan = context->iMvdCostSpan;
  block->pRefFeatures = ref->pScreenBlockFeatureStorage;
  block->bSubPelSearch = md->bSubPelRefine;
  block->pParam = md->pParam;
}

int32_t MdP16x16(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const SDqLayer* layer = context->pCurDqLayer;
  SMeBlock* block = &md->sMe16x16;
  // The search leaves a SATD in the record's threshold; the partitions take
  // theirs from the macroblock's.
  md->iMbSearchThreshold = block->iSearchThreshold;
  InitMeBlock(context, md, cache, block, BLOCK_16x16, 0, 0, md->iMbSearchThreshold);

  slice->uiMvCandidateNum = 0;
  // A thorough search leaves the hint out and takes the above-left vector as its last candidate
  // instead.
  if (!param->bThoroughMe) AddCandidate(slice, block->sHintMv, false);
  if (mb->uiNeighbourFlags & LEFT_MB_POS) AddCandidate(slice, (mb - 1)->sP16x16Mv, true);
  if (mb->uiNeighbourFlags & TOP_MB_POS) AddCandidate(slice, (mb - layer->iMbWidth)->sP16x16Mv, true);
  const SPicture* ref = cache->pRefPic;
  if (ref->iPictureType == kSliceTypeP) {
    const int32_t shift = slice->uiRefTemporalDistance;
    // The macroblocks to the right and below have no vector in this picture yet, so the reference
    // picture's are used. In the last column iMbIdx + 1 would be the first macroblock of the next
    // row, in the last row the index would pass the picture's end.
    if (mb->iMbCol + 1 < layer->iMbWidth) AddCandidate(slice, Shifted(ref->sMvList[mb->iMbIdx + 1], shift), true);
    if (mb->iMbRow + 1 < layer->iMbHeight)
      AddCandidate(slice, Shifted(ref->sMvList[mb->iMbIdx + layer->iMbWidth], shift), true);
  }
  if (param->bThoroughMe && (mb->uiNeighbourFlags & TOPLEFT_MB_POS))
    AddCandidate(slice, (mb - layer->iMbWidth - 1)->sP16x16Mv, false);

  PredictMv(&cache->sMvComponents, 0, 4, md->iRefIndex, &block->sPredMv, PredictionSlice(context, slice));
  context->pFuncList->pfMotionSearch[0](context, context->pFuncList, context->pCurDqLayer, block, slice);
  // Both copies feed later 16x16 searches: sP16x16Mv in this picture's neighbours, sMvList in a
  // picture that refers to this one. The partition choice below leaves them alone, whichever shape
  // wins.
  mb->sP16x16Mv = block->sBestMv;
  context->pDecPic->sMvList[mb->iMbIdx] = block->sBestMv;
  // The 8x8 SADs that steer the partition choice.
  context->pFuncList->sDistortionFuncs.pfSadQuarters16x16(block->pEncBlock, layer->iEncStride[0], block->pRefBlock,
                                                          layer->iCsStride[0], md->iSadQuarters);
  return static_cast<int32_t>(block->iBestSatdCost);
}

int32_t MdP16x8(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB*, SMbCache* cache) {
  int32_t cost = 0;
  // 8 * i is both the sample row and the first 4x4 block of the half in decoding order. The lower
  // half may be predicted only after the upper one's vector is in the cache. Each half gets half
  // the threshold: 400 becomes 200.
  for (int32_t i = 0; i < 2; ++i) {
    SMeBlock* block = &md->sMe16x8[i];
    InitMeBlock(context, md, cache, block, BLOCK_16x8, 0, 8 * i, md->iMbSearchThreshold >> 1);
    ResetToHint(slice, context->pSvcParam, block);
    PredictMv16x8(&cache->sMvComponents, 8 * i, md->iRefIndex, &block->sPredMv, PredictionSlice(context, slice));
    context->pFuncList->pfMotionSearch[0](context, context->pFuncList, context->pCurDqLayer, block, slice);
    UpdateCacheMv16x8(&cache->sMvComponents, 8 * i, md->iRefIndex, block->sBestMv);
    cost += static_cast<int32_t>(block->iBestSatdCost);
  }
  return cost;
}

int32_t MdP8x16(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB*, SMbCache* cache) {
  int32_t cost = 0;
  for (int32_t i = 0; i < 2; ++i) {
    SMeBlock* block = &md->sMe8x16[i];
    InitMeBlock(context, md, cache, block, BLOCK_8x16, 8 * i, 0, md->iMbSearchThreshold >> 1);
    ResetToHint(slice, context->pSvcParam, block);
    // In decoding order the right half starts at 4x4 block 4, while its sample offset is 8.
    PredictMv8x16(&cache->sMvComponents, 4 * i, md->iRefIndex, &block->sPredMv, PredictionSlice(context, slice));
    context->pFuncList->pfMotionSearch[0](context, context->pFuncList, context->pCurDqLayer, block, slice);
    UpdateCacheMv8x16(&cache->sMvComponents, 4 * i, md->iRefIndex, block->sBestMv);
    cost += static_cast<int32_t>(block->iBestSatdCost);
  }
  return cost;
}

int32_t MdP8x8(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB*, SMbCache* cache) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  int32_t cost = 0;
  for (int32_t i = 0; i < 4; ++i) {
    SMeBlock* block = &md->sMe8x8[i];
    InitMeBlock(context, md, cache, block, BLOCK_8x8, 8 * (i & 1), 8 * (i >> 1), md->iMbSearchThreshold >> 2);
    slice->uiMvCandidateNum = 0;
    if (param->SCCOpt) {
      AddCandidate(slice, block->sHintMv, false);
      AddCandidate(slice, md->sMe16x16.sBestMv, false);
    } else if (!param->bThoroughMe) {
      AddCandidate(slice, block->sHintMv, false);
    }
    PredictMv(&cache->sMvComponents, 4 * i, 2, md->iRefIndex, &block->sPredMv, slice);
    // Each 8x8 block selects its search function by uiBlockStaticIdc, the remainder keeping the
    // index within 0 to 2; the other shapes use entry 0.
    context->pFuncList->pfMotionSearch[md->uiBlockStaticIdc[i] % 3](context, context->pFuncList,
                                                                     context->pCurDqLayer, block, slice);
    UpdateCacheMv8x8(&cache->sMvComponents, 4 * i, md->iRefIndex, block->sBestMv);
    cost += static_cast<int32_t>(block->iBestSatdCost);
  }
  return cost;
}

namespace {

// The sub-partitions of one shape in 8x8 block b: their offsets in 4x4
// blocks of the decoding order, their size and their predictor width.
struct SSubShape {
  uint8_t uiSize;
  int32_t iCount;
  int32_t iWidth;  // in 4x4 blocks
  // Only the first iCount entries are read. Block 2 lies below block 0 and block 1 to its right.
  uint8_t uiK[4];
};
constexpr SSubShape kShape4x4 = {BLOCK_4x4, 4, 1, {0, 1, 2, 3}};
constexpr SSubShape kShape8x4 = {BLOCK_8x4, 2, 2, {0, 2}};
constexpr SSubShape kShape4x8 = {BLOCK_4x8, 2, 1, {0, 1}};

int32_t SearchSubShape(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMbCache* cache, int32_t b,
                       const SSubShape& shape, SMeBlock* blocks) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  int32_t cost = 0;
  for (int32_t i = 0; i < shape.iCount; ++i) {
    // The cache functions count 4x4 blocks in decoding order, the sample position needs raster
    // order. The second 4x8 block of 8x8 block 1 has k = 5 and raster index 3, so it lies at x =
    // 12, y = 0.
    const int32_t k = 4 * b + shape.uiK[i];
    const int32_t raster = g_kuiRasterIndexOfBlock[k];
    SMeBlock* block = &blocks[i];
    InitMeBlock(context, md, cache, block, shape.uiSize, 4 * (raster & 3), 4 * (raster >> 2),
                md->iMbSearchThreshold >> 2);
    slice->uiMvCandidateNum = 0;
    if (param->SCCOpt) {
      AddCandidate(slice, block->sHintMv, false);
      AddCandidate(slice, md->sMe16x16.sBestMv, false);
      // Needs the result of MdP8x8 for this macroblock to be in the record already.
      AddCandidate(slice, md->sMe8x8[b].sBestMv, false);
      // A 4x4 block also starts from the 8x4 block of its row and the 4x8
      // block of its column, which hold their last search's vectors (4x4 is
      // searched first); a 4x8 block from the two 8x4 blocks just searched.
      if (shape.uiSize == BLOCK_4x4) {
        AddCandidate(slice, md->sMe8x4[b][i >> 1].sBestMv, false);
        AddCandidate(slice, md->sMe4x8[b][i & 1].sBestMv, false);
      } else if (shape.uiSize == BLOCK_4x8) {
        AddCandidate(slice, md->sMe8x4[b][0].sBestMv, false);
        AddCandidate(slice, md->sMe8x4[b][1].sBestMv, false);
      }
    } else if (!param->bThoroughMe) {
      AddCandidate(slice, block->sHintMv, false);
    }
    PredictMv(&cache->sMvComponents, k, shape.iWidth, md->iRefIndex, &block->sPredMv, slice);
    context->pFuncList->pfMotionSearch[0](context, context->pFuncList, context->pCurDqLayer, block, slice);
    SMvPredCache* pc = &cache->sMvComponents;
    if (shape.uiSize == BLOCK_4x4)
      UpdateCacheMv4x4(pc, k, md->iRefIndex, block->sBestMv);
    else if (shape.uiSize == BLOCK_8x4)
      UpdateCacheMv8x4(pc, k, md->iRefIndex, block->sBestMv);
    else
      UpdateCacheMv4x8(pc, k, md->iRefIndex, block->sBestMv);
    cost += static_cast<int32_t>(block->iBestSatdCost);
  }
  return cost;
}

}  // namespace

// Expects uiSubMbType preset to 8x8 and the records of MdP8x8 intact, because a block that stays
// 8x8 only adds its old cost. Earlier searches filled the cache for the whole macroblock, so
// unmarked entries would offer vectors of blocks not yet reached.
void MdChooseSubPartitions(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  // The blocks of 8x8 blocks 1 and 3 are not decoded before the ones that
  // see them as above-right.
  cache->sMvComponents.iRefIndexCache[9] = REF_NOT_AVAIL;
  cache->sMvComponents.iRefIndexCache[21] = REF_NOT_AVAIL;
  int32_t total = 0;
  for (int32_t b = 0; b < 4; ++b) {
    const int32_t f = static_cast<int32_t>(md->sMe8x8[b].iBestSatdCost);
    const int32_t g4 = MdP4x4(context, md, slice, mb, cache, b);
    // Against a 4x4 sum of 40, a cost of 44 stays 8x8 and 45 is split. A block that stays skips
    // the 8x4 and 4x8 searches.
    if (!(static_cast<double>(f) > 1.1 * static_cast<double>(g4))) {
      total += f;
      continue;
    }
    mb->uiSubMbType[b] = SUB_MB_TYPE_4x4;
    int32_t g = g4;
    const int32_t h = MdP8x4(context, md, slice, mb, cache, b);
    // A tie goes to the later shape, and 4x8 then competes with the best so far: 40 for 4x4, 40
    // for 8x4 and 42 for 4x8 end as 8x4 at 40.
    if (g >= h) {
      mb->uiSubMbType[b] = SUB_MB_TYPE_8x4;
      g = h;
    }
    const int32_t v = MdP4x8(context, md, slice, mb, cache, b);
    if (g >= v) {
      mb->uiSubMbType[b] = SUB_MB_TYPE_4x8;
      g = v;
    }
    total += g;
  }
  md->iCostLuma = total;
}

int32_t MdP4x4(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB*, SMbCache* cache, int32_t b) {
  return SearchSubShape(context, md, slice, cache, b, kShape4x4, md->sMe4x4[b]);
}

int32_t MdP8x4(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB*, SMbCache* cache, int32_t b) {
  return SearchSubShape(context, md, slice, cache, b, kShape8x4, md->sMe8x4[b]);
}

int32_t MdP4x8(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB*, SMbCache* cache, int32_t b) {
  return SearchSubShape(context, md, slice, cache, b, kShape4x8, md->sMe4x8[b]);
}

// Unless 8x8 beats the incoming cost, type and cost stay as they are and 16x8 and 8x16 are not
// searched.
void MdP8x8AndSub(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  int32_t best = md->iCostLuma;
  const int32_t c8 = MdP8x8(context, md, slice, mb, cache);
  // The thorough margin is truncated to an integer: 100 counts as 101, 96 still as 96. It serves
  // this test only; the unscaled c8 goes on against the other shapes.
  const int32_t compared = context->pSvcParam->bThoroughMe ? static_cast<int32_t>(c8 * 1.01) : c8;
  if (compared >= best) return;
  mb->uiMbType = MB_TYPE_8x8;
  for (int32_t i = 0; i < 4; ++i) mb->uiSubMbType[i] = SUB_MB_TYPE_8x8;
  best = c8;
  const int32_t c16x8 = MdP16x8(context, md, slice, mb, cache);
  if (best >= c16x8) {
    mb->uiMbType = MB_TYPE_16x8;
    best = c16x8;
  }
  const int32_t c8x16 = MdP8x16(context, md, slice, mb, cache);
  if (best >= c8x16) {
    mb->uiMbType = MB_TYPE_8x16;
    best = c8x16;
  }
  md->iCostLuma = best;
  // Comes last because sub-partitions apply only if P8x8 survived both other shapes.
  if (context->pSvcParam->bEnableSubMbPartition && mb->uiMbType == MB_TYPE_8x8)
    MdChooseSubPartitions(context, md, slice, mb, cache);
}

void MdP8x8AndSubHinted(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  const int32_t* sads = md->iSadQuarters;
  // The analysis keeps four SADs per macroblock in a row. Without them the ones MdP16x16 stored in
  // iSadQuarters are used.
  if (!context->pSvcParam->bSkipVaaCalculation && context->pVaa != nullptr &&
      context->pVaa->sVaaCalcInfo.sad8x8 != nullptr)
    sads = context->pVaa->sVaaCalcInfo.sad8x8 + 4 * mb->iMbIdx;
  const int32_t pattern = context->pFuncList->pfSadQuadrantPattern(sads);
  // The single-shape branches compare strictly, so a tie keeps the current type, and they apply no
  // thorough margin. Patterns without a case go through the full sequence with its own rules.
  switch (pattern) {
    case 15:
      return;
    case 6:
    case 9: {
      const int32_t c8 = MdP8x8(context, md, slice, mb, cache);
      if (c8 < md->iCostLuma) {
        mb->uiMbType = MB_TYPE_8x8;
        for (int32_t i = 0; i < 4; ++i) mb->uiSubMbType[i] = SUB_MB_TYPE_8x8;
        md->iCostLuma = c8;
        if (context->pSvcParam->bEnableSubMbPartition) MdChooseSubPartitions(context, md, slice, mb, cache);
      }
      return;
    }
    case 5:
    case 10: {
      const int32_t c = MdP8x16(context, md, slice, mb, cache);
      if (c < md->iCostLuma) {
        mb->uiMbType = MB_TYPE_8x16;
        md->iCostLuma = c;
      }
      return;
    }
    case 3:
    case 12: {
      const int32_t c = MdP16x8(context, md, slice, mb, cache);
      if (c < md->iCostLuma) {
        mb->uiMbType = MB_TYPE_16x8;
        md->iCostLuma = c;
      }
      return;
    }
    default:
      MdP8x8AndSub(context, md, slice, mb, cache);
  }
}

}  // namespace wels
