#include "codec/decoder/cavlc_mb.h"

#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/bit_reads.h"
#include "codec/decoder/cavlc_residual.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/intra_mode_parse.h"
#include "codec/decoder/mb_layer_common.h"
#include "codec/decoder/mv_pred.h"

namespace wels {

namespace {

// Maps the Exp-Golomb code to a coded block pattern. The table has the columns intra and inter
// with chroma, then intra and inter without it; an inter macroblock of a monochrome layer thus
// uses column 3.
int32_t ReadCbp(PBitStringAux bs, PDqLayer layer, bool intra_nxn) {
  uint32_t code = 0;
  WELS_READ_UE(bs, code);
  const bool chroma = LayerHasChroma(layer);
  // The code indexes the table, so it is limited first: 0..47 with chroma, 0..15 without.
  if (code >= (chroma ? 48u : 16u)) return ERR_CBP;
  layer->pCbp[layer->iMbXyIndex] =
      static_cast<uint8_t>(g_kiCavlcCodedBlockPattern[code][(chroma ? 0 : 2) + (intra_nxn ? 0 : 1)]);
  return 0;
}

// The residual blocks of clause 7.3.5.3 from the reader's position.
int32_t ParseResidualBlocks(SDecoderContext* ctx, SMbScratch* s, SCavlcBits* bits_in, PDqLayer layer, bool i16,
                            bool intra, uint8_t cbp, int32_t qp) {
  SCavlcBits& bits = *bits_in;
  const int32_t mb = layer->iMbXyIndex;
  const SCavlcTables* tables = CavlcTables();
  // Luma coefficients take entries 0..255, Cb starts at 256 and Cr at 320.
  int16_t* coef = layer->pScaledTCoeff[mb];
  int8_t* nzc = s->iNzc;
  int32_t ret = 0;
  if (i16) {
    // An Intra16x16 macroblock has its luma DC block whatever the cbp says, so it is read before
    // the luma bits are tested. Its table is chosen from the counts around block 0.
    ret = CavlcResidualLumaDcBlock(tables, &bits, CavlcPredictedCount(nzc, g_kuiCache48CountScan4Idx[0]), coef, qp,
                                   ctx);
    if (ret != 0) return ret;
  }
  if ((cbp & 15) == 0) {
    // No luma blocks (but the DC): their counts are 0, no call reads none.
    ClearBlockCounts(nzc, 0, 16);
  } else if (i16) {
    // The DC is already read, so each block has 15 coefficients starting at scan position 1. All
    // 16 blocks are marked as coded, because Intra16x16 luma is either coded whole or not at all.
    ret = CavlcResidualBlocks(tables, nzc, &bits, 0, 16, 0xFFFFu, 15, 1, kScans.uiZigzag4x4, kBlockI16Ac, coef, qp,
                              ctx);
    if (ret != 0) return ret;
  } else if (layer->pTransformSize8x8Flag[mb]) {
    // With CAVLC, an 8x8 transform block is coded as four interleaved parts. All four write into
    // the same 64 coefficients of quadrant q, while each keeps its own count.
    for (int32_t q = 0; q < 4; ++q) {
      for (int32_t k = 0; k < 4; ++k) {
        // Counts of uncoded quadrants must be cleared, since later blocks predict their own counts
        // from them.
        if (!(cbp & (1 << q))) {
          nzc[g_kuiCache48CountScan4Idx[4 * q + k]] = 0;
          continue;
        }
        ret = CavlcResidualBlock8x8(tables, nzc, &bits, q, k, intra ? kBlock8x8Intra : kBlock8x8Inter, coef + 64 * q,
                                    qp, ctx);
        if (ret != 0) return ret;
      }
    }
  } else {
    // Each coded 8x8 quadrant's four blocks.
    uint32_t coded = 0;
    // Widens each quadrant bit to four block bits: luma cbp 5, quadrants 0 and 2, becomes 0x0F0F.
    for (int32_t q = 0; q < 4; ++q) coded |= (cbp & (1u << q)) != 0 ? 0xFu << (4 * q) : 0u;
    ret = CavlcResidualBlocks(tables, nzc, &bits, 0, 16, coded, 16, 0, kScans.uiZigzag4x4,
                              intra ? kBlockLumaIntra : kBlockLumaInter, coef, qp, ctx);
    if (ret != 0) return ret;
  }
  // 0 means no chroma residual, 1 the DC blocks only, 2 DC and AC.
  const int32_t chroma_cbp = cbp >> 4;
  if (chroma_cbp >= 1) {
    ret = CavlcResidualChromaDcBlocks(tables, &bits, intra, coef + 256, layer->pChromaQp[mb], ctx);
    if (ret != 0) return ret;
  }
  // Without AC blocks the chroma counts are 0: no call to read none.
  if (chroma_cbp != 2) {
    ClearBlockCounts(nzc, 16, 4);
    ClearBlockCounts(nzc, 20, 4);
    return 0;
  }
  // Cb counts are blocks 16..19 and Cr counts 20..23, each with its own chroma QP.
  for (int32_t c = 0; c < 2; ++c) {
    const int32_t kind = c == 0 ? (intra ? kBlockCbAcIntra : kBlockCbAcInter) : (intra ? kBlockCrAcIntra : kBlockCrAcInter);
    ret = CavlcResidualBlocks(tables, nzc, &bits, 16 + 4 * c, 4, 0xFu, 15, 1,
                              kScans.uiZigzag4x4, kind, coef + 256 + 64 * c, layer->pChromaQp[mb][c], ctx);
    if (ret != 0) return ret;
  }
  return 0;
}

// The residual of the current macroblock (clause 7.3.5.3) and its counts.
int32_t ParseResidual(SDecoderContext* ctx, SMbScratch* s, PBitStringAux bs, PDqLayer layer) {
  const int32_t mb = layer->iMbXyIndex;
  const uint16_t type = layer->pMbType[mb];
  const bool i16 = type == MB_TYPE_INTRA16x16;
  const bool intra = (type & MB_TYPE_INTRA) != 0;
  const uint8_t cbp = layer->pCbp[mb];
  // Cleared before any return, so a macroblock without residual, or one that fails later, has
  // counts of 0.
  memset(layer->pNzc[mb], 0, 24);
  // No QP delta is coded here, so the macroblock takes the running QP. Intra16x16 carries a delta
  // even with cbp 0 and must go on. The coefficients are left untouched on this path.
  if (cbp == 0 && !i16) {
    SetMbQps(layer, layer->sLayerSlice.iLastMbQp);
    return 0;
  }
  memset(layer->pScaledTCoeff[mb], 0, sizeof(layer->pScaledTCoeff[mb]));
  int32_t delta = 0;
  WELS_READ_SE(bs, delta);
  if (delta < -26 || delta > 25) return ERR_QP_DELTA;
  // The QP wraps within 0..51: 50 + 5 gives 3, and 3 - 10 gives 45. Adding 52 keeps the dividend
  // positive, as the delta is at least -26.
  const int32_t qp = (layer->sLayerSlice.iLastMbQp + delta + 52) % 52;
  layer->sLayerSlice.iLastMbQp = qp;
  SetMbQps(layer, qp);
  SCavlcBits bits;
  BsSaveBitPosition(bs, &bits);
  const uint8_t profile = layer->pSps->uiProfileIdc;
  // Profiles other than Baseline (66), Main (77) and Extended (88) allow longer level prefixes, up
  // to 19.
  if (profile != 66 && profile != 77 && profile != 88) bits.iMaxLevelPrefix = 19;
  const int32_t ret = ParseResidualBlocks(ctx, s, &bits, layer, i16, intra, cbp, qp);
  // On failure the local position is not written back, so the caller cannot see from the reader
  // that the blocks ran past the data. That has to be decided here.
  if (ret != 0) return bits.iPos > bits.iLimit - 1 ? ERR_SLICE_DATA_OVERRUN : ret;
  StoreMbCounts(s->iNzc, layer->pNzc[mb]);
  return BsLoadBitPosition(bs, &bits);
}

// I_PCM: the samples straight into the picture, the reader after them.
int32_t ParseIPcm(SDecoderContext* ctx, PBitStringAux bs, PDqLayer layer, bool in_p_slice) {
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG, in_p_slice ? "I_PCM mode exists in P slice!" : "I_PCM mode exists in I slice!");
  const int32_t mb = layer->iMbXyIndex;
  layer->pMbType[mb] = MB_TYPE_INTRA_PCM;
  SCavlcBits bits;
  BsSaveBitPosition(bs, &bits);
  // Samples start on a byte boundary: position 13 moves to 16, while 16 stays.
  bits.iPos = (bits.iPos + 7) & ~7;
  const int32_t size = LayerHasChroma(layer) ? 384 : 256;
  const uint8_t* p = bs->pStartBuf + bits.iPos / 8;
  // The samples and at least the byte of the stop bit after them, checked
  // before any sample is written.
  if (bs->pEndBuf - p <= size) return ERR_INFO_INVALID_ACCESS;
  PPicture pic = layer->pDec;
  // When only parsing, or without a plane to write to, the copy is left out, but the position, QPs
  // and counts below are still updated.
  if (!ctx->pParam->bParseOnly && pic->pPlane[0] != nullptr) {
    uint8_t* y = pic->pPlane[0] + 16 * (layer->iMbY * pic->iStride[0] + layer->iMbX);
    for (int32_t r = 0; r < 16; ++r) memcpy(y + r * pic->iStride[0], p + 16 * r, 16);
    for (int32_t c = 1; c < 3; ++c) {
      uint8_t* plane = pic->pPlane[c] + 8 * (layer->iMbY * pic->iStride[c] + layer->iMbX);
      for (int32_t r = 0; r < 8; ++r) {
        // The samples hold 256 luma, then 64 Cb and 64 Cr bytes. A monochrome stream has no chroma
        // samples, so its chroma planes are filled with the mid value 128.
        if (size == 384) {
          memcpy(plane + r * pic->iStride[c], p + 256 + 64 * (c - 1) + 8 * r, 8);
        } else {
          memset(plane + r * pic->iStride[c], 128, 8);
        }
      }
    }
  }
  bits.iPos += 8 * size;
  // Only the stored QP becomes 0. iLastMbQp stays, so the next QP delta builds on the value from
  // before this macroblock.
  layer->pLumaQp[mb] = 0;
  // The deblocking reads the chroma QP the standard derives from QP 0.
  for (int32_t c = 0; c < 2; ++c) {
    layer->pChromaQp[mb][c] = static_cast<int8_t>(ChromaQp(0, layer->pPps->iChromaQpIndexOffset[c]));
  }
  // Neighbouring blocks predict their counts from these, and an I_PCM block counts as having all
  // 16 coefficients.
  memset(layer->pNzc[mb], 16, 24);
  return BsLoadBitPosition(bs, &bits);
}

// An intra macroblock of type `mb_type` (0..25 of the I slice table).
int32_t ParseIntraMb(SDecoderContext* ctx, SMbScratch* s, PBitStringAux bs, PDqLayer layer, uint32_t mb_type,
                     bool in_p_slice) {
  const int32_t mb = layer->iMbXyIndex;
  // P slices pass their type less 5, so this limit also refuses P types above 30.
  if (mb_type > 25) return ERR_MB_TYPE;
  // Types 5..12 and 17..24 are the Intra16x16 types with chroma cbp 1 or 2, which a monochrome
  // layer cannot have.
  if (!LayerHasChroma(layer) && ((mb_type >= 5 && mb_type <= 12) || (mb_type >= 17 && mb_type <= 24))) return ERR_MB_TYPE;
  if (mb_type == 25) return ParseIPcm(ctx, bs, layer, in_p_slice);
  int32_t ret = 0;
  // Intra16x16 types include their cbp, so only the prediction mode is read here and ReadCbp is
  // left to the other branch.
  if (mb_type >= 1) {
    StartIntra16x16Mb(s, layer, mb_type);
    if ((ret = ParseIntra16x16Mode(ctx, &s->sNeighbours, bs, layer)) != 0) return ret;
  } else {
    layer->pMbType[mb] = MB_TYPE_INTRA4x4;
    // The flag comes before the modes in the stream and decides whether 4x4 or 8x8 modes follow.
    // If the PPS does not enable it, the layer's entry stays as it was before this call.
    if (layer->pPps->bTransform8x8ModeFlag) {
      uint32_t flag = 0;
      WELS_READ_BITS(bs, 1, flag);
      layer->pTransformSize8x8Flag[mb] = flag != 0;
      if (flag) layer->pMbType[mb] = MB_TYPE_INTRA8x8;
    }
    ctx->pFillIntraModeCacheFunc(&s->sNeighbours, s->iNzc, s->iIntraModes, layer);
    ret = layer->pTransformSize8x8Flag[mb] ? ParseIntra8x8Modes(ctx, &s->sNeighbours, s->iIntraModes, bs, layer)
                                           : ParseIntra4x4Modes(ctx, &s->sNeighbours, s->iIntraModes, bs, layer);
    if (ret != 0) return ret;
    if ((ret = ReadCbp(bs, layer, true)) != 0) return ret;
  }
  return ParseResidual(ctx, s, bs, layer);
}

// Parses a P macroblock that is not skipped. Types 0..4 are inter and index kPMbTypes; from 5 on
// they are intra, so 30 becomes 25, I_PCM. The inter path reads motion, the residual prediction
// flag, cbp and transform flag in stream order, then the residual.
int32_t ParseMbCavlcP(SDecoderContext* ctx, SMbScratch* s, PBitStringAux bs, PDqLayer layer) {
  const int32_t mb = layer->iMbXyIndex;
  FillMbNeighbours(&s->sNeighbours, layer);
  layer->pInterPredictionDoneFlag[mb] = 0;
  uint32_t mb_type = 0;
  WELS_READ_UE(bs, mb_type);
  if (mb_type >= 5) {
    layer->pResidualPredFlag[mb] = layer->sLayerSlice.sSliceHeaderExt.bDefaultResidualPredFlag;
    return ParseIntraMb(ctx, s, bs, layer, mb_type - 5, true);
  }
  const uint16_t type = kPMbTypes[mb_type];
  layer->pMbType[mb] = type;
  // The caches must hold the neighbours' motion and references before ParseInterInfoCavlc works on
  // them.
  FillInterCache(&s->sNeighbours, s->iNzc, s->iMv, s->iRef, layer);
  int32_t ret = ParseInterInfoCavlc(ctx, s->iMv, s->iRef, bs);
  if (ret != 0) return ret;
  const SSliceHeaderExt& ext = layer->sLayerSlice.sSliceHeaderExt;
  uint32_t residual_pred = ext.bDefaultResidualPredFlag;
  // The flag is in the stream only if the slice header makes it adaptive; otherwise the header's
  // default applies. Either way a set flag ends the parse with an error.
  if (ext.bAdaptiveResidualPredFlag) WELS_READ_BITS(bs, 1, residual_pred);
  layer->pResidualPredFlag[mb] = static_cast<int8_t>(residual_pred);
  if (residual_pred) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "residual_pred_flag = 1 not supported.");
    return ERR_INTER_LAYER_PRED;
  }
  if ((ret = ReadCbp(bs, layer, false)) != 0) return ret;
  const bool small_parts = type == MB_TYPE_8x8 || type == MB_TYPE_8x8_REF0;
  // The 8x8 transform flag is present only if luma is coded, the PPS enables it and no partition
  // is smaller than 8x8. If it is absent, the false set by WelsDecodeMbCavlcPSlice remains.
  if ((layer->pCbp[mb] & 15) != 0 && layer->pPps->bTransform8x8ModeFlag &&
      (!small_parts || layer->pNoSubMbPartSizeLessThan8x8Flag[mb])) {
    uint32_t flag = 0;
    WELS_READ_BITS(bs, 1, flag);
    layer->pTransformSize8x8Flag[mb] = flag != 0;
  }
  return ParseResidual(ctx, s, bs, layer);
}

