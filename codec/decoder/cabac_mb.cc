/*
 * Decodes one CABAC macroblock into the current layer's arrays. Both entry points prepare the
 * macroblock and its neighbours, read the type, and pass control to the intra or inter parser,
 * which settles type, prediction and coded block pattern before ParseCodedMbCabac decides whether
 * a residual follows. The scratch struct carries neighbour data and count, mode and vector caches
 * between these steps. The last QP and QP delta live in the layer's slice state and pass from one
 * macroblock to the next, so macroblocks must be parsed in decoding order. A failure returns at
 * once, before end_of_slice is read.
 */
#include "codec/decoder/cabac_mb.h"

#include <string.h>

#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/cabac_residual.h"
#include "codec/decoder/cabac_syntax.h"
#include "codec/decoder/cavlc_mb.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/intra_mode_parse.h"
#include "codec/decoder/mb_layer_common.h"
#include "codec/decoder/mv_pred.h"

namespace wels {

namespace {

// The residual of the current macroblock and its counts; the QP delta first.
int32_t ParseResidualCabac(SDecoderContext* ctx, SMbScratch* s, PDqLayer layer) {
  const int32_t mb = layer->iMbXyIndex;
  const uint16_t type = layer->pMbType[mb];
  const bool i16 = type == MB_TYPE_INTRA16x16;
  const bool intra = (type & MB_TYPE_INTRA) != 0;
  const uint8_t cbp = layer->pCbp[mb];
  int16_t* coef = layer->pScaledTCoeff[mb];
  // The block parsers write only nonzero levels, so every position they pass over relies on this
  // clear.
  memset(coef, 0, sizeof(layer->pScaledTCoeff[mb]));
  int32_t delta = 0;
  int32_t ret = CabacParseMbQpDelta(ctx, &delta);
  if (ret != 0) return ret;
  if (delta < -26 || delta > 25) return ERR_QP_DELTA;
  // Adding 52 keeps the sum from going negative before the wrap into 0..51: a last QP of 3 with
  // delta -26 gives 29, and 30 with delta 25 gives 107 % 52 = 3.
  const int32_t qp = (layer->sLayerSlice.iLastMbQp + delta + 52) % 52;
  layer->sLayerSlice.iLastMbQp = qp;
  SetMbQps(layer, qp);
  const SMbNeighbours* n = &s->sNeighbours;
  int8_t* nzc = s->iNzc;
  if (i16) {
    // The DC count lands in block 0's cache entry. Both branches below overwrite it, so the stored
    // count of block 0 covers AC levels alone.
    ret = CabacParseResidualBlock(ctx, n, nzc, 0, kScans.uiLumaDc, kResidualLumaDc, coef, qp);
    if (ret != 0) return ret;
    if ((cbp & 15) == 0) {
      ClearBlockCounts(nzc, 0, 16);
    } else {
      // The scan starts one entry in, because the DC positions were already filled by the block
      // above.
      ret = CabacParseResidualBlocks(ctx, n, nzc, 0, 16, 0xFFFFu, kScans.uiZigzag4x4 + 1, kResidualLumaAc, coef, qp);
      if (ret != 0) return ret;
    }
  } else if (layer->pTransformSize8x8Flag[mb]) {
    for (int32_t q = 0; q < 4; ++q) {
      if (!(cbp & (1 << q))) {
        for (int32_t k = 0; k < 4; ++k) nzc[g_kuiCache48CountScan4Idx[4 * q + k]] = 0;
        continue;
      }
      // No coded_block_flag is read here: the pattern bit alone says the block is present. Its
      // count goes to all four 4x4 entries, which later blocks use as neighbour counts.
      ret = CabacParseResidualBlock8x8(ctx, nzc, 4 * q, kScans.uiZigzag8x8, intra ? 17 : 18, coef + 64 * q, qp);
      if (ret != 0) return ret;
    }
  } else {
    // Each coded 8x8 quadrant's four blocks.
    uint32_t coded = 0;
    // Each pattern bit widens to four block bits: a luma pattern of 5 (quadrants 0 and 2) gives
    // 0x0F0F.
    for (int32_t q = 0; q < 4; ++q) coded |= (cbp & (1u << q)) != 0 ? 0xFu << (4 * q) : 0u;
    ret = CabacParseResidualBlocks(ctx, n, nzc, 0, 16, coded, kScans.uiZigzag4x4, intra ? 11 : 12, coef, qp);
    if (ret != 0) return ret;
  }
  // 0 means no chroma residual, 1 DC only, 2 DC and AC; a pattern of 0x2F gives 2 here and 15 for
  // luma.
  const int32_t chroma_cbp = cbp >> 4;
  if (chroma_cbp != 0) {
    // Chroma coefficients follow the 256 luma ones, 64 per plane. The DC counts sit in each
    // plane's first block entry until the loop below replaces them.
    ret = CabacParseChromaDcBlocks(ctx, n, nzc, intra, coef + 256, layer->pChromaQp[mb]);
    if (ret != 0) return ret;
  }
  for (int32_t c = 0; c < 2; ++c) {
    // Without AC bits in the pattern the blocks only take count 0.
    if (chroma_cbp != 2) {
      ClearBlockCounts(nzc, 16 + 4 * c, 4);
      continue;
    }
    // Kinds 15 and 16 select the inter Cb and Cr scaling lists.
    const int32_t kind = c == 0 ? (intra ? kResidualCbAc : 15) : (intra ? kResidualCrAc : 16);
    ret = CabacParseResidualBlocks(ctx, n, nzc, 16 + 4 * c, 4, 0xFu, kScans.uiZigzag4x4 + 1, kind,
                                   coef + 256 + 64 * c, layer->pChromaQp[mb][c]);
    if (ret != 0) return ret;
  }
  // Reached only on success; after an earlier failure the stored counts stay at the zeros
  // ParseCodedMbCabac wrote.
  StoreMbCounts(nzc, layer->pNzc[mb]);
  return 0;
}

// The residual of a macroblock whose type and pattern are set; without
// one, the QP of the macroblock before and a QP delta context of 0.
int32_t ParseCodedMbCabac(SDecoderContext* ctx, SMbScratch* s, PDqLayer layer) {
  const int32_t mb = layer->iMbXyIndex;
  memset(layer->pNzc[mb], 0, sizeof(layer->pNzc[mb]));
  // The DC flag parsers only OR bits in, so old bits would survive without this.
  layer->pCbfDc[mb] = 0;
  // Intra16x16 carries a QP delta and a luma DC block even when its pattern is 0.
  if (layer->pCbp[mb] == 0 && layer->pMbType[mb] != MB_TYPE_INTRA16x16) {
    layer->sLayerSlice.iLastMbQpDelta = 0;
    SetMbQps(layer, layer->sLayerSlice.iLastMbQp);
    return 0;
  }
  return ParseResidualCabac(ctx, s, layer);
}

// An intra macroblock of I-slice type mb_type (0..25).
int32_t ParseIntraMbCabac(SDecoderContext* ctx, SMbScratch* s, PDqLayer layer, uint32_t mb_type, bool in_p_slice) {
  const int32_t mb = layer->iMbXyIndex;
  const bool chroma = LayerHasChroma(layer);
  // Types 5..12 and 17..24 are the Intra16x16 types that name a chroma pattern, which a layer
  // without chroma cannot have.
  if (mb_type > 25 || (!chroma && ((mb_type >= 5 && mb_type <= 12) || (mb_type >= 17 && mb_type <= 24)))) {
    return ERR_MB_TYPE;
  }
  PBitStringAux bs = layer->pBitStringAux;
  if (mb_type == 25) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG,
                 in_p_slice ? "I_PCM mode exists in P slice!" : "I_PCM mode exists in I slice!");
    layer->sLayerSlice.iLastMbQpDelta = 0;
    return CabacParseIPcm(ctx);
  }
  int32_t ret = 0;
  if (mb_type >= 1) {
    // The type number itself implies the pattern, so this path reads none.
    StartIntra16x16Mb(s, layer, mb_type);
    if ((ret = ParseIntra16x16Mode(ctx, &s->sNeighbours, bs, layer)) != 0) return ret;
  } else {
    layer->pMbType[mb] = MB_TYPE_INTRA4x4;
    if (layer->pPps->bTransform8x8ModeFlag) {
      uint32_t flag = 0;
      // Read ahead of the modes, since it decides between 8x8 and 4x4 mode parsing.
      if ((ret = CabacParseTransform8x8Flag(ctx, &s->sNeighbours, layer->pTransformSize8x8Flag, &flag)) != 0) {
        return ret;
      }
      layer->pTransformSize8x8Flag[mb] = flag != 0;
      if (flag) layer->pMbType[mb] = MB_TYPE_INTRA8x8;
    }
    ctx->pFillIntraModeCacheFunc(&s->sNeighbours, s->iNzc, s->iIntraModes, layer);
    ret = layer->pTransformSize8x8Flag[mb] ? ParseIntra8x8Modes(ctx, &s->sNeighbours, s->iIntraModes, bs, layer)
                                           : ParseIntra4x4Modes(ctx, &s->sNeighbours, s->iIntraModes, bs, layer);
    if (ret != 0) return ret;
    uint32_t cbp = 0;
    if ((ret = CabacParseCbp(ctx, &s->sNeighbours, chroma, &cbp)) != 0) return ret;
    layer->pCbp[mb] = static_cast<uint8_t>(cbp);
  }
  return ParseCodedMbCabac(ctx, s, layer);
}

