/*
 * Tries to settle a P macroblock as background before its normal mode decision, and records the QP
 * that later attempts compare against. WelsBackgroundSkip works through cheap rejections first and
 * codes the macroblock only when all of them pass. It reads the reference picture's pRefMbQp, the
 * array WelsStoreMbQp fills for the current picture, so the QP of unchanged content carries from
 * picture to picture.
 */
#include "codec/encoder/skip_decision_hooks.h"

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/mv_pred.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {

bool WelsBackgroundSkip(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache,
                        bool* keep_skip) {
  if (context->eSliceType == kSliceTypeI || context->pVaa == nullptr) return false;
  const int8_t* background = context->pVaa->pVaaBackgroundMbFlag;
  const SDqLayer* layer = context->pCurDqLayer;
  const int32_t w = layer->iMbWidth;
  const int32_t idx = mb->iMbIdx;
  const uint8_t flags = mb->uiNeighbourFlags;
  // The position flag must be tested before the index is used: in the first column idx - 1 is the
  // end of the previous row, and in the top row idx - w is negative. The flag is cleared even if
  // this macroblock is rejected below.
  if (((flags & LEFT_MB_POS) && background[idx - 1]) || ((flags & TOP_MB_POS) && background[idx - w]) ||
      ((flags & TOPRIGHT_MB_POS) && background[idx - w + 1]))
    *keep_skip = false;
  const SPicture* ref = cache->pRefPic;
  const int32_t ref_qp = ref->pRefMbQp[idx], cur_qp = mb->uiLumaQp;
  // A reference coded more coarsely is refused: QP 30 against a current 26 differs by 4 and fails,
  // while a reference QP of 26 or less passes at any current QP.
  if (!background[idx] || (cache->uiRefMbType & MB_TYPE_INTRA_MASK) != 0 || !(ref_qp - cur_qp <= 3 || ref_qp <= 26))
    return false;
  const PSampleSadSatdCostFunc sad = context->pFuncList->sDistortionFuncs.pfBlockSad[BLOCK_8x8];
  const int32_t u = sad(cache->pEncMb[1], layer->iEncStride[1], cache->pRefMb[1], layer->iCsStride[1]);
  const int32_t v = sad(cache->pEncMb[2], layer->iEncStride[2], cache->pRefMb[2], layer->iCsStride[2]);
  const int32_t predicted = WelsPredictSad(cache->sMvComponents.iRefIndexCache, cache->sMvComponents.iNeighbourCost, 0);
  if (predicted > 128 && predicted <= u + v) return false;
  const int32_t ref_skip_sad = ref->pMbSkipSad[idx];
  if (ref->iPictureType == kSliceTypeP && cache->uiRefMbType == MB_TYPE_SKIP && ref_skip_sad > 128 &&
      u + v >= ref_skip_sad)
    return false;
  // Over 64 samples, 640 is an average difference of 10 per sample in each chroma block.
  if (u > 640 || v > 640) return false;
  SMVUnitXY skip;
  PredictSkipVector(&cache->sMvComponents, context->pSvcParam->bEnableIBC, slice, &skip);
  MdBackgroundMb(context, md, slice, mb, cache, skip.iMvX == 0 && skip.iMvY == 0);
  return true;
}

void WelsStoreMbQp(SDqLayer* layer, SMB* mb, bool zero_motion, int32_t slice_type) {
  SPicture* current = layer->pDecPic;
  const SPicture* ref = layer->pRefPic;
  // ref is tested here because the next line reads through it.
  const bool keep_ref = mb->uiCbp == 0 && zero_motion && ref != nullptr && (slice_type != kSliceTypeI || mb->bEnableIbc);
  current->pRefMbQp[mb->iMbIdx] = keep_ref ? ref->pRefMbQp[mb->iMbIdx] : mb->uiLumaQp;
  if (mb->uiMbType == MB_TYPE_BACKGROUND) mb->uiMbType = MB_TYPE_SKIP;
}

bool BackgroundSkipNever(sWelsEncCtx* /*context*/, SWelsMD* /*md*/, SSlice* /*slice*/, SMB* /*mb*/,
                         SMbCache* /*cache*/, bool* /*keep_skip*/) {
  return false;
}

bool ScreenSkipNever(sWelsEncCtx* /*context*/, SWelsMD* /*md*/, SSlice* /*slice*/, SMB* /*mb*/, SMbCache* /*cache*/) {
  return false;
}

}  // namespace wels