// Takes the flag from the stream if the slice header makes it adaptive, else from the header's
// default, and refuses any value but 0.
int32_t ReadBaseModeFlag(SDecoderContext* ctx, PBitStringAux bs, PDqLayer layer) {
  const SSliceHeaderExt& ext = layer->sLayerSlice.sSliceHeaderExt;
  uint32_t flag = ext.bDefaultBaseModeFlag;
  if (ext.bAdaptiveBaseModeFlag) WELS_READ_BITS(bs, 1, flag);
  if (flag) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "iBaseModeFlag (%d) != 0, inter-layer prediction not supported.",
                 flag);
    return ERR_BASE_MODE;
  }
  return 0;
}

// A macroblock that failed after reading past the slice data failed for
// want of data, whatever the bits beyond made of it.
int32_t FailureOf(const SBitStringAux* bs, int32_t ret) {
  // A read overflow already names the cause and passes through unchanged. The last bit of iBits is
  // the stop bit, so using it already counts as reading too far.
  return ret != ERR_INFO_READ_OVERFLOW && BsGetConsumedBits(bs) > bs->iBits - 1 ? ERR_SLICE_DATA_OVERRUN : ret;
}

// The slice ends when only the stop bit is left and no skipped macroblock
// of the run is pending; more bits used than the slice holds is a failure.
int32_t CheckSliceEnd(SDecoderContext* ctx, PBitStringAux bs, bool pending, bool log, bool* end) {
  // With iBits = 100, 99 used bits can end the slice, 100 or more are an overrun, and fewer than
  // 99 leave *end as the caller set it.
  const int32_t used = BsGetConsumedBits(bs);
  if (used == bs->iBits - 1) {
    *end = !pending;
  } else if (used > bs->iBits - 1) {
    if (log) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                   "WelsDecodeMbCavlcISlice()::::pBs incomplete, iUsedBits:%ld > pBs->iBits:%d, MUST stop decoding.",
                   static_cast<long>(used), bs->iBits);
    }
    return ERR_SLICE_DATA_OVERRUN;
  }
  return 0;
}

}  // namespace

