/*
 * Builds, for the spatial layers of an encoder context, block-offset tables and per-macroblock
 * column and row tables, all carved out of one allocation. AllocStrideTables first sums the bytes
 * needed, then walks the layers again in the same order to hand out the pieces. Both passes ask
 * SharedTableOf which layers reuse an earlier offset table, so the sizes and the carving agree.
 */
#include "codec/encoder/stride_tables.h"

#include "codec/encoder/aligned_block.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/residual_kernels.h"

namespace wels {
namespace {

// Integer arithmetic for non-negative v: 180 to a multiple of 16 gives 195 / 16 * 16 = 192.
int32_t RoundUp(int32_t v, int32_t multiple) { return (v + multiple - 1) / multiple * multiple; }

int32_t MbCols(const SSpatialLayerConfig& layer) { return (layer.iVideoWidth + 15) >> 4; }
int32_t MbRows(const SSpatialLayerConfig& layer) { return (layer.iVideoHeight + 15) >> 4; }

// The first layer below d with the same luma stride, or -1.
int32_t SharedTableOf(const SWelsSvcCodingParam& param, int32_t d) {
  const int32_t stride = PaddedLumaStride(param.sSpatialLayers[d].iVideoWidth);
  for (int32_t i = 0; i < d; ++i) {
    // Comparing luma strides is enough, since the chroma stride is always half the luma one.
    if (PaddedLumaStride(param.sSpatialLayers[i].iVideoWidth) == stride) return i;
  }
  return -1;
}

}  // namespace

// A width of 176 gives 176 + 64 = 240, rounded up to 256; its chroma stride is 120 rounded up to
// 128.
int32_t PaddedLumaStride(int32_t width) { return RoundUp(RoundUp(width, 16) + 64, 32); }
int32_t PaddedChromaStride(int32_t width) { return RoundUp((RoundUp(width, 16) + 64) / 2, 16); }

int32_t AllocStrideTables(sWelsEncCtx* context, int32_t layers) {
  if (layers < 1 || layers > MAX_SPATIAL_LAYER_NUM) return ENC_RETURN_MEMALLOCERR;
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  int64_t offset_bytes = 0;
  int64_t position_bytes = 0;
  for (int32_t d = 0; d < layers; ++d) {
    if (SharedTableOf(param, d) < 0) offset_bytes += kBlockOffsetCount * sizeof(int32_t);
    const int64_t mbs = static_cast<int64_t>(MbCols(param.sSpatialLayers[d])) * MbRows(param.sSpatialLayers[d]);
    position_bytes += 2 * mbs * static_cast<int64_t>(sizeof(int16_t));
  }
  SStrideTables* tables = nullptr;
  if (!AllocBlock(context->pMemAlign, &tables, sizeof(SStrideTables), "SStrideTables")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  // Stored before the second allocation, so that FreeStrideTables can still reach the record if
  // that one fails.
  context->pStrideTables = tables;
  if (!AllocBlock(context->pMemAlign, &tables->pBase, offset_bytes + position_bytes, "pBase")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  int32_t* offsets = reinterpret_cast<int32_t*>(tables->pBase);
  // The 32-bit offsets come first, which keeps both parts aligned for their types.
  int16_t* positions = reinterpret_cast<int16_t*>(tables->pBase + offset_bytes);
  for (int32_t d = 0; d < layers; ++d) {
    const SSpatialLayerConfig& layer = param.sSpatialLayers[d];
    const int32_t shared = SharedTableOf(param, d);
    if (shared >= 0) {
      // The shared layer is a lower one, so its pointer is already set.
      tables->pBlockOffset[d] = tables->pBlockOffset[shared];
    } else {
      tables->pBlockOffset[d] = offsets;
      FillBlockOffsets(offsets, PaddedLumaStride(layer.iVideoWidth), PaddedChromaStride(layer.iVideoWidth));
      offsets += kBlockOffsetCount;
    }
    const int32_t cols = MbCols(layer);
    const int32_t mbs = cols * MbRows(layer);
    tables->pMbIndexX[d] = positions;
    tables->pMbIndexY[d] = positions + mbs;
    for (int32_t i = 0; i < mbs; ++i) {
      // With 80 columns, macroblock 165 is at column 5, row 2.
      tables->pMbIndexX[d][i] = static_cast<int16_t>(i % cols);
      tables->pMbIndexY[d][i] = static_cast<int16_t>(i / cols);
    }
    positions += 2 * mbs;
  }
  return ENC_RETURN_SUCCESS;
}

void FreeStrideTables(sWelsEncCtx* context) {
  if (context->pStrideTables == nullptr) return;
  // Freed first, because its address is held in the record freed next.
  FreeBlock(context->pMemAlign, &context->pStrideTables->pBase, "pBase");
  FreeBlock(context->pMemAlign, &context->pStrideTables, "SStrideTables");
}

}  // namespace wels