// The inter part, pattern, transform size and residual of a P macroblock
// of mb_type 0..3.
int32_t ParseInterMbCabac(SDecoderContext* ctx, SMbScratch* s, PDqLayer layer, uint32_t mb_type) {
  const int32_t mb = layer->iMbXyIndex;
  const uint16_t type = kPMbTypes[mb_type];
  layer->pMbType[mb] = type;
  FillInterCacheWithMvd(&s->sNeighbours, s->iNzc, s->iMv, s->iMvd, s->iRef, layer);
  int32_t ret = ParseInterInfoCabac(ctx, &s->sNeighbours, s->iMv, s->iMvd, s->iRef);
  if (ret != 0) return ret;
  uint32_t cbp = 0;
  if ((ret = CabacParseCbp(ctx, &s->sNeighbours, LayerHasChroma(layer), &cbp)) != 0) return ret;
  layer->pCbp[mb] = static_cast<uint8_t>(cbp);
  // Here the flag follows the pattern and depends on luma being coded: with a pattern of 0x10 it
  // is not read. The sub-macroblock condition needs ParseInterInfoCabac to have run.
  if ((cbp & 15) != 0 && layer->pPps->bTransform8x8ModeFlag &&
      (type != MB_TYPE_8x8 || layer->pNoSubMbPartSizeLessThan8x8Flag[mb])) {
    uint32_t flag = 0;
    if ((ret = CabacParseTransform8x8Flag(ctx, &s->sNeighbours, layer->pTransformSize8x8Flag, &flag)) != 0) {
      return ret;
    }
    layer->pTransformSize8x8Flag[mb] = flag != 0;
  }
  return ParseCodedMbCabac(ctx, s, layer);
}