// Reads the base mode flag, then the type, and hands over to ParseIntraMb. Type errors, including
// those for P-only values above 25, come back from there through FailureOf.
int32_t WelsDecodeMbCavlcISlice(SDecoderContext* ctx, SNalUnit* /*nal*/, bool* end_of_slice) {
  PDqLayer layer = ctx->pCurDqLayer;
  PBitStringAux bs = layer->pBitStringAux;
  *end_of_slice = false;
  int32_t ret = ReadBaseModeFlag(ctx, bs, layer);
  if (ret != 0) return ret;
  SMbScratch s;
  FillMbNeighbours(&s.sNeighbours, layer);
  StartMb(layer);
  uint32_t mb_type = 0;
  WELS_READ_UE(bs, mb_type);
  if ((ret = ParseIntraMb(ctx, &s, bs, layer, mb_type, false)) != 0) return FailureOf(bs, ret);
  return CheckSliceEnd(ctx, bs, false, true, end_of_slice);
}

// Handles one macroblock, skipped or coded. An iSkipRun of -1 asks for a new run from the stream.
// A run of 2 makes this call and the next one skip, leaving 1 and then 0; the third call finds 0,
// parses a coded macroblock and leaves -1, so the call after it reads the next run.
int32_t WelsDecodeMbCavlcPSlice(SDecoderContext* ctx, SNalUnit* /*nal*/, bool* end_of_slice) {
  PDqLayer layer = ctx->pCurDqLayer;
  PBitStringAux bs = layer->pBitStringAux;
  SLayerSlice& slice = layer->sLayerSlice;
  const int32_t mb = layer->iMbXyIndex;
  *end_of_slice = false;
  // Defaults for skipped and coded macroblocks alike; the parse replaces them only where the
  // stream says otherwise.
  layer->pNoSubMbPartSizeLessThan8x8Flag[mb] = true;
  layer->pTransformSize8x8Flag[mb] = false;
  if (slice.iSkipRun == -1) {
    uint32_t run = 0;
    WELS_READ_UE(bs, run);
    // The run is kept as a signed value in which -1 has a meaning of its own, so anything beyond
    // the positive range is refused before the cast.
    if (run > 0x7FFFFFFFu) return ERR_MB_SKIP_RUN;
    slice.iSkipRun = static_cast<int32_t>(run);
  }
  const int32_t run = slice.iSkipRun--;
  SMbScratch s;
  int32_t ret = 0;
  if (run > 0) {
    FillMbNeighbours(&s.sNeighbours, layer);
    SetPSkipMb(ctx, &s.sNeighbours, layer);
  } else {
    if ((ret = ReadBaseModeFlag(ctx, bs, layer)) != 0) return ret;
    if ((ret = ParseMbCavlcP(ctx, &s, bs, layer)) != 0) return FailureOf(bs, ret);
  }
  // Skips still due keep the slice open even when only the stop bit is left. After the last skip
  // iSkipRun is 0, so a slice may end on a skipped macroblock.
  return CheckSliceEnd(ctx, bs, slice.iSkipRun > 0, false, end_of_slice);
}

}  // namespace wels
