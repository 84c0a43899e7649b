/*
 * Chooses between Intra 16x16 and Intra 4x4 for one macroblock and codes the result. MdIntraMbInit
 * has to run first, as it points the cache at the source and reconstruction and clears the coding
 * state. MdIntraMb then puts the 16x16 cost in md->iCostLuma, the bound that a 4x4 decision in the
 * pfIntraFineMd slot has to beat. Intra 4x4 codes its blocks while deciding, because later blocks
 * predict from earlier ones, whereas 16x16 luma waits for MdIntraMbComplete. Chroma comes last for
 * both types.
 */
#include "codec/encoder/intra_mb_decision.h"

#include <limits.h>
#include <string.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/intra_mode_decision.h"
#include "codec/encoder/intra_neighbour_cache.h"
#include "codec/encoder/intra_residual.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/nonzero_cache.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/prefetch.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// Intra 4x4 routines by name (0..8 are the H.264 modes).
enum : uint8_t { kModeV = 0, kModeH = 1, kModeDc = 2, kModeDdl = 3, kModeDdr = 4, kModeVr = 5, kModeHd = 6, kModeVl = 7, kModeHu = 8 };

// Routines 9 to 11 replace DC in candidate rows that lack the left or top neighbour; they are
// costed and signalled as mode 2.
int32_t H264Mode4x4(int32_t routine) { return routine <= kModeHu ? routine : kModeDc; }

// The best routine of one 4x4 block, its prediction in one of two buffers.
struct SBlockBest {
  uint8_t* pBuffers[2];
  int32_t iCost = INT_MAX;
  int32_t iRoutine = kModeDc;
  int32_t iBest = 0;  // buffer of the best so far
  // iBest starts at 0, so the first prediction goes to buffer 1. Ask again after each Offer: an
  // accepted one turns the buffer just written into the best.
  uint8_t* Free() { return pBuffers[1 - iBest]; }
  // Replaces the best only when strictly cheaper.
  bool Offer(int32_t cost, int32_t routine) {
    if (cost >= iCost) return false;
    iCost = cost;
    iRoutine = routine;
    iBest = 1 - iBest;
    return true;
  }
};

// One 4x4 block's source, reconstruction and prediction context.
struct SBlockContext {
  const SEncoderFuncList* pFuncs;
  const uint8_t* pEnc;
  const uint8_t* pDec;
  int32_t iEncStride;
  int32_t iDecStride;
  int32_t iPredicted;  // the predicted H.264 mode
  int32_t iLambda;
  PSampleSadSatdCostFunc pfCost;

  // A mode equal to the prediction takes one flag bit, any other the flag and a three-bit
  // remainder: with lambda 4, 4 against 16.
  int32_t ModeCost(int32_t routine) const { return H264Mode4x4(routine) == iPredicted ? iLambda : 4 * iLambda; }
  // Predicts into the free buffer and offers the result; -> its cost.
  int32_t Try(SBlockBest* best, int32_t routine) const {
    uint8_t* pred = best->Free();
    pFuncs->sIntraPredFuncs.pfPredIntra4x4[routine](pred, pDec, iDecStride);
    const int32_t cost = pfCost(pred, 4, pEnc, iEncStride) + ModeCost(routine);
    best->Offer(cost, routine);
    return cost;
  }
};

// The pruned order of blocks with 7 or 9 candidates: DC, H and V always,
// then the directions next to the better of H and V.
void TryPruned(const SBlockContext& block, SBlockBest* best, int32_t candidates) {
  block.Try(best, kModeDc);
  const int32_t h = block.Try(best, kModeH);
  const int32_t v = block.Try(best, kModeV);
  // Equal costs take the horizontal branch below.
  if (v < h) {
    // Seven candidates mean that the top-right neighbour is absent, so kModeDdl and kModeVl, which
    // read it, must not be tried.
    if (candidates == 7) {
      block.Try(best, kModeDdr);
      block.Try(best, kModeVr);
      return;
    }
    const int32_t vr = block.Try(best, kModeVr);
    const int32_t vl = block.Try(best, kModeVl);
    // With v = 100, vr = 90 and vl = 95, vl beats v but not vr, so kModeDdr is tried; with vr = 97
    // it is kModeDdl. If neither beats v, the search ends.
    if (vl < v && vr >= vl)
      block.Try(best, kModeDdl);
    else if (vr < v || vl < v)
      block.Try(best, kModeDdr);
    return;
  }
  const int32_t hd = block.Try(best, kModeHd);
  const int32_t hu = block.Try(best, kModeHu);
  if (hd >= h && hu >= h) return;
  if (hu < h && hd >= hu) {
    if (candidates == 9) block.Try(best, kModeDdl);
    return;
  }
  // Reached only when hd is below both h and hu.
  block.Try(best, kModeDdr);
}

