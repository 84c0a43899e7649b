#ifndef CODEC_ENCODER_DQ_LAYER_H_
#define CODEC_ENCODER_DQ_LAYER_H_

// The record of one spatial layer being coded: its macroblocks, its
// macroblock-to-slice map and the ranges of its slices. The memory set-up
// allocates one per spatial layer; the frame driver codes through the
// context's current layer.

#include <stdint.h>

#include "codec/encoder/slice_segment.h"

namespace wels {

struct SMB;

struct SDqLayer {
  int32_t iMbWidth;   // in macroblocks
  int32_t iMbHeight;
  SMB* sMbDataP;      // iMbWidth * iMbHeight records, raster order
  SSliceCtx sSliceEncCtx;
  int32_t iMaxSliceNum;          // entries of the two arrays below
  int32_t* pFirstMbIdxOfSlice;   // raster index of each slice's first macroblock
  int32_t* pCountMbNumInSlice;   // macroblocks of each slice
};

}  // namespace wels

#endif  // CODEC_ENCODER_DQ_LAYER_H_
