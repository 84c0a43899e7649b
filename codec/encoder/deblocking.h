#ifndef CODEC_ENCODER_DEBLOCKING_H_
#define CODEC_ENCODER_DEBLOCKING_H_

// The encoder's in-loop deblocking (H.264 clause 8.7) over its own
// reconstruction, so that a reference equals what a decoder rebuilds: the
// drivers over a picture and over one slice, the per-macroblock edge order,
// the edge quantisers and thresholds, and the boundary strengths. The edge
// filters are the function table's kernels.
//
// Boundary strengths are [direction][edge][segment]: direction 0 the
// vertical edges (edge = x / 4, segment = y / 4), 1 the horizontal ones.

#include <stdint.h>

#include "codec/common/deblock.h"

namespace wels {

struct SDqLayer;
struct SEncoderFuncList;
struct SMB;
struct SSlice;
struct sWelsEncCtx;

// The state of one filtering pass, on the stack.
struct SDeblockingFilter {
  uint8_t* pCsData[3];  // Y, Cb, Cr of the current macroblock
  int32_t iCsStride[3];
  int32_t iMbStride;                               // macroblocks per row
  int8_t iSliceAlphaC0Offset;                      // FilterOffsetA
  int8_t iSliceBetaOffset;                         // FilterOffsetB
  uint8_t uiFilterIdc;                             // 1: no edge across a slice boundary
  PNonZeroCountToFlagsFunc pfNonZeroCountToFlags;  // the function table's
};

// (filter, macroblock, strengths out, its type, left and top neighbour
// available) for a macroblock that is not intra. Turns the macroblock's
// non-zero counts into flags in place.
typedef void (*PComputeInterBsFunc)(const SDeblockingFilter* filter, SMB* mb, uint8_t bs[2][4][4], uint32_t mb_type,
                                    bool left, bool top);
// (layer, function table, slice): the per-slice hook of the slice tasks.
typedef void (*PDeblockSliceFunc)(SDqLayer* layer, const SEncoderFuncList* funcs, SSlice* slice);

void ComputeInterBs(const SDeblockingFilter* filter, SMB* mb, uint8_t bs[2][4][4], uint32_t mb_type, bool left,
                    bool top);
// The SSE2 form: four segments at a time, the same strengths and flags.
void ComputeInterBs_sse2(const SDeblockingFilter* filter, SMB* mb, uint8_t bs[2][4][4], uint32_t mb_type, bool left,
                         bool top);

// Filters one macroblock whose plane pointers `filter` holds.
void DeblockMb(const SEncoderFuncList* funcs, SMB* mb, SDeblockingFilter* filter);

// The layer's reconstruction by its loop-filter mode: 0 the whole picture
// in raster order, 2 slice by slice, 1 nothing.
void DeblockPicture(sWelsEncCtx* context, SDqLayer* layer);
// Every macroblock row by row with the first slice's filter values; nothing
// when that slice disables the filter.
void DeblockPictureRaster(SDqLayer* layer, const SEncoderFuncList* funcs);
// The macroblocks of one slice along its chain, from its first macroblock,
// until the chain ends, leaves the picture or has taken as many steps as the
// picture has macroblocks; nothing when the slice disables the filter.
void DeblockSlice(SDqLayer* layer, const SEncoderFuncList* funcs, SSlice* slice);

// Block 18 (edge filters, boundary strengths: the SSE2 form under
// CPU_FEATURE_SSE2) and block 20 (non-zero flags) of the function table.
void WelsInitDeblockingFuncs(SEncoderFuncList* funcs, uint32_t cpu_features);

}  // namespace wels

#endif  // CODEC_ENCODER_DEBLOCKING_H_