// The 16 blocks in decoding order, each decided, signalled and coded
// before the next; `fast` takes the pruned orders and the family's costs.
int32_t DecideIntra4x4(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache, bool fast) {
  const SEncoderFuncList* funcs = context->pFuncList;
  const SDqLayer* layer = context->pCurDqLayer;
  const int32_t lambda = md->iLambda;
  int8_t* modes = cache->iIntraPredModeCache;
  const PIntraCost4x4Func combined = fast ? nullptr : funcs->sIntraCostHooks.pfIntra4x4Combined3;
  int32_t total = 0;
  for (int32_t k = 0; k < 16; ++k) {
    const int32_t raster = kBlock4x4Raster[k];
    const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
    const int32_t pos = kLumaCachePos[k];
    SBlockContext block{funcs,
                        cache->pEncMb[0] + y * layer->iEncStride[0] + x,
                        cache->pDecMb[0] + y * layer->iCsStride[0] + x,
                        layer->iEncStride[0],
                        layer->iCsStride[0],
                        EncPredIntra4x4Mode(modes, pos),
                        lambda,
                        fast ? funcs->sIntraCostHooks.pfSampleCost[BLOCK_4x4]
                             : funcs->sDistortionFuncs.pfBlockSatd[BLOCK_4x4]};
    const SIntraCandidates& candidates = Intra4x4Candidates(Intra4x4BlockAvail(cache->uiNeighbourAvail, k));
    SBlockBest best{{cache->pMemPredBlk4, cache->pMemPredBlk4 + 16}};
    if (fast && (candidates.uiCount == 7 || candidates.uiCount == 9)) {
      TryPruned(block, &best, candidates.uiCount);
    } else {
      int32_t first = 0;
      // Rows with more than five candidates start with DC, H and V, which the combined routine
      // settles in one call, so the loop resumes at index 3. Shorter rows may start differently,
      // such as with routine 10, and are tried one by one.
      if (combined != nullptr && candidates.uiCount > 5) {
        int32_t mode = kModeDc;
        const int32_t cost = combined(block.pDec, block.iDecStride, block.pEnc, block.iEncStride, best.Free(), &mode,
                                      block.ModeCost(kModeDc), block.ModeCost(kModeH), block.ModeCost(kModeV));
        best.Offer(cost, mode);
        first = 3;
      }
      for (int32_t i = first; i < candidates.uiCount; ++i) block.Try(&best, candidates.uiRoutine[i]);
    }
    // Saturates, since a sum wrapped to a negative value would pass as the cheapest decision.
    total = best.iCost == INT_MAX || total > INT_MAX - best.iCost ? INT_MAX : total + best.iCost;
    // Leaves this block and the later ones unsignalled and uncoded, so a result at or above
    // md->iCostLuma does not describe a usable 4x4 coding.
    if (total >= md->iCostLuma) break;

    const int32_t mode = H264Mode4x4(best.iRoutine);
    cache->pPrevIntra4x4PredModeFlag[k] = mode == block.iPredicted ? 1 : 0;
    // The remainder skips the predicted mode, so 0 to 7 cover the other eight: with 2 predicted,
    // mode 1 gives 1 and mode 5 gives 4. It has no meaning when the flag is 1.
    cache->pRemIntra4x4PredModeFlag[k] = static_cast<int8_t>(mode < block.iPredicted ? mode : mode - 1);
    // Needed before the next block, whose EncPredIntra4x4Mode may read this entry as its left or
    // top.
    modes[pos] = static_cast<int8_t>(mode);
    EncodeIntra4x4Block(funcs, layer, mb, cache, k, best.pBuffers[best.iBest], md->pTransformSkipSlice);
  }
  // The bottom row, then the right column above it, for the neighbours.
  int8_t* stored = mb->pIntra4x4PredMode;
  // The cache is eight entries wide, with row r, column c at 9 + 8r + c: the bottom row is 33 to
  // 36, the right column above it 12, 20 and 28.
  for (int32_t column = 0; column < 4; ++column) stored[column] = modes[33 + column];
  stored[4] = modes[12];
  stored[5] = modes[20];
  stored[6] = modes[28];
  // The stop test in the loop leaves out this addition: with lambda 4, a total of 950 passes a
  // bound of 1000 but returns 1046, which TryIntra4x4 rejects.
  return total > INT_MAX - 24 * lambda ? INT_MAX : total + 24 * lambda;
}

