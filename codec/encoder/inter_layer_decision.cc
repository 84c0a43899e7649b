/*
 * Decides a P macroblock of the top spatial layer with help from the base layer coded before it.
 * The base macroblock at half the column and row either yields a doubled vector, stored in
 * md->sMvBase before any search, or is intra and steers the choice. A skip is tried first; an
 * inter base then leads to the 16x16 search and the shared final decision, an intra base straight
 * to the intra trial.
 */
#include "codec/encoder/inter_layer_decision.h"

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/inter_partition_search.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/param_svc.h"

namespace wels {
namespace {

bool IsSkipMb(const SMB* mb) { return mb->uiMbType == MB_TYPE_SKIP; }

// Needs the size check of InterLayerDecisionApplies: with a base 11 wide, (5, 3) gives index 1 *
// 11 + 2 = 13, but column 22 would give 11 and land in the next row.
const SMB* BaseMb(const SDqLayer* base, int32_t col, int32_t row) {
  return &base->sMbDataP[(row / 2) * base->iMbWidth + col / 2];
}

bool IntraOrBaseType(const SMB* mb) { return (mb->uiMbType & (MB_TYPE_INTRA_MASK | MB_TYPE_INTRA_BL)) != 0; }

}  // namespace

bool InterLayerDecisionApplies(const sWelsEncCtx* context) {
  const SDqLayer* layer = context->pCurDqLayer;
  const SDqLayer* base = layer->pRefLayer;
  if (context->uiDependencyId + 1 != context->pSvcParam->iSpatialLayerNum || base == nullptr) return false;
  // A base layer below half the size would put macroblocks past its edge.
  return 2 * base->iMbWidth >= layer->iMbWidth && 2 * base->iMbHeight >= layer->iMbHeight;
}

bool BaseLayerCandidate(const SDqLayer* base, int32_t col, int32_t row, SMVUnitXY* mv) {
  *mv = SMVUnitXY{0, 0};
  const SMB* mb = BaseMb(base, col, row);
  if (IntraOrBaseType(mb)) return false;
  // 4x4 blocks 0, 2, 8, 10: the top-left of each quadrant.
  const SMVUnitXY v = mb->sMv[8 * (row & 1) + 2 * (col & 1)];
  *mv = SMVUnitXY{static_cast<int16_t>(2 * v.iMvX), static_cast<int16_t>(2 * v.iMvY)};
  return true;
}

void MdInterLayerMb(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  SEncoderFuncList* funcs = context->pFuncList;
  const SDqLayer* layer = context->pCurDqLayer;
  const bool base_inter = BaseLayerCandidate(layer->pRefLayer, mb->iMbCol, mb->iMbRow, &md->sMvBase);
  const uint8_t flags = mb->uiNeighbourFlags;
  // The flag is tested first, so an unavailable neighbour is never read.
  const bool l = (flags & LEFT_MB_POS) && IsSkipMb(mb - 1);
  const bool t = (flags & TOP_MB_POS) && IsSkipMb(mb - layer->iMbWidth);
  const bool tl = (flags & TOPLEFT_MB_POS) && IsSkipMb(mb - layer->iMbWidth - 1);
  const bool tr = (flags & TOPRIGHT_MB_POS) && IsSkipMb(mb - layer->iMbWidth + 1);
  // The top-left neighbour is not required here, though it counts towards trying the skip below.
  bool keep_skip = l && t && tr;

  // Sets iCostLuma to INT_MAX, which stands if no skip is taken and lets the intra trial win.
  MdInterMbReset(md, mb);
  if (funcs->pfBackgroundSkip(context, md, slice, mb, cache, &keep_skip)) return;
  const bool skip = MdPSkipTry(context, md, slice, mb, cache, l || t || tl || tr);
  if (skip && keep_skip) {
    MdFinishSkipMb(context, slice, mb, cache);
    return;
  }
  if (base_inter) {
    if (!skip) {
      md->iCostLuma = MdP16x16(context, md, slice, mb, cache);
      mb->uiMbType = MB_TYPE_16x16;
    }
    // With a skip found, this only weighs intra against it; no partitions are searched unless the
    // skip was refused.
    MdInterFinalDecision(context, md, slice, mb, cache, skip);
    return;
  }
  // An intra base macroblock: the intra trial against the skip's cost (no
  // cost without a skip, so intra then), else the skip.
  if (!funcs->pfIntraInInterMd(context, md, mb, cache)) MdFinishSkipMb(context, slice, mb, cache);
}

}  // namespace wels
