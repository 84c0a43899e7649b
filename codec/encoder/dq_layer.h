#ifndef CODEC_ENCODER_DQ_LAYER_H_
#define CODEC_ENCODER_DQ_LAYER_H_

// The record of one spatial layer being coded: its macroblocks, its
// macroblock-to-slice map, its slice records in up to four per-thread
// buffers and the ranges of its slices. The memory set-up allocates one per
// spatial layer; the frame driver codes through the context's current layer.

#include <stdint.h>

#include "codec/encoder/nal_encap.h"
#include "codec/encoder/slice_segment.h"

namespace wels {

struct SFeatureSearchPreparation;
struct SMB;
struct SPicture;
struct SSlice;

constexpr int32_t kMaxSliceThreads = 4;

// The slice records one thread draws from.
struct SThreadSliceBuffer {
  SSlice* pSliceBuffer;
  int32_t iMaxSliceNum;
  int32_t iUsedSliceNum;  // handed out in the current picture
};

struct SDqLayer {
  int32_t iLayerNalType;  // 20 for a scalable extension layer, else 1 or 5
  bool bIdrLayer;
  uint8_t uiNalRefIdc;  // of the current picture's slices
  SLayerNalHeader sNalHeader;  // dependency and temporal id of the current picture
  SPicture* pRefPic;       // the reference of the current picture
  SPicture* pDecPic;       // the reconstruction of the current picture
  SDqLayer* pRefLayer;     // the layer coded before this one in the frame; null for none or simulcast
  SPicture* pRefOri[17];   // per reference: the picture, or the source the screen pre-processing keeps
  // Deblocking: disable_deblocking_filter_idc 0..2 (1: no filtering, 2: not
  // across slice boundaries), the offsets twice the _div2 values the slice
  // headers carry, and whether each slice task filters its own slice.
  int32_t iLoopFilterDisableIdc;
  int32_t iLoopFilterAlphaC0Offset;
  int32_t iLoopFilterBetaOffset;
  bool bDeblockingParallelFlag;
  int32_t iEncStride[3];  // of the source picture's planes
  int32_t iCsStride[3];   // of the reconstruction's planes
  int32_t iMbWidth;   // in macroblocks
  int32_t iMbHeight;
  SMB* sMbDataP;      // iMbWidth * iMbHeight records, raster order
  SSliceCtx sSliceEncCtx;
  SThreadSliceBuffer sThreadSliceBuffer[kMaxSliceThreads];
  SSlice** ppSliceInLayer;  // every record, in slice order after re-ordering
  bool bPerThreadSliceBuffers;  // each slice thread draws from its own buffer
  bool bOwnSliceBs;             // slices write into their own bitstream buffers
  int32_t iMaxSliceNum;          // entries of the three per-slice arrays
  int32_t* pFirstMbIdxOfSlice;   // raster index of each slice's first macroblock
  int32_t* pCountMbNumInSlice;   // macroblocks of each slice
  bool bNeedAdjustingSlicing;    // re-balancing moved the slices: their maps want refreshing
  SFeatureSearchPreparation* pFeatureSearchPreparation;  // screen content, top layer
  bool bEnableIBC;  // intra block copy in this layer's pictures
  // Size-limited slicing with threads: each thread codes one raster range.
  int32_t NumSliceCodedOfPartition[kMaxSliceThreads];
  int32_t LastCodedMbIdxOfPartition[kMaxSliceThreads];
  int32_t FirstMbIdxOfPartition[kMaxSliceThreads];
  int32_t EndMbIdxOfPartition[kMaxSliceThreads];
};

}  // namespace wels

#endif  // CODEC_ENCODER_DQ_LAYER_H_
