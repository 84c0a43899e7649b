/*
 * Holds the two passes over a slice. The first parses macroblocks into the layer's arrays and
 * counts them in iMbCountInSlice; the second walks the same macroblocks in the same order, up to
 * that count, and rebuilds them into the current picture before deblocking. Both passes follow
 * slice groups through the same step function and keep the layer's current position up to date,
 * which the helpers read. The parsing pass must therefore have run for a slice before its
 * reconstruction.
 */
#include "codec/decoder/slice_decode.h"

#include <string.h>

#include "codec/decoder/bitstream_buffer.h"
#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/cabac_mb.h"
#include "codec/decoder/cavlc_mb.h"
#include "codec/decoder/deblocking.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/dequant.h"
#include "codec/decoder/mb_layer_common.h"
#include "codec/decoder/mb_recon.h"

namespace wels {

namespace {

void SetMbPosition(PDqLayer layer, int32_t mb) {
  layer->iMbXyIndex = mb;
  layer->iMbX = mb % layer->iMbWidth;
  layer->iMbY = mb / layer->iMbWidth;
}

// The result can lie outside the picture, as mb + 1 does after the last macroblock, so both loops
// test it before use.
int32_t NextMb(SDecoderContext* ctx, PDqLayer layer, int32_t mb) {
  return layer->pPps->uiNumSliceGroups > 1 ? NextMbInSliceGroup(ctx->pFmo, mb) : mb + 1;
}

// A sequence without chroma shows grey chroma planes.
void FillGreyChroma(SDecoderContext* ctx, PDqLayer layer) {
  for (int32_t c = 1; c < 3; ++c) {
    // The factor 8 covers both terms: 8 samples per macroblock across and 8 lines per macroblock
    // row down. Macroblock (2, 1) starts at 16 + 8 * stride.
    uint8_t* p = ctx->pDec->pPlane[c] + 8 * (layer->iMbX + layer->iMbY * ctx->pDec->iStride[c]);
    for (int32_t r = 0; r < 8; ++r) memset(p + r * ctx->pDec->iStride[c], 128, 8);
  }
}

// 0 or ERR_RECON_MB for a macroblock type without reconstruction; mb is the
// layer's current macroblock. Called once, from the slice loop, into which it
// is inlined.
int32_t WelsTargetMbConstruction(SDecoderContext* ctx, PDqLayer layer, int32_t mb) {
  const uint16_t type = layer->pMbType[mb];
  const bool grey = !LayerHasChroma(layer);
  // Tested before the intra mask, since this type has no prediction or residual to add.
  if (type == MB_TYPE_INTRA_PCM) return 0;
  if (type & MB_TYPE_INTRA) {
    SetMbPredPointers(ctx, true, layer);
    int16_t* coef = layer->pScaledTCoeff[mb];
    if (type == MB_TYPE_INTRA16x16) {
      ReconstructIntra16x16Mb(mb, ctx, coef, layer);
    } else if (type == MB_TYPE_INTRA8x8) {
      ReconstructIntra8x8Mb(mb, ctx, coef, layer);
    } else {
      ReconstructIntra4x4Mb(mb, ctx, coef, layer);
    }
    if (grey) FillGreyChroma(ctx, layer);
    return 0;
  }
  if (type & MB_TYPE_INTER) {
    SetMbPredPointers(ctx, true, layer);
    PredictInterMb(layer->pPred, ctx);
    // Without coded coefficients the prediction already is the result.
    if (layer->pCbp[mb] != 0) {
      AddInterResidual(ctx, layer, mb);
      // From here on the counts are flags: the deblocking reads them so.
      ctx->pNonZeroCountToFlags(reinterpret_cast<uint8_t*>(layer->pNzc[mb]));
    }
    if (grey) FillGreyChroma(ctx, layer);
    return 0;
  }
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "WelsTargetMbConstruction():::::Unknown MB type: %d", type);
  return ERR_RECON_MB;
}

}  // namespace

