/*
 * Carves one allocation of records into consecutive runs, one per spatial layer, and aims each
 * record's pointers at arrays owned by the encoder context. The work arrays and the layers' slice
 * maps must exist before the records are set up, since set-up derives addresses from the former
 * and slice numbers from the latter. A failed allocation returns at once and leaves the earlier
 * blocks in the context for the matching free function.
 */
#include "codec/encoder/mb_list.h"

#include "codec/common/memory_align.h"
#include "codec/encoder/aligned_block.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice_segment.h"

namespace wels {

namespace {

// Partial macroblocks count as whole ones: 320x180 gives 20 * 12 = 240.
int32_t LayerMbCount(const SSpatialLayerConfig& layer) {
  return ((layer.iVideoWidth + 15) >> 4) * ((layer.iVideoHeight + 15) >> 4);
}

// The top layer is the largest.
int32_t LargestMbCount(const sWelsEncCtx* context) {
  return LayerMbCount(context->pSvcParam->sSpatialLayers[context->pSvcParam->iSpatialLayerNum - 1]);
}

}  // namespace

int32_t AllocMbWorkArrays(sWelsEncCtx* context, int32_t mbs) {
  CMemoryAlign* m = context->pMemAlign;
  const int64_t n = mbs;
  // Sizes are in bytes. Vectors take 2 halves * 16 * 4 = 128 per macroblock and reference indices
  // 2 * 4 = 8; the other three arrays have a single part.
  const bool ok = AllocBlock(m, &context->pIntra4x4PredModeBlocks, 8 * n, "pIntra4x4PredModeBlocks") &&
                  AllocBlock(m, &context->pNonZeroCountBlocks, 24 * n, "pNonZeroCountBlocks") &&
                  AllocBlock(m, &context->pMvUnitBlock4x4, 128 * n, "pMvUnitBlock4x4") &&
                  AllocBlock(m, &context->pRefIndexBlock4x4, 8 * n, "pRefIndexBlock4x4") &&
                  AllocBlock(m, &context->pSadCostMb, 4 * n, "pSadCostMb");
  return ok ? ENC_RETURN_SUCCESS : ENC_RETURN_MEMALLOCERR;
}

void FreeMbWorkArrays(sWelsEncCtx* context) {
  CMemoryAlign* m = context->pMemAlign;
  FreeBlock(m, &context->pIntra4x4PredModeBlocks, "pIntra4x4PredModeBlocks");
  FreeBlock(m, &context->pNonZeroCountBlocks, "pNonZeroCountBlocks");
  FreeBlock(m, &context->pMvUnitBlock4x4, "pMvUnitBlock4x4");
  FreeBlock(m, &context->pRefIndexBlock4x4, "pRefIndexBlock4x4");
  FreeBlock(m, &context->pSadCostMb, "pSadCostMb");
}

int32_t InitMbListD(sWelsEncCtx* context) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const int32_t layers = param.iSpatialLayerNum;
  CMemoryAlign* m = context->pMemAlign;
  int64_t total = 0;
  for (int32_t d = 0; d < layers; ++d) total += LayerMbCount(param.sSpatialLayers[d]);
  if (!AllocBlock(m, &context->ppMbListD, static_cast<int64_t>(layers) * sizeof(SMB*), "ppMbListD")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  if (!AllocBlock(m, &context->ppMbListD[0], total * static_cast<int64_t>(sizeof(SMB)), "ppMbListD[0]")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  // Start of the second half, so the arrays must have been allocated for at least this many
  // macroblocks.
  const int32_t largest = LargestMbCount(context);
  SMB* next = context->ppMbListD[0];
  for (int32_t d = 0; d < layers; ++d) {
    SDqLayer* layer = context->ppDqLayerList[d];
    const int32_t cols = (param.sSpatialLayers[d].iVideoWidth + 15) >> 4;
    const int32_t count = LayerMbCount(param.sSpatialLayers[d]);
    // For layer 0 this stores the same address again, so entry 0 keeps the start of the whole
    // block, which is the pointer to free.
    context->ppMbListD[d] = next;
    layer->sMbDataP = next;
    // Even layers use the first half of the vector and index arrays, odd ones the second.
    const int64_t half = d % 2 == 0 ? 0 : largest;
    for (int32_t i = 0; i < count; ++i) {
      SMB* mb = &next[i];
      mb->iMbIdx = i;
      mb->iMbCol = static_cast<int16_t>(i % cols);
      mb->iMbRow = static_cast<int16_t>(i / cols);
      SetMbNeighbourFlags(layer, mb, cols, static_cast<uint16_t>(SliceIdOfMb(layer, i)));
      mb->sMv = context->pMvUnitBlock4x4 + 16 * (half + i);
      mb->pRefIndex = context->pRefIndexBlock4x4 + 4 * (half + i);
      // From here on there is no parity split: entry i serves macroblock i of every layer, so a
      // layer's values last only until another layer writes them.
      mb->pSadCost = context->pSadCostMb + i;
      mb->pIntra4x4PredMode = context->pIntra4x4PredModeBlocks + 8 * static_cast<int64_t>(i);
      mb->pNonZeroCount = context->pNonZeroCountBlocks + 24 * static_cast<int64_t>(i);
    }
    next += count;
  }
  return ENC_RETURN_SUCCESS;
}

void FreeMbListD(sWelsEncCtx* context) {
  // Without the pointer table, reading its entry 0 below would dereference null.
  if (context->ppMbListD == nullptr) return;
  CMemoryAlign* m = context->pMemAlign;
  // The records go first because their address is stored in the table freed next.
  FreeBlock(m, &context->ppMbListD[0], "ppMbListD[0]");
  FreeBlock(m, &context->ppMbListD, "ppMbListD");
  // The layers hold copies of the freed addresses, which would otherwise dangle.
  for (SDqLayer* layer : context->ppDqLayerList) {
    if (layer != nullptr) layer->sMbDataP = nullptr;
  }
}

}  // namespace wels
