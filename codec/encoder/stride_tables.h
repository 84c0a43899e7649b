#ifndef CODEC_ENCODER_STRIDE_TABLES_H_
#define CODEC_ENCODER_STRIDE_TABLES_H_

// Per spatial layer: the byte offsets of a macroblock's 24 4x4 blocks in the
// padded reconstruction planes (layers of the same strides share one table)
// and the column and row of each of its macroblocks, all in one block.

#include <stdint.h>

#include "codec/api/codec_app_def.h"

namespace wels {

struct sWelsEncCtx;

constexpr int32_t kBlockOffsetCount = 24;  // 16 luma, then 4 Cb and 4 Cr

struct SStrideTables {
  int32_t* pBlockOffset[MAX_SPATIAL_LAYER_NUM];
  int16_t* pMbIndexX[MAX_SPATIAL_LAYER_NUM];  // column of each macroblock
  int16_t* pMbIndexY[MAX_SPATIAL_LAYER_NUM];  // row of each macroblock
  uint8_t* pBase;
};

// The padded strides of a layer w samples wide.
int32_t PaddedLumaStride(int32_t width);
int32_t PaddedChromaStride(int32_t width);

// The context's tables for its first `layers` layers: 0, or 1 for memory or
// a layer count outside 1..4.
int32_t AllocStrideTables(sWelsEncCtx* context, int32_t layers);
void FreeStrideTables(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_STRIDE_TABLES_H_