int32_t WelsDecodeSlice(SDecoderContext* ctx, bool /*fresh_layer*/, SNalUnit* nal) {
  PDqLayer layer = ctx->pCurDqLayer;
  SLayerSlice& slice = layer->sLayerSlice;
  const SSliceHeader& header = slice.sSliceHeaderExt.sSliceHeader;
  slice.iMbCountInSlice = 0;
  const int32_t total = static_cast<int32_t>(layer->pSps->uiTotalMbCount);
  const bool cabac = layer->pPps->bEntropyCodingModeFlag != 0;
  const SSliceHeaderExt& ext = slice.sSliceHeaderExt;
  // Refused before any macroblock is parsed, so the slice's count stays 0.
  if (cabac && (ext.bAdaptiveBaseModeFlag || ext.bAdaptiveMotionPredFlag || ext.bAdaptiveResidualPredFlag)) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "WelsDecodeSlice()::::ILP flag exist, not supported with CABAC enabled!");
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return ERR_SLICE_CABAC_INTER_LAYER;
  }
  // With constrained intra prediction, intra macroblocks may not predict from inter neighbours, so
  // another set of availability functions is installed. It is chosen anew for each slice because
  // the picture parameter set can change between slices.
  const bool constrained = layer->pPps->bConstainedIntraPredFlag != 0;
  ctx->pFillIntraModeCacheFunc = constrained ? FillIntraModeCacheConstrained : FillIntraModeCache;
  ctx->pMapNxNNeighToSampleFunc = constrained ? MapNxNAvailConstrained : MapNxNAvail;
  ctx->pMap16x16NeighToSampleFunc = constrained ? Map16x16AvailConstrained : Map16x16Avail;
  ctx->eSliceType = header.eSliceType;
  slice.eSliceType = static_cast<uint8_t>(header.eSliceType);
  WelsBuildScalingDequantTables(ctx);
  NoteChromaQps(layer);
  // Screen content codes I slices with the P-slice syntax, their inter
  // macroblocks copying from the picture itself.
  const bool p_syntax = header.eSliceType == kSliceP || (cabac && ctx->pParam->bScreenContentMode);
  int32_t (*decode_mb)(SDecoderContext*, SNalUnit*, bool*) =
      p_syntax ? (cabac ? WelsDecodeMbCabacPSlice : WelsDecodeMbCavlcPSlice)
               : (cabac ? WelsDecodeMbCabacISlice : WelsDecodeMbCavlcISlice);
  // Macroblocks code their QP as a difference from the previous one; the first in the slice starts
  // from the slice QP.
  slice.iLastMbQp = header.iSliceQp;
  if (cabac) {
    // The context models depend on the slice QP and init index, so they are set up afresh before
    // the arithmetic decoder starts on the slice data.
    CabacInitSliceCtx(ctx, header.iCabacInitIdc, header.iSliceQp);
    slice.iLastMbQpDelta = 0;
    const int32_t started = CabacEngineFromBs(ctx->pCabacDecEngine, layer->pBitStringAux);
    if (started != 0) return started;
  }
  slice.iSkipRun = -1;
  int32_t mb = header.iFirstMbInSlice;
  // Slices starting at different macroblocks get different ids, with the low 7 bits left for the
  // layer id. First macroblock 22 in layer 0 gives 2816.
  const int32_t slice_id = (header.iFirstMbInSlice << 7) + layer->uiLayerDqId;
  if (mb < 0 || mb >= total) return 0;
  SetMbPosition(layer, mb);
  for (;;) {
    layer->pSliceIdc[mb] = slice_id;
    // Cleared for each macroblock; what the parser leaves here is saved below, before its result
    // is checked.
    ctx->bCurMbRefConcealed = false;
    bool end = false;
    const int32_t ret = decode_mb(ctx, nal, &end);
    layer->pMbRefConcealedFlag[mb] = ctx->bCurMbRefConcealed;
    if (ret != 0) return ret;
    const uint16_t type = layer->pMbType[mb];
    if (type == MB_TYPE_16x16 || type == MB_TYPE_SKIP) {
      // One reference index for all 16 blocks: one lookup.
      const PPicture picture = ReferencePicture(ctx, layer->pRefIndex[0][mb][0]);
      PPicture* const pictures = layer->pRefPic[mb];
      for (int32_t b = 0; b < 16; ++b) pictures[b] = picture;
    } else if (type & MB_TYPE_INTER) {
      // The deblocking compares the pictures blocks predict from; a
      // reference index holds for a whole 8x8 quadrant. The four are looked
      // up before the first store: the stores, pointers, may alias the
      // context the lookup reads.
      const int8_t* const refs = layer->pRefIndex[0][mb];
      const PPicture quadrants[4] = {ReferencePicture(ctx, refs[0]), ReferencePicture(ctx, refs[2]),
                                     ReferencePicture(ctx, refs[8]), ReferencePicture(ctx, refs[10])};
      PPicture* const pictures = layer->pRefPic[mb];
      for (int32_t q = 0; q < 4; ++q) {
        // Gives the top left 4x4 block of a quadrant in raster order. For q = 3 it is 8 + 2 = 10,
        // so blocks 10, 11, 14 and 15 are filled.
        const int32_t first = 8 * (q >> 1) + 2 * (q & 1);
        for (int32_t b : {first, first + 1, first + 4, first + 5}) pictures[b] = quadrants[q];
      }
    }
    // Reached only after a successful parse, so the count covers just the macroblocks whose arrays
    // are complete.
    ++slice.iMbCountInSlice;
    if (end) break;
    mb = NextMb(ctx, layer, mb);
    if (mb < 0 || mb >= total) break;
    SetMbPosition(layer, mb);
  }
  return 0;
}