int32_t TryIntra4x4(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache, bool fast) {
  const int32_t cost = DecideIntra4x4(context, md, mb, cache, fast);
  if (cost >= md->iCostLuma) return md->iCostLuma;
  mb->uiMbType = MB_TYPE_INTRA4x4;
  return cost;
}

}  // namespace

void MdIntraMbInit(sWelsEncCtx* context, SMB* mb, SMbCache* cache) {
  const SDqLayer* layer = context->pCurDqLayer;
  const SWelsSvcCodingParam* param = context->pSvcParam;
  mb->bEnableIbc = param->bEnableIBC;
  mb->bSccOpt = param->SCCOpt;
  const int32_t luma = 16 * mb->iMbCol, chroma = 8 * mb->iMbCol;
  const int32_t luma_row = 16 * mb->iMbRow, chroma_row = 8 * mb->iMbRow;
  for (int32_t plane = 0; plane < 3; ++plane) {
    const int32_t x = plane == 0 ? luma : chroma, y = plane == 0 ? luma_row : chroma_row;
    cache->pEncMb[plane] = context->pEncPic->pData[plane] + y * layer->iEncStride[plane] + x;
    cache->pDecMb[plane] = context->pDecPic->pData[plane] + y * layer->iCsStride[plane] + x;
  }
  // The next macroblock's source comes next (past a row's end the hint
  // lands in the padding or the next row, harmlessly).
  PrefetchAddress(cache->pEncMb[0] + 16);
  mb->uiCbp = 0;
  mb->uiCbfDc = 0;
  memset(mb->pTransformSkipFlag, 0, sizeof mb->pTransformSkipFlag);
  mb->uiTransformSize8x8Flag = 0;
  mb->bLargePartitions = 1;
  WelsFillIntraNeighbourCache(cache, mb, layer->iMbWidth);
  // Luma takes the first 256 bytes and chroma follows. MdI16x16 and MdIntraChroma later redirect
  // these pointers to whichever buffer won.
  cache->pMemPredLuma = cache->pMemPredMb;
  cache->pMemPredChroma = cache->pMemPredMb + 256;
  for (int32_t i = 0; i < 4; ++i) mb->pRefIndex[i] = 0;
}

int32_t MdI4x4(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache) {
  return DecideIntra4x4(context, md, mb, cache, false);
}

int32_t MdI4x4Fast(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache) {
  return DecideIntra4x4(context, md, mb, cache, true);
}

int32_t MdI4x4Try(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache) {
  return TryIntra4x4(context, md, mb, cache, false);
}

int32_t MdI4x4FastTry(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache) {
  // An untextured source returns the bound unchanged, with no block coded and the type kept.
  if (!WelsMbIsTextured(context, cache->pEncMb[0])) return md->iCostLuma;
  return TryIntra4x4(context, md, mb, cache, true);
}

void MdIntraMb(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache) {
  md->iCostLuma = MdI16x16(context->pFuncList, context->pCurDqLayer, cache, md->iLambda);
  // Set before the slot runs, because a 4x4 attempt that loses leaves the type as it found it.
  mb->uiMbType = MB_TYPE_INTRA16x16;
  MdIntraMbFinish(context, md, mb, cache);
}

void MdIntraMbFinish(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache) {
  md->iCostLuma = context->pFuncList->pfIntraFineMd(context, md, mb, cache);
  MdIntraMbComplete(context, md, mb, cache);
}

void MdIntraMbComplete(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache) {
  const SEncoderFuncList* funcs = context->pFuncList;
  const SDqLayer* layer = context->pCurDqLayer;
  // Intra 4x4 luma was coded during its decision. For 16x16 the coded flags are cleared again, as
  // a losing 4x4 attempt has worked on the same mb.
  if (mb->uiMbType == MB_TYPE_INTRA16x16) {
    mb->uiCbp = 0;
    mb->uiCbfDc = 0;
    EncodeIntra16x16Luma(funcs, layer, mb, cache);
  }
  md->iCostChroma = MdIntraChroma(funcs, layer, cache, md->iLambda);
  EncodeIntraChroma(funcs, layer, mb, cache);
  mb->uiChmaI8x8Mode = cache->uiChmaI8x8Mode;
  *mb->pSadCost = 0;
}

}  // namespace wels
