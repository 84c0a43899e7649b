#ifndef CODEC_DECODER_MV_PRED_H_
#define CODEC_DECODER_MV_PRED_H_

// List-0 motion-vector prediction over the inter caches (clause 8.4.1.3),
// the P_Skip vector (clause 8.4.1.1) and the inter part of P
// macroblocks: reference indexes, vector differences and their storage.

#include <stdint.h>
#include <string.h>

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
// The middle one of three vector components.
inline int16_t Median(int16_t a, int16_t b, int16_t c) {
  const int16_t lo = a < b ? a : b;
  const int16_t hi = a < b ? b : a;
  return c < lo ? lo : c > hi ? hi : c;
}

// The P_Skip vector of the layer's current macroblock. Inline in the skipped
// macroblock's set-up, which has the neighbours at hand.
inline void PredPSkipMv(PDqLayer layer, const SMbNeighbours* n, int16_t* mv) {
  mv[0] = mv[1] = 0;
  if (!n->iLeftAvail || !n->iTopAvail) return;
  const int32_t mb = layer->iMbXyIndex;
  const int32_t w = layer->iMbWidth;
  struct Side {
    int8_t ref;
    int16_t mv[2];
  };
  auto side = [&](int32_t type, int32_t at, int32_t block) {
    Side s{kRefIntraNeighbour, {0, 0}};
    if (!(type & MB_TYPE_INTER)) return s;
    s.ref = layer->pRefIndex[0][at][block];
    memcpy(s.mv, layer->pMv[0][at][block], 4);
    return s;
  };
  // A left or top neighbour of reference 0 that stands still makes the
  // vector zero: each is tested as soon as it is read.
  const auto still = [](const Side& s) { return s.ref == 0 && s.mv[0] == 0 && s.mv[1] == 0; };
  const Side a = side(n->iLeftType, mb - 1, 3);
  if (still(a)) return;
  const Side b = side(n->iTopType, mb - w, 12);
  if (still(b)) return;
  // Left and top of reference 0 with one vector: the median is theirs,
  // whatever the third neighbour holds.
  if (a.ref == 0 && b.ref == 0 && memcmp(a.mv, b.mv, 4) == 0) {
    memcpy(mv, a.mv, 4);
    return;
  }
  Side c{kRefNotAvailable, {0, 0}};
  if (n->iTopRightAvail) {
    c = side(n->iTopRightType, mb - w + 1, 12);
  } else if (n->iTopLeftAvail) {
    c = side(n->iTopLeftType, mb - w - 1, 15);
  }
  const int32_t matches = (a.ref == 0) + (b.ref == 0) + (c.ref == 0);
  if (matches == 1) {
    const Side& s = a.ref == 0 ? a : b.ref == 0 ? b : c;
    memcpy(mv, s.mv, 4);
    return;
  }
  mv[0] = Median(a.mv[0], b.mv[0], c.mv[0]);
  mv[1] = Median(a.mv[1], b.mv[1], c.mv[1]);
}

// All partitions of the current CAVLC P macroblock (its pMbType set): 0, a
// failure above or of the bit reader.
int32_t ParseInterInfoCavlc(SDecoderContext* ctx, int16_t (*mv_cache)[2], int8_t* ref_cache, PBitStringAux bs);
// The same for a CABAC P macroblock, its vector differences kept in
// mvd_cache and the layer for the contexts that follow.
int32_t ParseInterInfoCabac(SDecoderContext* ctx, const SMbNeighbours* neighbours, int16_t (*mv_cache)[2],
                            int16_t (*mvd_cache)[2], int8_t* ref_cache);

// Marks the current macroblock as predicted from trouble when list 0 has no
// complete picture at `ref` or the slice's list failed.
inline void NoteListReferenceTrouble(SDecoderContext* ctx, int32_t ref) {
  const PPicture pic = ctx->pRefList[0][ref];
  if (ctx->bRefListError || pic == nullptr || !pic->bComplete) ctx->bCurMbRefConcealed = true;
}

// The same, where a block copy from the picture being decoded is no trouble.
inline void NoteReferenceTrouble(SDecoderContext* ctx, int32_t ref) {
  if (IsBlockCopy(ctx, static_cast<int8_t>(ref))) return;
  NoteListReferenceTrouble(ctx, ref);
}

}  // namespace wels

#endif  // CODEC_DECODER_MV_PRED_H_