int32_t WelsTargetSliceConstruction(SDecoderContext* ctx) {
  PDqLayer layer = ctx->pCurDqLayer;
  SLayerSlice& slice = layer->sLayerSlice;
  const SSliceHeader& header = slice.sSliceHeaderExt.sSliceHeader;
  const int32_t total = static_cast<int32_t>(layer->pSps->uiTotalMbCount);
  // Outside plain AVC streams, the layer must be exactly as wide as the active sequence.
  if (!ctx->bAvcBased && layer->iMbWidth * 16 != ctx->iSeqMaxWidth) return ERR_RECON_LAYER_WIDTH;
  int32_t mb = header.iFirstMbInSlice;
  PPicture pic = ctx->pDec;
  // Only the slice that starts the picture records the parameter sets and quality on it.
  if (mb == 0) {
    pic->iSpsId = layer->pSps->iSpsId;
    pic->iPpsId = static_cast<int32_t>(layer->pPps->iPpsId);
    pic->uiQualityId = layer->sLayerInfo.uiQualityId;
  }
  NoteOwnWeights(ctx, layer);
  // The slice is parsed whole, so the vectors of the macroblocks to come
  // are known: their reference samples, and the picture's lines they will
  // write, are fetched four macroblocks ahead. Without slice groups the
  // macroblocks follow each other: the position ahead and its destination
  // step with them.
  constexpr int32_t kPrefetchAhead = 4;
  // With several slice groups the next macroblock is not simply the one to the right, so the
  // stepped pointers would be wrong. Parse-only decoding writes no picture at all.
  const bool prefetch = !ctx->pParam->bParseOnly && layer->pPps->uiNumSliceGroups <= 1;
  const int32_t width = layer->iMbWidth;
  // At a width of 11, a slice starting at macroblock 8 looks ahead to 12, which is column 1 of row
  // 1.
  int32_t ahead_x = (mb + kPrefetchAhead) % width;
  int32_t ahead_y = (mb + kPrefetchAhead) / width;
  const int32_t luma_stride = pic->iStride[0], chroma_stride = pic->iStride[1];
  const uint8_t* ahead_luma = nullptr;
  const uint8_t* ahead_cb = nullptr;
  intptr_t to_cr = 0;
  if (prefetch) {
    ahead_luma = pic->pPlane[0] + 16 * (ahead_x + ahead_y * luma_stride);
    ahead_cb = pic->pPlane[1] + 8 * (ahead_x + ahead_y * chroma_stride);
    // The distance between the two chroma planes is constant, so one moving pointer serves both.
    to_cr = pic->pPlane[2] - pic->pPlane[1];
  }
  for (int32_t done = 0; done < slice.iMbCountInSlice && mb >= 0 && mb < total; ++done) {
    SetMbPosition(layer, mb);
    // The macroblock ahead must lie within both the slice and the picture. Once this fails it
    // fails for the rest of the slice, so the pointers need no further stepping.
    if (prefetch && done + kPrefetchAhead < slice.iMbCountInSlice && mb + kPrefetchAhead < total) {
      PrefetchMbDestination(ahead_luma, luma_stride, ahead_cb, chroma_stride, to_cr);
      PrefetchInterReference(layer, mb + kPrefetchAhead, ahead_x, ahead_y);
      ahead_luma += 16;
      ahead_cb += 8;
      // At the end of a row the pointers are worked out again from the plane start, because the
      // stride need not equal the row's width.
      if (++ahead_x == width) {
        ahead_x = 0;
        ++ahead_y;
        ahead_luma = pic->pPlane[0] + 16 * ahead_y * luma_stride;
        ahead_cb = pic->pPlane[1] + 8 * ahead_y * chroma_stride;
      }
    }
    if (!ctx->pParam->bParseOnly && WelsTargetMbConstruction(ctx, layer, mb) != 0) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                   "WelsTargetSliceConstruction():::MB(%d, %d) construction error. pCurSlice_type:%d", layer->iMbX,
                   layer->iMbY, header.eSliceType);
      return ERR_RECON_MB;
    }
    // A macroblock that arrives twice is rebuilt twice but counted once, which keeps the picture's
    // totals from growing with repeated slices.
    if (!layer->pMbCorrectlyDecodedFlag[mb]) {
      layer->pMbCorrectlyDecodedFlag[mb] = true;
      pic->iRefConcealedMbCount += layer->pMbRefConcealedFlag[mb];
      ++ctx->iTotalNumMbRec;
    }
    if (ctx->iTotalNumMbRec > total) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                   "WelsTargetSliceConstruction():::pCtx->iTotalNumMbRec:%d, iTotalMbTargetLayer:%d",
                   ctx->iTotalNumMbRec, total);
      return ERR_RECON_MB_COUNT;
    }
    mb = NextMb(ctx, layer, mb);
  }
  // The size in whole macroblocks, before any cropping.
  pic->iWidth = layer->iMbWidth * 16;
  pic->iHeight = layer->iMbHeight * 16;
  // Filtering waits until the slice is complete, because intra prediction in H.264 works from
  // unfiltered neighbours. The value 1 switches the filter off.
  if ((header.eSliceType == kSliceP || header.eSliceType == kSliceI) && !ctx->pParam->bParseOnly &&
      header.uiDisableDeblockingFilterIdc != 1 && slice.iMbCountInSlice > 0) {
    WelsDeblockingFilterSlice(ctx);
  }
  return 0;
}

}  // namespace wels
