#ifndef CODEC_DECODER_MB_LAYER_COMMON_H_
#define CODEC_DECODER_MB_LAYER_COMMON_H_

// What the CAVLC and CABAC macroblock layers share: the working caches of
// one macroblock, the Intra16x16 coded-block patterns, the scans that place
// coefficients, the QPs a macroblock stores and the P_Skip macroblock.

#include <stdint.h>
#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/dq_layer.h"
#include "codec/decoder/mb_neighbours.h"
#include "codec/decoder/mv_pred.h"

namespace wels {

// Working storage of one macroblock.
struct SMbScratch {
  SMbNeighbours sNeighbours;
  int8_t iNzc[kNzcCacheSize];
  int8_t iIntraModes[kIntraModeCacheSize];
  int16_t iMv[kInterCacheSize][2];
  int8_t iRef[kInterCacheSize];
  int16_t iMvd[kInterCacheSize][2];
};

// The P macroblock types by mb_type 0..4.
inline constexpr uint16_t kPMbTypes[5] = {MB_TYPE_16x16, MB_TYPE_16x8, MB_TYPE_8x16, MB_TYPE_8x8,
                                          MB_TYPE_8x8_REF0};

inline constexpr uint8_t kI16Cbp[6] = {0, 16, 32, 15, 31, 47};
inline constexpr uint8_t kChromaDcScan[4] = {0, 16, 32, 48};

struct SScans {
  uint8_t uiZigzag4x4[16];
  uint8_t uiLumaDc[16];
  uint8_t uiZigzag8x8[64];
};

inline constexpr SScans MakeScans() {
  SScans s{};
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t r = g_kuiZigzagScan4x4[i][0];
    const int32_t col = r & 3, row = r >> 2;
    s.uiZigzag4x4[i] = static_cast<uint8_t>(r);
    s.uiLumaDc[i] = static_cast<uint8_t>(16 * (8 * (row / 2) + 4 * (col / 2) + 2 * (row % 2) + (col % 2)));
  }
  for (int32_t i = 0; i < 64; ++i) s.uiZigzag8x8[i] = g_kuiZigzagScan8x8[i][0];
  return s;
}
inline constexpr SScans kScans = MakeScans();

inline uint8_t ChromaQp(int32_t qp, int32_t offset) {
  const int32_t index = qp + offset;
  return g_kuiChromaQp[index < 0 ? 0 : index > 51 ? 51 : index][0];
}

// The layer's chroma QP table for its slice's picture parameter set.
inline void NoteChromaQps(PDqLayer layer) {
  for (int32_t qp = 0; qp < 52; ++qp) {
    for (int32_t c = 0; c < 2; ++c) {
      layer->iChromaQps[qp][c] = static_cast<int8_t>(ChromaQp(qp, layer->pPps->iChromaQpIndexOffset[c]));
    }
  }
}

// The macroblock's QPs for luma QP qp (0..51), its chroma QPs from the
// table NoteChromaQps set.
inline void SetMbQps(PDqLayer layer, int32_t qp) {
  const int32_t mb = layer->iMbXyIndex;
  layer->pLumaQp[mb] = static_cast<int8_t>(qp);
  memcpy(layer->pChromaQp[mb], layer->iChromaQps[qp], 2);
}

// The per-macroblock flags every macroblock layer starts from.
inline void StartMb(PDqLayer layer) {
  const int32_t mb = layer->iMbXyIndex;
  layer->pInterPredictionDoneFlag[mb] = 0;
  layer->pResidualPredFlag[mb] = layer->sLayerSlice.sSliceHeaderExt.bDefaultResidualPredFlag;
  layer->pNoSubMbPartSizeLessThan8x8Flag[mb] = true;
  layer->pTransformSize8x8Flag[mb] = false;
}

// An Intra16x16 macroblock of I-slice type mb_type (1..24): its type, mode
// and coded-block pattern, and the counts its neighbours give.
inline void StartIntra16x16Mb(SMbScratch* s, PDqLayer layer, uint32_t mb_type) {
  const int32_t mb = layer->iMbXyIndex;
  layer->pMbType[mb] = MB_TYPE_INTRA16x16;
  layer->pIntraPredMode[mb][7] = static_cast<int8_t>((mb_type - 1) & 3);
  uint8_t cbp = kI16Cbp[(mb_type - 1) >> 2];
  if (!LayerHasChroma(layer)) cbp &= 15;
  layer->pCbp[mb] = cbp;
  FillNzcCache(&s->sNeighbours, s->iNzc, layer);
}

// One vector for all 16 blocks of a macroblock, a row of four blocks a
// store.
inline void FillMbVectors(int16_t (*vectors)[2], const int16_t* mv) {
  uint32_t one = 0;
  memcpy(&one, mv, 4);
  const uint32_t row[4] = {one, one, one, one};
  for (int32_t b = 0; b < 16; b += 4) memcpy(vectors[b], row, 16);
}

// A P_Skip macroblock: reference 0, the predicted vector, no residual, the
// QP of the macroblock before.
inline void SetPSkipMb(SDecoderContext* ctx, const SMbNeighbours* n, PDqLayer layer) {
  const int32_t mb = layer->iMbXyIndex;
  layer->pMbType[mb] = MB_TYPE_SKIP;
  memset(layer->pNzc[mb], 0, 24);
  layer->pInterPredictionDoneFlag[mb] = 0;
  memset(layer->pRefIndex[0][mb], 0, 16);
  NoteReferenceTrouble(ctx, 0);
  int16_t mv[2];
  PredPSkipMv(layer, n, mv);
  FillMbVectors(layer->pMv[0][mb], mv);
  SetMbQps(layer, layer->sLayerSlice.iLastMbQp);
  layer->pCbp[mb] = 0;
}

// Cache positions of the chroma counts in pNzc order (Cb 16..19, Cr 20..23).
inline constexpr uint8_t kChromaCountCache[8] = {14, 15, 38, 39, 22, 23, 46, 47};

// The macroblock's pNzc counts from the non-zero-count cache: the luma rows
// in raster order, then the chroma pairs in pNzc order.
inline void StoreMbCounts(const int8_t* nzc_cache, int8_t* counts) {
  for (int32_t y = 0; y < 4; ++y) memcpy(counts + 4 * y, nzc_cache + 9 + 8 * y, 4);
  for (int32_t j = 0; j < 8; j += 2) memcpy(counts + 16 + j, nzc_cache + kChromaCountCache[j], 2);
}

// The counts of |count| blocks from |first| (in decoding order) set to 0 in
// the non-zero-count cache, a row of the cache a store: the 16 luma blocks
// are a square of 4 by 4 entries from the first one's, a plane's 4 chroma
// blocks one of 2 by 2.
inline void ClearBlockCounts(int8_t* nzc_cache, int32_t first, int32_t count) {
  int8_t* const square = nzc_cache + g_kuiCache48CountScan4Idx[first];
  if (count == 16) {
    for (int32_t y = 0; y < 4; ++y) memset(square + 8 * y, 0, 4);
  } else {
    for (int32_t y = 0; y < 2; ++y) memset(square + 8 * y, 0, 2);
  }
}

}  // namespace wels

#endif  // CODEC_DECODER_MB_LAYER_COMMON_H_
