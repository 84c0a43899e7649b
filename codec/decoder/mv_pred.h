#ifndef CODEC_DECODER_MV_PRED_H_
#define CODEC_DECODER_MV_PRED_H_

// List-0 motion-vector prediction over the inter caches (clause 8.4.1.3),
// the P_Skip vector (clause 8.4.1.1) and the inter part of P
// macroblocks: reference indexes, vector differences and their storage.

#include <stdint.h>

#include "codec/decoder/bit_reader.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/mb_neighbours.h"

namespace wels {

constexpr int32_t ERR_SUB_MB_TYPE = 0x70410;
constexpr int32_t ERR_REF_INDEX = 0x70413;
constexpr int32_t ERR_INTER_LAYER_PRED = 0x70428;

// Whether a partition of reference `ref` copies from the picture being
// decoded: in screen-content mode every partition of an I slice and
// reference 1 of a P slice.
inline bool IsBlockCopy(const SDecoderContext* ctx, int8_t ref) {
  return ctx->pParam->bScreenContentMode && (ctx->eSliceType == kSliceI || ref == 1);
}

// Median prediction of the partition whose first block (decoding order) is
// `block`, `width` 4x4 blocks wide, with reference `ref`; for a block copy
// the neighbours of another reference count as (-64, -64).
void PredMv(const int16_t (*mv_cache)[2], const int8_t* ref_cache, int32_t block, int32_t width, int8_t ref,
            int16_t* mv, bool block_copy = false);
// Directional prediction of the 16x8 (block 0 or 8) and 8x16 (0 or 4)
// partitions, else PredMv.
void PredMv16x8(const int16_t (*mv_cache)[2], const int8_t* ref_cache, int32_t block, int8_t ref, int16_t* mv,
                bool block_copy = false);
void PredMv8x16(const int16_t (*mv_cache)[2], const int8_t* ref_cache, int32_t block, int8_t ref, int16_t* mv,
                bool block_copy = false);
// The P_Skip vector of the layer's current macroblock.
void PredPSkipMv(PDqLayer layer, const SMbNeighbours* neighbours, int16_t* mv);

// All partitions of the current CAVLC P macroblock (its pMbType set): 0, a
// failure above or of the bit reader.
int32_t ParseInterInfoCavlc(SDecoderContext* ctx, int16_t (*mv_cache)[2], int8_t* ref_cache, PBitStringAux bs);
// The same for a CABAC P macroblock, its vector differences kept in
// mvd_cache and the layer for the contexts that follow.
int32_t ParseInterInfoCabac(SDecoderContext* ctx, const SMbNeighbours* neighbours, int16_t (*mv_cache)[2],
                            int16_t (*mvd_cache)[2], int8_t* ref_cache);

// Marks the current macroblock as predicted from trouble when list 0 has no
// complete picture at `ref` or the slice's list failed.
inline void NoteReferenceTrouble(SDecoderContext* ctx, int32_t ref) {
  if (IsBlockCopy(ctx, static_cast<int8_t>(ref))) return;  // the picture being decoded
  const PPicture pic = ctx->pRefList[0][ref];
  if (ctx->bRefListError || pic == nullptr || !pic->bComplete) ctx->bCurMbRefConcealed = true;
}

}  // namespace wels

#endif  // CODEC_DECODER_MV_PRED_H_
