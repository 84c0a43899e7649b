// The static and scroll skips of screen content.

#include "codec/encoder/skip_decision_hooks.h"

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/mv_pred.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

// Values of the per-quadrant map: 1 selects the test at the same place, 2 the one at the scroll
// vector.
constexpr uint8_t kCollocatedStatic = 1;
constexpr uint8_t kScrolledStatic = 2;

// One differing quadrant is enough to deny the static coding of the macroblock.
bool AllClasses(const uint8_t* classes, uint8_t value) {
  return classes[0] == value && classes[1] == value && classes[2] == value && classes[3] == value;
}

// Both chroma 8x8 blocks of the source equal the kept source's at the
// chroma offset (dx, dy).
bool ChromaUnchanged(const sWelsEncCtx* context, const SMbCache* cache, const SPicture* kept, const SMB* mb,
                     int32_t dx, int32_t dy) {
  // Luma is not compared here; for it the callers rely on the static classes. A SAD of 0 means the
  // 8x8 blocks are identical.
  const SDqLayer* layer = context->pCurDqLayer;
  const PSampleSadSatdCostFunc sad = context->pFuncList->sDistortionFuncs.pfBlockSad[BLOCK_8x8];
  for (int32_t c = 1; c <= 2; ++c) {
    const int32_t stride = kept->iLineSize[c];
    const uint8_t* at = kept->pData[c] + (8 * mb->iMbRow + dy) * stride + 8 * mb->iMbCol + dx;
    if (sad(cache->pEncMb[c], layer->iEncStride[c], at, stride) != 0) return false;
  }
  return true;
}

// The macroblock at whole-sample vector (x, y) without search.
void CodeStatic(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, int32_t x, int32_t y) {
  const SEncoderFuncList* funcs = context->pFuncList;
  const SDqLayer* layer = context->pCurDqLayer;
  // Vectors are stored in quarter samples: x = 3 becomes 12.
  const SMVUnitXY mv = {static_cast<int16_t>(4 * x), static_cast<int16_t>(4 * y)};
  const int32_t ref_qp = cache->pRefPic->pRefMbQp[mb->iMbIdx];
  // A skip carries no residual, so it is barred when the reference is much coarser. With a current
  // QP of 26, a reference QP of 31 passes (difference 5) and 32 does not.
  const bool qp_allows = ref_qp - mb->uiLumaQp <= 5 || ref_qp < 27;
  SMVUnitXY skip;
  PredictSkipVector(&cache->sMvComponents, context->pSvcParam->bEnableIBC, slice, &skip);
  // The decoder derives a skipped macroblock's vector itself, so a skip is possible only if that
  // vector is the wanted one.
  const bool as_skip = qp_allows && skip.iMvX == mv.iMvX && skip.iMvY == mv.iMvY;
  // The prediction goes straight to the buffer of the chosen outcome. In pSkipMb the 256 luma
  // bytes are followed by 64 bytes for each chroma plane.
  uint8_t* luma = as_skip ? cache->pSkipMb : cache->pMemPredLuma;
  uint8_t* chroma = as_skip ? cache->pSkipMb + 256 : cache->pMemPredChroma;
  for (int32_t c = 0; c < 3; ++c) {
    const int32_t stride = layer->iCsStride[c];
    // The shift rounds down: x = 3 gives offset 1, and the vector 12 leaves 12 & 7 = 4 eighths,
    // the missing half sample, to pfMcChroma.
    const int32_t dx = c == 0 ? x : x >> 1, dy = c == 0 ? y : y >> 1;
    const uint8_t* src = cache->pRefMb[c] + dy * stride + dx;
    if (c == 0) {
      funcs->sCopyFuncs.pfBlockCopy16x16AnySrc(luma, 16, src, stride);
    } else {
      // Whole luma samples are half chroma samples when odd.
      funcs->sMcFuncs.pfMcChroma(src, stride, chroma + 64 * (c - 1), 8, mv.iMvX, mv.iMvY, 8, 8);
    }
  }
  const PSampleSadSatdCostFunc sad16 = funcs->sDistortionFuncs.pfBlockSad[BLOCK_16x16];
  const PSampleSadSatdCostFunc sad8 = funcs->sDistortionFuncs.pfBlockSad[BLOCK_8x8];
  const int32_t luma_sad = sad16(cache->pEncMb[0], layer->iEncStride[0], luma, 16);
  *mb->pSadCost = luma_sad;
  // The skip cost covers luma and chroma, while iCostLuma below takes luma alone.
  md->iCostSkipMb = luma_sad + sad8(cache->pEncMb[1], layer->iEncStride[1], chroma, 8) +
                    sad8(cache->pEncMb[2], layer->iEncStride[2], chroma + 64, 8);
  md->iCostLuma = luma_sad;
  // Motion data is written before the branch because both outcomes need it.
  for (int32_t i = 0; i < 16; ++i) mb->sMv[i] = mv;
  for (int32_t i = 0; i < 4; ++i) mb->pRefIndex[i] = 0;
  mb->sP16x16Mv = mv;
  context->pDecPic->sMvList[mb->iMbIdx] = mv;
  if (as_skip) {
    MdFinishSkipMb(context, slice, mb, cache);
    return;
  }
  mb->uiMbType = MB_TYPE_16x16;
  SMVUnitXY pred;
  // The predictor is taken before the cache receives this macroblock's own vector.
  PredictMv(&cache->sMvComponents, 0, 4, 0, &pred, nullptr);
  UpdateMbMv16x16(&cache->sMvComponents, mb, 0, 0, mv);
  cache->sMbMvp[0] = pred;
  mb->uiTransformSize8x8Flag = 0;
  MdInterMbFinish(context, slice, mb, cache);
  cache->bCollocatedPredFlag = x == 0 && y == 0;
}

}  // namespace

