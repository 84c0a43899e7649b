/*
 * Decides how a screen-content macroblock is split, using one round of four 8x8 searches on top of
 * the cost already in md->iCostLuma. The larger 16x8 and 8x16 shapes get no search of their own:
 * they are built from 8x8 records whose vectors agree. Results travel through md (records and luma
 * cost) and mb (the types), and an early return keeps what was decided up to that point.
 */
#include "codec/encoder/screen_partition_choice.h"

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/inter_partition_search.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

bool SameVector(SMVUnitXY a, SMVUnitXY b) { return a.iMvX == b.iMvX && a.iMvY == b.iMvY; }

// Two 8x8 records as one partition of `size`: the first one's record with
// the summed costs.
SMeBlock Merged(const SMeBlock& first, const SMeBlock& second, uint8_t size) {
  // The first record's vector holds for both halves, because the callers merge blocks with equal
  // vectors.
  SMeBlock merged = first;
  merged.eBlockSize = size;
  merged.iBestCost = first.iBestCost + second.iBestCost;
  merged.iBestSatdCost = first.iBestSatdCost + second.iBestSatdCost;
  return merged;
}

}  // namespace

void WelsScreenPartitionChoice(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  // True when the reference is the picture being coded, that is, for intra block copy.
  const bool copy_of_itself = param->bEnableIBC && cache->pRefPic == context->pDecPic;
  const int32_t* sads = md->iSadQuarters;
  // Four quadrant SADs per macroblock: macroblock 10 reads entries 40 to 43. Without them the
  // values in md serve.
  if (context->pVaa != nullptr && context->pVaa->sVaaCalcInfo.sad8x8 != nullptr && !param->bSkipVaaCalculation)
    sads = context->pVaa->sVaaCalcInfo.sad8x8 + 4 * mb->iMbIdx;
  if (!copy_of_itself && context->pFuncList->pfSadQuadrantPattern(sads) == 15) return;
  const int32_t c8 = MdP8x8(context, md, slice, mb, cache);
  // A tie keeps the earlier choice.
  if (c8 >= md->iCostLuma) return;
  mb->uiMbType = MB_TYPE_8x8;
  for (uint8_t& sub : mb->uiSubMbType) sub = SUB_MB_TYPE_8x8;
  md->iCostLuma = c8;
  if (param->bEnableSubMbPartition) {
    MdChooseSubPartitions(context, md, slice, mb, cache);
    // One split quadrant rules out merging, so the macroblock stays P8x8.
    for (const uint8_t sub : mb->uiSubMbType)
      if (sub != SUB_MB_TYPE_8x8) return;
  }
  const SMeBlock* b = md->sMe8x8;
  const bool rows = SameVector(b[0].sBestMv, b[1].sBestMv) && SameVector(b[2].sBestMv, b[3].sBestMv);
  const bool columns = SameVector(b[0].sBestMv, b[2].sBestMv) && SameVector(b[1].sBestMv, b[3].sBestMv);
  // Equal flags mean that no pairing fits or that all four vectors agree. Vectors A, A, B, B give
  // rows only and A, B, A, B columns only.
  if (rows == columns) return;
  // The merged partitions' directional predictors are derived by the
  // refinement, in decoding order.
  if (rows) {
    md->sMe16x8[0] = Merged(b[0], b[1], BLOCK_16x8);
    md->sMe16x8[1] = Merged(b[2], b[3], BLOCK_16x8);
    mb->uiMbType = MB_TYPE_16x8;
  } else {
    md->sMe8x16[0] = Merged(b[0], b[2], BLOCK_8x16);
    md->sMe8x16[1] = Merged(b[1], b[3], BLOCK_8x16);
    mb->uiMbType = MB_TYPE_8x16;
  }
  // Replaces the P8x8 cost with the sum of the four SATD costs.
  md->iCostLuma = static_cast<int32_t>(b[0].iBestSatdCost + b[1].iBestSatdCost + b[2].iBestSatdCost +
                                       b[3].iBestSatdCost);
}

// The hint stays in whole samples, the unit in which CheckDirectionalMv uses it as an offset.
void WelsSetScrollHint(const SVAAFrameInfo* vaa, SWelsMD* md) {
  const SMVUnitXY hint = {static_cast<int16_t>(vaa->sScrollDetectInfo.iScrollMvX),
                          static_cast<int16_t>(vaa->sScrollDetectInfo.iScrollMvY)};
  md->sMe16x16.sHintMv = hint;
  for (SMeBlock& block : md->sMe8x8) block.sHintMv = hint;
}

}  // namespace wels
