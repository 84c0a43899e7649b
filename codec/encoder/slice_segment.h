#ifndef CODEC_ENCODER_SLICE_SEGMENT_H_
#define CODEC_ENCODER_SLICE_SEGMENT_H_

// Which macroblock belongs to which slice. A slice is always a run of
// macroblocks consecutive in raster order, whatever the slice mode:
//   single slice      one slice holds the picture;
//   fixed slice count slice i takes the next uiSliceMbNum[i] macroblocks;
//   raster            one slice per macroblock row when uiSliceMbNum[0] is 0,
//                     otherwise as the fixed count;
//   size-limited      cut while coding; the map starts all in slice 0.
// Nothing here logs: failures are result codes and look-ups answer -1.

#include <stdint.h>

#include "codec/api/codec_app_def.h"

namespace wels {

class CMemoryAlign;
struct SDqLayer;
struct SMB;
struct SSlice;

constexpr int32_t kMaxSlicesNum = 35;  // entries of uiSliceMbNum
constexpr uint32_t kDefaultSliceSizeConstraint = 1200;

// The macroblock-to-slice map of one layer.
struct SSliceCtx {
  int32_t uiSegMode;  // slice mode the map was built for
  int16_t iMbCols;
  int16_t iMbRows;
  int32_t iSliceTotal;  // slices of the current picture
  int32_t iMbTotal;
  uint16_t* pOverallMbMap;  // slice number per macroblock, raster order
  uint32_t uiSliceSizeConstraint;  // the argument's in size-limited mode, else 1200
  int32_t iMaxSliceNumConstraint;  // always kMaxSlicesNum
};

// -1 for a missing argument or an unknown mode; uiSliceNum for the single,
// fixed and raster modes; kMaxSlicesNum for the size-limited mode.
int32_t SliceCountForMode(const SSliceArgument* argument);

// Builds the layer's map: 0, or 1 for a missing layer or when the map could
// not be built (memory, bad sizes), in which case the layer has no map.
int32_t InitSlicePEncCtx(SDqLayer* layer, CMemoryAlign* memory, int32_t mb_cols, int32_t mb_rows,
                         const SSliceArgument* argument);
void UninitSlicePEncCtx(SDqLayer* layer, CMemoryAlign* memory);

// 0, or 1 for bad arguments, a zero size constraint in size-limited mode or
// exhausted memory. The same sizes and mode keep an existing map untouched.
int32_t BuildSliceSegment(SSliceCtx* segment, CMemoryAlign* memory, const SSliceArgument* argument, int32_t mb_cols,
                          int32_t mb_rows);
// Frees the map and zeroes every field.
void ReleaseSliceSegment(SSliceCtx* segment, CMemoryAlign* memory);

// The slice of a macroblock; -1 without a layer or map, or outside the picture.
int32_t SliceIdOfMb(const SDqLayer* layer, int32_t mb_index);
// The next macroblock of the same slice, or -1 after its last one.
int32_t NextMbInSlice(const SDqLayer* layer, int32_t mb_index);
// iSliceTotal, or -1 without a layer.
int32_t SliceCountInFrame(const SDqLayer* layer);

// Fills the layer's first-macroblock and count arrays for `slice_count`
// slices: 0, or 4 when a run starts at or beyond the end of the picture.
int32_t SetupSliceRanges(SDqLayer* layer, const SSliceArgument* argument, int32_t slice_count);
// Copies range `slice_index` into the slice: 0, or 4 for a missing record.
int32_t LoadSliceRange(const SDqLayer* layer, SSlice* slice, int32_t slice_index);
// Rewrites ranges and map from one macroblock count per slice: 0 when they
// changed (the caller flags the map as changed), 1 when nothing changed.
int32_t ApplySliceRunLengths(SDqLayer* layer, const int32_t* runs);

// Sets the macroblock's slice number and its same-slice neighbour flags.
void SetMbNeighbourFlags(const SDqLayer* layer, SMB* mb, int32_t mb_cols, uint16_t slice_id);
// After a slice boundary was put before `first`: the flags of the
// macroblocks up to `last` whose left, top or top-right neighbour may now
// lie across it.
void RefreshNeighbourFlagsAfterBoundary(const SDqLayer* layer, SMB* mbs, int32_t first, int32_t last);

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_SEGMENT_H_
