#include "codec/decoder/intra_mode_parse.h"

#include <string.h>

#include "codec/decoder/bit_reads.h"
#include "codec/decoder/cabac_syntax.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

bool CabacSlice(const PDqLayer layer) { return layer->pPps->bEntropyCodingModeFlag != 0; }

int32_t ParseChromaMode(SDecoderContext* ctx, const SMbNeighbours* n, PBitStringAux bs, int32_t avail,
                        PDqLayer layer) {
  if (!LayerHasChroma(layer)) return 0;
  int32_t code = 0;
  if (CabacSlice(layer)) {
    const int32_t ret = CabacParseChromaPredMode(ctx, n, avail, layer->pChromaPredMode, &code);
    if (ret != 0) return ret;
  } else {
    uint32_t ue = 0;
    WELS_READ_UE(bs, ue);
    if (ue > 3) return ERR_INTRA_CHROMA_MODE;
    code = static_cast<int32_t>(ue);
  }
  int8_t mode = static_cast<int8_t>(code);
  if (CheckIntraChromaMode(avail, &mode) != 0) return ERR_INTRA_CHROMA_MODE;
  layer->pChromaPredMode[layer->iMbXyIndex] = mode;
  return 0;
}

// prev_intra4x4_pred_mode_flag and rem_intra4x4_pred_mode against `pred`.
int32_t ReadNxNMode(SDecoderContext* ctx, PBitStringAux bs, int32_t pred, int32_t* mode) {
  int32_t rem = -1;  // the predicted mode
  if (CabacSlice(ctx->pCurDqLayer)) {
    const int32_t ret = CabacParseIntra4x4Mode(ctx, &rem);
    if (ret != 0) return ret;
  } else {
    uint32_t flag = 0;
    WELS_READ_BITS(bs, 1, flag);
    if (!flag) {
      uint32_t bits = 0;
      WELS_READ_BITS(bs, 3, bits);
      rem = static_cast<int32_t>(bits);
    }
  }
  *mode = rem < 0 ? pred : rem + (rem >= pred);
  return 0;
}

// The availability of the NxN samples, and the chroma bits from it.
int32_t MapNxNSamples(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* avail) {
  memset(avail, 0, kInterCacheSize);
  ctx->pMapNxNNeighToSampleFunc(n, avail);
  return (avail[6] << 2) | (avail[0] << 1) | avail[1];
}

void StoreEdgeModes(const int8_t* cache, PDqLayer layer) {
  int8_t* modes = layer->pIntraPredMode[layer->iMbXyIndex];
  memcpy(modes, cache + 33, 4);
  modes[4] = cache[12];
  modes[5] = cache[20];
  modes[6] = cache[28];
}

}  // namespace

int32_t ParseIntra4x4Modes(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* intra_cache, PBitStringAux bs,
                           PDqLayer layer) {
  int8_t avail[kInterCacheSize];
  const int32_t chroma_avail = MapNxNSamples(ctx, n, avail);
  int8_t* final_modes = layer->pIntra4x4FinalMode[layer->iMbXyIndex];
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t pos = g_kuiCache48CountScan4Idx[i];
    int32_t mode = 0;
    const int32_t ret = ReadNxNMode(ctx, bs, PredIntra4x4Mode(intra_cache, pos), &mode);
    if (ret != 0) return ret;
    const int32_t final_mode = CheckIntraNxNMode(avail, mode, g_kuiCache30ScanIdx[i], false);
    if (final_mode == ERR_INTRA_NxN_MODE) return ERR_INTRA_NxN_MODE_INVALID;
    final_modes[g_kuiScan4[i]] = static_cast<int8_t>(final_mode);
    intra_cache[pos] = static_cast<int8_t>(mode);
    avail[g_kuiCache30ScanIdx[i]] = 1;
  }
  StoreEdgeModes(intra_cache, layer);
  return ParseChromaMode(ctx, n, bs, chroma_avail, layer);
}

int32_t ParseIntra8x8Modes(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* intra_cache, PBitStringAux bs,
                           PDqLayer layer) {
  int8_t avail[kInterCacheSize];
  MapNxNSamples(ctx, n, avail);
  const int32_t flags = avail[1] | (avail[0] << 1) | (avail[6] << 2) | (avail[5] << 3);
  layer->pIntraNxNAvailFlag[layer->iMbXyIndex] = static_cast<uint8_t>(flags);
  int8_t* final_modes = layer->pIntra4x4FinalMode[layer->iMbXyIndex];
  for (int32_t q = 0; q < 4; ++q) {
    const int32_t pos = g_kuiCache48CountScan4Idx[4 * q];
    const int32_t pos30 = g_kuiCache30ScanIdx[4 * q];
    int32_t mode = 0;
    const int32_t ret = ReadNxNMode(ctx, bs, PredIntra4x4Mode(intra_cache, pos), &mode);
    if (ret != 0) return ret;
    const int32_t final_mode = CheckIntraNxNMode(avail, mode, pos30, true);
    if (final_mode == ERR_INTRA_NxN_MODE) return ERR_INTRA_NxN_MODE_INVALID;
    for (int32_t k = 0; k < 4; ++k) {
      final_modes[g_kuiScan4[4 * q + k]] = static_cast<int8_t>(final_mode);
      intra_cache[g_kuiCache48CountScan4Idx[4 * q + k]] = static_cast<int8_t>(mode);
      avail[g_kuiCache30ScanIdx[4 * q + k]] = 1;
    }
  }
  StoreEdgeModes(intra_cache, layer);
  return ParseChromaMode(ctx, n, bs, flags, layer);
}

int32_t ParseIntra16x16Mode(SDecoderContext* ctx, const SMbNeighbours* n, PBitStringAux bs, PDqLayer layer) {
  int32_t avail = 0;
  ctx->pMap16x16NeighToSampleFunc(n, &avail);
  if (CheckIntra16x16Mode(avail, &layer->pIntraPredMode[layer->iMbXyIndex][7]) != 0) return ERR_INTRA16x16_MODE;
  return ParseChromaMode(ctx, n, bs, avail, layer);
}

}  // namespace wels