// On failure the caller's end_of_slice keeps its value. At the slice's end the engine's position
// goes back to the layer's bit string.
int32_t EndOfMb(SDecoderContext* ctx, PDqLayer layer, bool* end_of_slice) {
  uint32_t end = 0;
  const int32_t ret = CabacParseEndOfSlice(ctx, &end);
  if (ret != 0) return ret;
  *end_of_slice = end != 0;
  if (end) CabacEngineToBs(ctx->pCabacDecEngine, layer->pBitStringAux);
  return 0;
}

}  // namespace

int32_t WelsDecodeMbCabacISlice(SDecoderContext* ctx, SNalUnit* /*nal*/, bool* end_of_slice) {
  PDqLayer layer = ctx->pCurDqLayer;
  SMbScratch s;
  StartMb(layer);
  // Must precede the type parse, which takes the neighbours as input.
  FillMbNeighbours(&s.sNeighbours, layer);
  uint32_t mb_type = 0;
  int32_t ret = CabacParseMbTypeI(ctx, &s.sNeighbours, &mb_type);
  if (ret != 0) return ret;
  if ((ret = ParseIntraMbCabac(ctx, &s, layer, mb_type, false)) != 0) return ret;
  return EndOfMb(ctx, layer, end_of_slice);
}

int32_t WelsDecodeMbCabacPSlice(SDecoderContext* ctx, SNalUnit* /*nal*/, bool* end_of_slice) {
  PDqLayer layer = ctx->pCurDqLayer;
  const int32_t mb = layer->iMbXyIndex;
  SMbScratch s;
  StartMb(layer);
  FillMbNeighbours(&s.sNeighbours, layer);
  uint32_t skip = 0;
  int32_t ret = CabacParseMbSkipFlag(ctx, &s.sNeighbours, &skip);
  if (ret != 0) return ret;
  if (skip) {
    SetPSkipMb(ctx, &s.sNeighbours, layer);
    if (ctx->pParam->bScreenContentMode) {
      // Screen content skips at the median vector, a block copy's in an I
      // slice.
      FillInterCacheWithMvd(&s.sNeighbours, s.iNzc, s.iMv, s.iMvd, s.iRef, layer);
      int16_t mv[2];
      PredMv(s.iMv, s.iRef, 0, 4, 0, mv, IsBlockCopy(ctx, 0));
      FillMbVectors(layer->pMv[0][mb], mv);
    }
    // A skip bypasses ParseCodedMbCabac and the vector parse, so the state later macroblocks take
    // their contexts from is reset here; leftover values would select wrong contexts.
    memset(layer->pMvd[0][mb], 0, sizeof(layer->pMvd[0][mb]));
    layer->pCbfDc[mb] = 0;
    layer->sLayerSlice.iLastMbQpDelta = 0;
    return EndOfMb(ctx, layer, end_of_slice);
  }
  uint32_t mb_type = 0;
  if ((ret = CabacParseMbTypeP(ctx, &mb_type)) != 0) return ret;
  ret = mb_type >= 5 ? ParseIntraMbCabac(ctx, &s, layer, mb_type - 5, true)
                     : ParseInterMbCabac(ctx, &s, layer, mb_type);
  if (ret != 0) return ret;
  return EndOfMb(ctx, layer, end_of_slice);
}

}  // namespace wels