// True means the macroblock is already coded and needs no search. On false it is not coded, though
// md->uiBlockStaticIdc may have been filled.
bool WelsScreenSkip(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  if (context->eSliceType == kSliceTypeI || context->pVaa == nullptr || context->pVaa->pBestBlockStaticIdc == nullptr)
    return false;
  const SDqLayer* layer = context->pCurDqLayer;
  const SVAAFrameInfo* vaa = context->pVaa;
  // The map has two classes per macroblock in each direction. With 22 macroblocks a row, w2 is 44,
  // and the macroblock at row 1, column 3 reads entries 94, 95, 138 and 139.
  const int32_t w2 = 2 * layer->iMbWidth;
  const uint8_t* map = vaa->pBestBlockStaticIdc + 2 * mb->iMbRow * w2 + 2 * mb->iMbCol;
  uint8_t* classes = md->uiBlockStaticIdc;
  classes[0] = map[0];
  classes[1] = map[1];
  classes[2] = map[w2];
  classes[3] = map[w2 + 1];
  // Comes after the copy of the classes, so md holds them even when a low QP rules out both skips.
  if (context->pSvcParam->SCCOpt && mb->uiLumaQp < 15) return false;

  const SPicture* kept = layer->pRefOri[0];
  // A static macroblock whose chroma changed falls through and is turned down by the class test of
  // the scroll case.
  if (AllClasses(classes, kCollocatedStatic) && kept != nullptr && ChromaUnchanged(context, cache, kept, mb, 0, 0)) {
    CodeStatic(context, md, slice, mb, cache, 0, 0);
    return true;
  }
  const WelsVP::ScrollReport& scroll = vaa->sScrollDetectInfo;
  if (!scroll.bScrollDetectFlag || !AllClasses(classes, kScrolledStatic)) return false;
  const int32_t sx = scroll.iScrollMvX, sy = scroll.iScrollMvY;
  if (kept != nullptr) {
    const int32_t px = 16 * mb->iMbCol + sx, py = 16 * mb->iMbRow + sy;
    // The scrolled 16x16 block must lie wholly inside the picture: with 22 macroblocks a row, px
    // may be 0 to 336.
    if (px < 0 || px > 16 * (layer->iMbWidth - 1) || py < 0 || py > 16 * (layer->iMbHeight - 1)) return false;
    if (!ChromaUnchanged(context, cache, kept, mb, sx >> 1, sy >> 1)) return false;
  }
  CodeStatic(context, md, slice, mb, cache, sx, sy);
  return true;
}

}  // namespace wels
