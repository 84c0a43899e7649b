#ifndef CODEC_DECODER_CABAC_SYNTAX_H_
#define CODEC_DECODER_CABAC_SYNTAX_H_

// The macroblock-level syntax elements of a CABAC slice, residual blocks
// aside: each applies its binarisation and context selection on the
// decoder context's engine and contexts and gives the value the decoder
// stores. All return 0 or the engine's first error; out-of-range values are
// returned as decoded for the callers to refuse.

#include <stdint.h>

#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/mb_neighbours.h"

namespace wels {

struct SDecoderContext;

// The largest unary runs any caller accepts, plus one: a longer run stops
// there and fails at the caller (ref_idx beyond 32 references, a QP delta
// code beyond 51).
constexpr uint32_t kRefIdxUnaryLimit = 32;
constexpr uint32_t kQpDeltaUnaryLimit = 52;

inline int32_t CabacParseEndOfSlice(SDecoderContext* ctx, uint32_t* end) {
  return CabacDecodeTerminate(ctx->pCabacDecEngine, end);
}
// Inline in each macroblock's parse.
constexpr int32_t kCtxMbSkip = 11;
inline int32_t CabacParseMbSkipFlag(SDecoderContext* ctx, const SMbNeighbours* n, uint32_t* skip) {
  const int32_t inc = (n->iLeftAvail && n->iLeftType != MB_TYPE_SKIP ? 1 : 0) +
                      (n->iTopAvail && n->iTopType != MB_TYPE_SKIP ? 1 : 0);
  return CabacDecodeDecisionAt(ctx, kCtxMbSkip + inc, skip);
}
// 0 I_NxN, 1..24 I_16x16 (1 + mode + 4 x chroma cbp + 12 for luma cbp 15), 25 I_PCM.
int32_t CabacParseMbTypeI(SDecoderContext* ctx, const SMbNeighbours* n, uint32_t* type);
// 0..3 the P types (3 P_8x8), 5..30 intra (5 + the I-slice value); inline,
// the intra part after its prefix out of line.
constexpr int32_t kCtxMbTypeP = 14;
int32_t CabacParseMbTypePIntra(SDecoderContext* ctx, uint32_t* type);
inline int32_t CabacParseMbTypeP(SDecoderContext* ctx, uint32_t* type) {
  uint32_t bin = 0;
  int32_t ret = CabacDecodeDecisionAt(ctx, kCtxMbTypeP, &bin);
  if (ret != 0) return ret;
  if (!bin) {
    ret = CabacDecodeDecisionAt(ctx, kCtxMbTypeP + 1, &bin);
    if (ret != 0) return ret;
    const uint32_t second = bin;
    ret = CabacDecodeDecisionAt(ctx, kCtxMbTypeP + (second ? 3 : 2), &bin);
    if (ret != 0) return ret;
    *type = second ? (bin ? 1 : 2) : (bin ? 3 : 0);
    return 0;
  }
  ret = CabacDecodeDecisionAt(ctx, kCtxMbTypeP + 3, &bin);
  if (ret != 0) return ret;
  if (!bin) {
    *type = 5;
    return 0;
  }
  return CabacParseMbTypePIntra(ctx, type);
}
int32_t CabacParseTransform8x8Flag(SDecoderContext* ctx, const SMbNeighbours* n, const bool* transform_8x8,
                                   uint32_t* flag);
// 0 8x8, 1 8x4, 2 4x8, 3 4x4.
int32_t CabacParseSubMbTypeP(SDecoderContext* ctx, uint32_t* type);
// prev_intra4x4_pred_mode_flag and rem_intra4x4_pred_mode (of 8x8 blocks
// too) on a run's registers, inline in the run of a macroblock's modes: -1
// for the predicted mode, else the remainder 0..7.
constexpr int32_t kCtxIntraModeFlag = 68;
constexpr int32_t kCtxIntraModeRem = 69;
__attribute__((always_inline)) inline int32_t CabacIntraNxNModeOn(CabacLocalRegisters& engine, SCabacCtx* contexts,
                                                                  int32_t* mode) {
  uint32_t bin = 0;
  int32_t ret = engine.Decision(contexts + kCtxIntraModeFlag, &bin);
  if (ret != 0) return ret;
  if (bin) {
    *mode = -1;
    return 0;
  }
  int32_t rem = 0;
  for (int32_t i = 0; i < 3; ++i) {
    ret = engine.Decision(contexts + kCtxIntraModeRem, &bin);
    if (ret != 0) return ret;
    rem |= static_cast<int32_t>(bin) << i;
  }
  *mode = rem;
  return 0;
}
// CabacIntraNxNModeOn on the decoder context's engine.
int32_t CabacParseIntra4x4Mode(SDecoderContext* ctx, int32_t* mode);
// avail: the availability bits of the mode checks; chroma_modes: the
// per-macroblock stored chroma modes.
int32_t CabacParseChromaPredMode(SDecoderContext* ctx, const SMbNeighbours* n, int32_t avail,
                                 const int8_t* chroma_modes, int32_t* mode);
// ref_idx_l0 of the partition starting at block (decoding order 0..15);
// ref_cache holds the decoded references of the earlier partitions.
int32_t CabacParseRefIdx(SDecoderContext* ctx, const SMbNeighbours* n, const int8_t* ref_cache, int32_t block,
                         int32_t ref_count, int8_t* ref_idx);
// Both components of mvd_l0 at block, horizontal then vertical, into mvd[0]
// and mvd[1]; on_current: the partition refers to the current picture
// (screen content).
int32_t CabacParseMvd(SDecoderContext* ctx, const int8_t* ref_cache, const int16_t (*mvd_cache)[2], int32_t block,
                      bool on_current, int16_t* mvd);
// Luma bits 0..3, chroma in bits 4..5; has_chroma false reads the luma bins only.
int32_t CabacParseCbp(SDecoderContext* ctx, const SMbNeighbours* n, bool has_chroma, uint32_t* cbp);
// Stores the value in the layer's iLastMbQpDelta too; inline in the
// residual's parse.
constexpr int32_t kCtxQpDelta = 60;
inline int32_t CabacParseMbQpDelta(SDecoderContext* ctx, int32_t* delta) {
  SLayerSlice& slice = ctx->pCurDqLayer->sLayerSlice;
  SCabacCtx* const contexts = ctx->sCabacCtx + kCtxQpDelta;
  int32_t value = 0;
  {
    CabacLocalRegisters engine(ctx->pCabacDecEngine);
    uint32_t bin = 0;
    int32_t ret = engine.Decision(contexts + (slice.iLastMbQpDelta != 0 ? 1 : 0), &bin);
    if (ret != 0) return ret;
    if (bin) {
      uint32_t k = 0;
      ret = CabacUnaryOn(engine, contexts + 2, 1, kQpDeltaUnaryLimit, &k);
      if (ret != 0) return ret;
      value = static_cast<int32_t>((k + 2) >> 1);
      if (k & 1) value = -value;
    }
  }
  slice.iLastMbQpDelta = value;
  *delta = value;
  return 0;
}
// The layer's current macroblock as I_PCM: type, samples into the picture,
// QPs and counts, engine restarted after the samples.
int32_t CabacParseIPcm(SDecoderContext* ctx);

}  // namespace wels

#endif  // CODEC_DECODER_CABAC_SYNTAX_H_
