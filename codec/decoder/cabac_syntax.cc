/*
 * Parses the macroblock-level CABAC elements and the raw samples of I_PCM macroblocks. The
 * functions mostly follow one pattern: derive a context increment from the left and top
 * neighbours, decode the bins, and hand back the value, returning 0 or the first engine error. All
 * of them advance the one engine and adapt the context array of the decoder context, so the caller
 * must invoke them in bitstream order. CabacParseIPcm differs in leaving arithmetic decoding for
 * byte-aligned data and restarting the engine behind it.
 */
#include "codec/decoder/cabac_syntax.h"

#include <string.h>

#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/mb_layer_common.h"

namespace wels {

namespace {

// Context indexes of the elements.
constexpr int32_t kCtxMbTypeI = 3;
constexpr int32_t kCtxSubMbTypeP = 21;
// Each vector component owns seven contexts, 40 to 46 for the first and 47 to 53 for the second.
constexpr int32_t kCtxMvd = 40;
constexpr int32_t kCtxRefIdx = 54;
constexpr int32_t kCtxChromaMode = 64;
constexpr int32_t kCtxCbpLuma = 73;
// The first chroma bin uses 77 to 80 and the second 81 to 84.
constexpr int32_t kCtxCbpChroma = 77;
constexpr int32_t kCtxTransform8x8 = 399;

// 256 luma samples plus 64 for each of the two chroma planes, one byte each.
constexpr int32_t kPcmBytes = 384;

// Decodes one bin and leaves the enclosing function on an error, so it fits only functions that
// return int32_t and hold nothing needing cleanup by hand.
#define CABAC_BIN(ctx, ctx_idx, bin)                           \
  do {                                                         \
    const int32_t cabac_ret = CabacDecodeDecisionAt(ctx, ctx_idx, &(bin));  \
    if (cabac_ret != 0) return cabac_ret;                      \
  } while (0)

bool IsPcm(int32_t type) { return type == MB_TYPE_INTRA_PCM; }

// The intra part of mb_type after its prefix, in the I-slice numbering:
// terminate (I_PCM), luma cbp 15, chroma cbp, prediction mode.
int32_t IntraMbTypeSuffix(SDecoderContext* ctx, int32_t ctx_luma, int32_t ctx_chroma, int32_t ctx_chroma_kind,
                          int32_t ctx_mode0, int32_t ctx_mode1, uint32_t* type) {
  uint32_t bin = 0;
  const int32_t ret = CabacDecodeTerminate(ctx->pCabacDecEngine, &bin);
  if (ret != 0) return ret;
  if (bin) {
    *type = 25;
    return 0;
  }
  // The result is 1 + 12 x luma + chroma part + mode, which spans 1 to 24 and leaves 25 for I_PCM.
  // Luma bin 1, chroma bins 1 and 0, and mode bins 1 and 0 give 1 + 12 + 4 + 2 = 19.
  uint32_t value = 1;
  CABAC_BIN(ctx, ctx_luma, bin);
  if (bin) value += 12;
  CABAC_BIN(ctx, ctx_chroma, bin);
  // The second chroma bin exists only when the first is 1, and it selects between the parts 4 and
  // 8.
  if (bin) {
    CABAC_BIN(ctx, ctx_chroma_kind, bin);
    value += bin ? 8 : 4;
  }
  uint32_t high = 0, low = 0;
  CABAC_BIN(ctx, ctx_mode0, high);
  CABAC_BIN(ctx, ctx_mode1, low);
  *type = value + 2 * high + low;
  return 0;
}

}  // namespace

// The first context rises by one for each available neighbour that is neither Intra4x4 nor
// Intra8x8. A first bin of 0 means type 0, with no suffix to read.
int32_t CabacParseMbTypeI(SDecoderContext* ctx, const SMbNeighbours* n, uint32_t* type) {
  const auto not_nxn = [](int32_t avail, int32_t t) {
    return avail && (t & (MB_TYPE_INTRA4x4 | MB_TYPE_INTRA8x8)) == 0 ? 1 : 0;
  };
  uint32_t bin = 0;
  CABAC_BIN(ctx, kCtxMbTypeI + not_nxn(n->iLeftAvail, n->iLeftType) + not_nxn(n->iTopAvail, n->iTopType), bin);
  if (!bin) {
    *type = 0;
    return 0;
  }
  return IntraMbTypeSuffix(ctx, kCtxMbTypeI + 3, kCtxMbTypeI + 4, kCtxMbTypeI + 5, kCtxMbTypeI + 6,
                           kCtxMbTypeI + 7, type);
}

// Expects the bins before the suffix to have been consumed. Since the suffix yields 1 to 25, the
// types returned are 6 to 30, with I_PCM at 30. In this numbering the second chroma bin shares its
// context with the first, and both mode bins share another.
int32_t CabacParseMbTypePIntra(SDecoderContext* ctx, uint32_t* type) {
  constexpr int32_t kSuffix = kCtxMbTypeP + 3;  // 17
  uint32_t intra = 0;
  const int32_t ret = IntraMbTypeSuffix(ctx, kSuffix + 1, kSuffix + 2, kSuffix + 2, kSuffix + 3, kSuffix + 3, &intra);
  if (ret == 0) *type = 5 + intra;
  return ret;
}

int32_t CabacParseTransform8x8Flag(SDecoderContext* ctx, const SMbNeighbours* n, const bool* transform_8x8,
                                   uint32_t* flag) {
  const PDqLayer layer = ctx->pCurDqLayer;
  const int32_t left = layer->iMbXyIndex - 1, top = layer->iMbXyIndex - layer->iMbWidth;
  // Availability is tested first because the left or top index can fall outside the array at a
  // picture edge.
  const int32_t inc = (n->iLeftAvail && transform_8x8[left] ? 1 : 0) + (n->iTopAvail && transform_8x8[top] ? 1 : 0);
  return CabacDecodeDecisionAt(ctx, kCtxTransform8x8 + inc, flag);
}

// The bin strings are 1 for type 0, 00 for type 1, 011 for type 2 and 010 for type 3, so a third
// bin of 1 gives the smaller number.
int32_t CabacParseSubMbTypeP(SDecoderContext* ctx, uint32_t* type) {
  uint32_t bin = 0;
  CABAC_BIN(ctx, kCtxSubMbTypeP, bin);
  if (bin) {
    *type = 0;
    return 0;
  }
  CABAC_BIN(ctx, kCtxSubMbTypeP + 1, bin);
  if (!bin) {
    *type = 1;
    return 0;
  }
  CABAC_BIN(ctx, kCtxSubMbTypeP + 2, bin);
  *type = bin ? 2 : 3;
  return 0;
}

int32_t CabacParseIntra4x4Mode(SDecoderContext* ctx, int32_t* mode) {
  CabacLocalRegisters engine(ctx->pCabacDecEngine);
  return CabacIntraNxNModeOn(engine, ctx->sCabacCtx, mode);
}

int32_t CabacParseChromaPredMode(SDecoderContext* ctx, const SMbNeighbours* n, int32_t avail,
                                 const int8_t* chroma_modes, int32_t* mode) {
  const PDqLayer layer = ctx->pCurDqLayer;
  const auto cond = [](bool available, int32_t type, int8_t stored) {
    // Inter neighbours count as mode 0 whatever their stale entry holds.
    return available && (type & MB_TYPE_INTRA) != 0 && !IsPcm(type) && stored >= 1 && stored <= 3 ? 1 : 0;
  };
  // Two availability sources are in play: the avail mask decides whether a neighbour may count,
  // while the neighbour record's own flag guards the array read.
  const int32_t inc =
      cond((avail & kLeftAvailable) != 0, n->iLeftType, n->iLeftAvail ? chroma_modes[layer->iMbXyIndex - 1] : 0) +
      cond((avail & kTopAvailable) != 0, n->iTopType,
           n->iTopAvail ? chroma_modes[layer->iMbXyIndex - layer->iMbWidth] : 0);
  uint32_t bin = 0;
  CABAC_BIN(ctx, kCtxChromaMode + inc, bin);
  int32_t value = 0;
  // Truncated unary with a maximum of 3: bins 1, 1, 0 give mode 2, while 1, 1, 1 gives mode 3 and
  // no terminating bin is read. Bins after the first share context 67.
  while (bin && value < 3) {
    ++value;
    if (value == 3) break;
    CABAC_BIN(ctx, kCtxChromaMode + 3, bin);
  }
  *mode = value;
  return 0;
}

int32_t CabacParseRefIdx(SDecoderContext* ctx, const SMbNeighbours* n, const int8_t* ref_cache, int32_t block,
                         int32_t ref_count, int8_t* ref_idx) {
  if (ctx->pParam->bScreenContentMode) {
    if (ctx->eSliceType == kSliceI) {
      *ref_idx = 0;
      return 0;
    }
    ++ref_count;  // the current picture
  }
  if (ref_count == 1) {
    *ref_idx = 0;
    return 0;
  }
  const int32_t pos = g_kuiCache30ScanIdx[block];
  // The cache is six entries wide with a border column and row, so column 1 and positions below 13
  // have neighbours in another macroblock. For those an I_PCM neighbour gives condition 0 whatever
  // the cache holds.
  const bool left_outside = (pos - 1) % 6 == 0, top_outside = pos < 13;
  const int32_t cond_a = left_outside && IsPcm(n->iLeftType) ? 0 : (ref_cache[pos - 1] > 0 ? 1 : 0);
  const int32_t cond_b = top_outside && IsPcm(n->iTopType) ? 0 : (ref_cache[pos - 6] > 0 ? 1 : 0);
  SCabacCtx* const contexts = ctx->sCabacCtx + kCtxRefIdx;
  CabacLocalRegisters engine(ctx->pCabacDecEngine);
  uint32_t bin = 0;
  int32_t ret = engine.Decision(contexts + cond_a + 2 * cond_b, &bin);
  if (ret != 0) return ret;
  if (!bin) {
    *ref_idx = 0;
    return 0;
  }
  uint32_t more = 0;
  // The first bin already accounts for index 1, so the unary remainder is added to it. These bins
  // start at context 58 and do not depend on the neighbours.
  ret = CabacUnaryOn(engine, contexts + 4, 1, kRefIdxUnaryLimit, &more);
  if (ret != 0) return ret;
  *ref_idx = static_cast<int8_t>(1 + more);
  return 0;
}

int32_t CabacParseMvd(SDecoderContext* ctx, const int8_t* ref_cache, const int16_t (*mvd_cache)[2], int32_t block,
                      bool on_current, int16_t* mvd) {
  const int32_t pos = g_kuiCache30ScanIdx[block];
  // Both components' neighbour sums, taken before the first bin, whose
  // context store could alias the cache.
  int32_t sums[2] = {0, 0};
  for (int32_t neighbour : {pos - 1, pos - 6}) {
    // A negative reference index marks a neighbour with no motion in this list, so its cached
    // difference must not be added.
    if (ref_cache[neighbour] < 0) continue;
    for (int32_t c = 0; c < 2; ++c) {
      const int32_t v = mvd_cache[neighbour][c];
      sums[c] += v < 0 ? -v : v;
    }
  }
  const int32_t scale = ctx->pParam->bScreenContentMode && on_current ? 4 : 1;
  int32_t values[2] = {0, 0};
  {
    CabacLocalRegisters engine(ctx->pCabacDecEngine);
    for (int32_t c = 0; c < 2; ++c) {
      SCabacCtx* const contexts = ctx->sCabacCtx + kCtxMvd + 7 * c;
      const int32_t s = sums[c];
      uint32_t bin = 0;
      // Sums below 3, from 3 to 32, and above 32 select the three contexts. Neighbour differences
      // of -10 and 25 add up to 35 and pick the third.
      int32_t ret = engine.Decision(contexts + (s < 3 ? 0 : (s <= 32 ? 1 : 2)), &bin);
      if (ret != 0) return ret;
      // A zero component has neither tail nor sign bin, and its value stays 0.
      if (!bin) continue;
      uint32_t tail = 0;
      ret = CabacMvdTailOn(engine, contexts + 3, &tail);
      if (ret != 0) return ret;
      uint32_t sign = 0;
      ret = engine.Bypass(&sign);
      if (ret != 0) return ret;
      // The tail's suffix is below 2^16 + 8, so the magnitude fits 32 bits.
      const int32_t value = static_cast<int32_t>(tail) + 1;
      values[c] = sign ? -value : value;
    }
  }
  // The output is written only after both components have parsed, so an error leaves it untouched.
  // With scale 4, a tail of 2 and a set sign give -3 and store -12.
  for (int32_t c = 0; c < 2; ++c) mvd[c] = static_cast<int16_t>(values[c] * scale);
  return 0;
}

int32_t CabacParseCbp(SDecoderContext* ctx, const SMbNeighbours* n, bool has_chroma, uint32_t* cbp) {
  // Luma: a neighbouring 8x8 block without residual raises the increment;
  // bit b of these is set for an available neighbour's block b without one
  // (none of an I_PCM macroblock's). Taken before the first bin, whose
  // context store could alias the neighbours.
  const uint32_t left = n->iLeftAvail && !IsPcm(n->iLeftType) ? ~static_cast<uint32_t>(n->iLeftCbp) : 0;
  const uint32_t top = n->iTopAvail && !IsPcm(n->iTopType) ? ~static_cast<uint32_t>(n->iTopCbp) : 0;
  // Chroma: a neighbour's chroma pattern 0..2, I_PCM counting as 2.
  const auto chroma_of = [](int32_t avail, int32_t type, uint8_t neighbour_cbp) -> uint32_t {
    return !avail ? 0 : IsPcm(type) ? 2 : neighbour_cbp >> 4;
  };
  const uint32_t left_chroma = chroma_of(n->iLeftAvail, n->iLeftType, n->iLeftCbp);
  const uint32_t top_chroma = chroma_of(n->iTopAvail, n->iTopType, n->iTopCbp);
  SCabacCtx* const contexts = ctx->sCabacCtx;
  CabacLocalRegisters engine(ctx->pCabacDecEngine);
  uint32_t luma = 0;
  // Block b with the conditions of its left and top neighbour blocks in
  // bit 0 of cond_a and cond_b.
  const auto luma_bin = [&](int32_t b, uint32_t cond_a, uint32_t cond_b) {
    uint32_t bin = 0;
    const int32_t ret = engine.Decision(contexts + kCtxCbpLuma + (cond_a & 1) + 2 * (cond_b & 1), &bin);
    luma |= bin << b;
    return ret;
  };
  // Blocks 0 and 1 form the upper row, 2 and 3 the lower. Block 0 borders block 1 of the left
  // macroblock and block 2 of the top one; later blocks also look at bits just decoded into luma,
  // so the order is fixed.
  int32_t ret = luma_bin(0, left >> 1, top >> 2);
  if (ret == 0) ret = luma_bin(1, ~luma, top >> 3);
  if (ret == 0) ret = luma_bin(2, left >> 3, ~luma);
  if (ret == 0) ret = luma_bin(3, ~luma >> 2, ~luma >> 1);
  if (ret != 0) return ret;
  uint32_t chroma = 0;
  if (has_chroma) {
    uint32_t bin = 0;
    ret = engine.Decision(contexts + kCtxCbpChroma + (left_chroma >= 1) + 2 * (top_chroma >= 1), &bin);
    if (ret != 0) return ret;
    if (bin) {
      // The second bin separates pattern 1 from 2 and therefore tests the neighbours for 2, not
      // merely for any chroma residual.
      ret = engine.Decision(contexts + kCtxCbpChroma + 4 + (left_chroma >= 2) + 2 * (top_chroma >= 2), &bin);
      if (ret != 0) return ret;
      chroma = bin ? 2 : 1;
    }
  }
  *cbp = luma | (chroma << 4);
  return 0;
}

int32_t CabacParseIPcm(SDecoderContext* ctx) {
  PDqLayer layer = ctx->pCurDqLayer;
  const int32_t mb = layer->iMbXyIndex;
  layer->pMbType[mb] = MB_TYPE_INTRA_PCM;
  PBitStringAux bs = layer->pBitStringAux;
  // The engine reads ahead of its logical position, so the bit string has to take that position
  // over before its current pointer can be used as the first sample.
  CabacEngineToBs(ctx->pCabacDecEngine, bs);
  const uint8_t* samples = bs->pCurBuf;
  // The whole payload is checked once here, which the unchecked copies below rely on.
  if (bs->pEndBuf - samples < kPcmBytes) return ERR_CABAC_READ_PAST_END;
  Picture* pic = ctx->pDec;
  // Without a picture to write, only the copy is skipped. The bookkeeping and the restart still
  // run, so later macroblocks parse the same way.
  if (!ctx->pParam->bParseOnly && pic != nullptr && pic->pPlane[0] != nullptr) {
    const int32_t luma = pic->iStride[0], chroma = pic->iStride[1];
    uint8_t* y = pic->pPlane[0] + layer->iMbY * 16 * luma + layer->iMbX * 16;
    for (int32_t row = 0; row < 16; ++row) memcpy(y + row * luma, samples + 16 * row, 16);
    for (int32_t plane = 1; plane < 3; ++plane) {
      uint8_t* c = pic->pPlane[plane] + layer->iMbY * 8 * chroma + layer->iMbX * 8;
      const uint8_t* src = samples + 256 + 64 * (plane - 1);
      for (int32_t row = 0; row < 8; ++row) memcpy(c + row * chroma, src + 8 * row, 8);
    }
  }
  layer->pLumaQp[mb] = 0;
  // The deblocking reads the chroma QP the standard derives from QP 0.
  for (int32_t c = 0; c < 2; ++c) {
    layer->pChromaQp[mb][c] = static_cast<int8_t>(ChromaQp(0, layer->pPps->iChromaQpIndexOffset[c]));
  }
  // Counts of 16 make later neighbours treat every block here as coded.
  memset(layer->pNzc[mb], 16, sizeof(layer->pNzc[mb]));
  // Arithmetic decoding restarts at the byte after the samples. The bit string must be positioned
  // there first, because the engine is set up from it; the context states are not reset here.
  const int32_t primed = BsPrimeAtByte(bs, samples + kPcmBytes, 2);
  if (primed != 0) return primed;
  return CabacEngineFromBs(ctx->pCabacDecEngine, bs);
}

#undef CABAC_BIN

}  // namespace wels
