/*
 * Records how a layer's picture is cut into slices, in two forms: a map with one slice number per
 * macroblock, and arrays with the first macroblock and the length of each slice. BuildSliceSegment
 * makes the map and SetupSliceRanges the arrays; the second takes its picture size from the first,
 * so the map is built before the ranges. ApplySliceRunLengths later rewrites both in one pass. The
 * look-ups and SetMbNeighbourFlags read the map.
 */
#include "codec/encoder/slice_segment.h"

#include <string.h>

#include <algorithm>

#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// The left, top, top-left and top-right flags of a macroblock whose
// neighbours are in its slice when `same_slice` (index) says so.
template <typename SameSlice>
uint8_t NeighbourFlags(const SMB& mb, int32_t mb_cols, SameSlice same_slice) {
  const int32_t index = mb.iMbIdx;
  uint8_t flags = 0;
  if (mb.iMbCol > 0 && same_slice(index - 1)) flags |= LEFT_MB_POS;
  if (mb.iMbRow > 0) {
    if (same_slice(index - mb_cols)) flags |= TOP_MB_POS;
    if (mb.iMbCol > 0 && same_slice(index - mb_cols - 1)) flags |= TOPLEFT_MB_POS;
    // The last column has no top-right neighbour: for macroblock 7 in a picture 4 wide, 7 - 4 + 1
    // is 4, the start of its own row.
    if (mb.iMbCol < mb_cols - 1 && same_slice(index - mb_cols + 1)) flags |= TOPRIGHT_MB_POS;
  }
  return flags;
}

constexpr const char kMapTag[] = "pSliceSeg->pOverallMbMap";

bool OneSlicePerRow(const SSliceArgument& argument) {
  return argument.uiSliceMode == SM_RASTER_SLICE && argument.uiSliceMbNum[0] == 0;
}

bool IsFixedRuns(const SSliceArgument& argument) {
  return argument.uiSliceMode == SM_FIXEDSLCNUM_SLICE ||
         (argument.uiSliceMode == SM_RASTER_SLICE && argument.uiSliceMbNum[0] != 0);
}

// Slice numbers for the fixed-run modes: slice i takes the next
// uiSliceMbNum[i] macroblocks, up to the end of the picture.
void FillRuns(SSliceCtx* segment, const SSliceArgument& argument) {
  const int32_t slices = std::min(segment->iSliceTotal, kMaxSlicesNum);
  int32_t start = 0;
  for (int32_t i = 0; i < slices && start < segment->iMbTotal; ++i) {
    // The sum is 64-bit so that a huge count is cut at the picture's end instead of overflowing.
    // With 12 macroblocks and counts {6, 6, 6}, slices 0 and 1 fill the map, start reaches 12 and
    // the loop stops.
    const int32_t end = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(start) + argument.uiSliceMbNum[i], segment->iMbTotal));
    std::fill(segment->pOverallMbMap + start, segment->pOverallMbMap + end, static_cast<uint16_t>(i));
    start = end;
  }
}

}  // namespace

int32_t SliceCountForMode(const SSliceArgument* argument) {
  if (argument == nullptr) return -1;
  switch (static_cast<int32_t>(argument->uiSliceMode)) {
    case SM_SINGLE_SLICE:
    case SM_FIXEDSLCNUM_SLICE:
    case SM_RASTER_SLICE:
      return static_cast<int32_t>(argument->uiSliceNum);
    case SM_SIZELIMITED_SLICE:
      return kMaxSlicesNum;
    default:
      return -1;
  }
}

int32_t InitSlicePEncCtx(SDqLayer* layer, CMemoryAlign* memory, int32_t mb_cols, int32_t mb_rows,
                         const SSliceArgument* argument) {
  if (layer == nullptr) return ENC_RETURN_MEMALLOCERR;
  // A layer left without a map would answer -1 to every look-up later on:
  // the failure is reported here, where memory is requested.
  return BuildSliceSegment(&layer->sSliceEncCtx, memory, argument, mb_cols, mb_rows);
}

void UninitSlicePEncCtx(SDqLayer* layer, CMemoryAlign* memory) {
  if (layer != nullptr) ReleaseSliceSegment(&layer->sSliceEncCtx, memory);
}

int32_t BuildSliceSegment(SSliceCtx* segment, CMemoryAlign* memory, const SSliceArgument* argument, int32_t mb_cols,
                          int32_t mb_rows) {
  if (segment == nullptr || argument == nullptr || mb_cols <= 0 || mb_rows <= 0) return 1;
  const int32_t mode = static_cast<int32_t>(argument->uiSliceMode);
  const int32_t total = mb_cols * mb_rows;
  if (total != segment->iMbTotal) {
    ReleaseSliceSegment(segment, memory);
  } else if (segment->pOverallMbMap != nullptr && segment->iMbCols == mb_cols && segment->iMbRows == mb_rows &&
             segment->uiSegMode == mode) {
    // The counts are not compared: a new uiSliceNum or uiSliceMbNum at the same sizes and mode
    // leaves the map and iSliceTotal as they were.
    return 0;
  }
  // The old map goes before the mode is checked, and the pointer is cleared at once, so the error
  // returns below leave no map rather than a stale or dangling one.
  memory->FreeAligned(segment->pOverallMbMap, kMapTag);
  segment->pOverallMbMap = nullptr;

  int32_t slices = 1;
  if (mode != SM_SINGLE_SLICE) {
    slices = SliceCountForMode(argument);
    if (slices == -1) return 1;
    if (mode == SM_SIZELIMITED_SLICE && argument->uiSliceSizeConstraint == 0) return 1;
  }
  // Zeroed memory already puts every macroblock in slice 0, which is the finished map for the
  // single and size-limited modes.
  segment->pOverallMbMap =
      static_cast<uint16_t*>(memory->AllocAlignedZeroed(total * sizeof(uint16_t), kMapTag));
  if (segment->pOverallMbMap == nullptr) return 1;
  segment->uiSegMode = mode;
  segment->iMbCols = static_cast<int16_t>(mb_cols);
  segment->iMbRows = static_cast<int16_t>(mb_rows);
  segment->iMbTotal = total;
  segment->iSliceTotal = slices;
  segment->uiSliceSizeConstraint =
      mode == SM_SIZELIMITED_SLICE ? argument->uiSliceSizeConstraint : kDefaultSliceSizeConstraint;
  segment->iMaxSliceNumConstraint = kMaxSlicesNum;

  if (OneSlicePerRow(*argument)) {
    // More slices than rows would write beyond the map, hence the smaller of the two.
    const int32_t rows = std::min(slices, mb_rows);
    for (int32_t row = 0; row < rows; ++row) {
      std::fill_n(segment->pOverallMbMap + row * mb_cols, mb_cols, static_cast<uint16_t>(row));
    }
  } else if (IsFixedRuns(*argument)) {
    FillRuns(segment, *argument);
  }
  return 0;
}

void ReleaseSliceSegment(SSliceCtx* segment, CMemoryAlign* memory) {
  if (segment == nullptr) return;
  memory->FreeAligned(segment->pOverallMbMap, kMapTag);
  // Clearing iMbTotal along with the pointer puts every index out of range for the look-ups.
  memset(segment, 0, sizeof(*segment));
}

int32_t SliceIdOfMb(const SDqLayer* layer, int32_t mb_index) {
  if (layer == nullptr) return -1;
  const SSliceCtx& segment = layer->sSliceEncCtx;
  if (segment.pOverallMbMap == nullptr || mb_index < 0 || mb_index >= segment.iMbTotal) return -1;
  return segment.pOverallMbMap[mb_index];
}

int32_t NextMbInSlice(const SDqLayer* layer, int32_t mb_index) {
  if (layer == nullptr) return -1;
  const SSliceCtx& segment = layer->sSliceEncCtx;
  if (mb_index < 0 || mb_index >= segment.iMbTotal) return -1;
  const int32_t next = mb_index + 1;
  if (next >= segment.iMbTotal) return -1;
  if (segment.uiSegMode == SM_SINGLE_SLICE) return next;
  if (segment.pOverallMbMap == nullptr) return -1;
  // One comparison is enough because a slice is a run: with runs {3, 5, 4}, macroblock 2 is
  // followed by an entry of slice 1, so the answer is -1.
  return segment.pOverallMbMap[next] == segment.pOverallMbMap[mb_index] ? next : -1;
}

int32_t SliceCountInFrame(const SDqLayer* layer) { return layer == nullptr ? -1 : layer->sSliceEncCtx.iSliceTotal; }

int32_t SetupSliceRanges(SDqLayer* layer, const SSliceArgument* argument, int32_t slice_count) {
  const int32_t cols = layer->sSliceEncCtx.iMbCols;
  const int32_t total = cols * layer->sSliceEncCtx.iMbRows;
  const int32_t mode = static_cast<int32_t>(argument->uiSliceMode);
  int32_t first = 0;
  int32_t count = 0;
  int64_t start = 0;
  for (int32_t i = 0; i < slice_count; ++i) {
    if (mode == SM_SINGLE_SLICE || mode == SM_SIZELIMITED_SLICE) {
      first = 0;
      count = total;
    } else if (OneSlicePerRow(*argument)) {
      first = i * cols;
      count = cols;
    } else if (IsFixedRuns(*argument)) {
      // Only the argument's entries exist: a slice past them starts nowhere.
      if (i >= kMaxSlicesNum || start >= total) return ENC_RETURN_UNEXPECTED;
      // Ranges stored before a failing slice stay in place: 12 macroblocks and counts {6, 6, 6}
      // write starts 0 and 6, then the third start of 12 returns the error.
      first = static_cast<int32_t>(start);
      count = static_cast<int32_t>(argument->uiSliceMbNum[i]);
      start += argument->uiSliceMbNum[i];
    }
    layer->pFirstMbIdxOfSlice[i] = first;
    layer->pCountMbNumInSlice[i] = count;
  }
  return ENC_RETURN_SUCCESS;
}

int32_t LoadSliceRange(const SDqLayer* layer, SSlice* slice, int32_t slice_index) {
  if (layer == nullptr || slice == nullptr || layer->pFirstMbIdxOfSlice == nullptr ||
      layer->pCountMbNumInSlice == nullptr) {
    return ENC_RETURN_UNEXPECTED;
  }
  slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = layer->pFirstMbIdxOfSlice[slice_index];
  slice->iSliceMbNum = layer->pCountMbNumInSlice[slice_index];
  return ENC_RETURN_SUCCESS;
}

int32_t ApplySliceRunLengths(SDqLayer* layer, const int32_t* runs) {
  SSliceCtx& segment = layer->sSliceEncCtx;
  const int32_t slices = segment.iSliceTotal;
  if (slices <= 0) return 1;
  // Each start is the sum of the runs before it, so comparing the counts is enough to find a
  // changed cut. runs must have iSliceTotal entries.
  if (std::equal(runs, runs + slices, layer->pCountMbNumInSlice)) return 1;
  int32_t start = 0;
  for (int32_t i = 0; i < slices && start < segment.iMbTotal; ++i) {
    layer->pFirstMbIdxOfSlice[i] = start;
    layer->pCountMbNumInSlice[i] = runs[i];
    // The map ends with the picture whatever the runs add up to.
    const int32_t end =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(start) + std::max(runs[i], 0), segment.iMbTotal));
    // A negative run counts as empty, which keeps end from falling below start. Runs {2, 7, 3}
    // start at 0, 2 and 9; with {10, 10, 10} on 12 macroblocks, slice 1 gets map entries 10 and
    // 11.
    std::fill(segment.pOverallMbMap + start, segment.pOverallMbMap + end, static_cast<uint16_t>(i));
    start = end;
  }
  return 0;
}

// The macroblock's own number comes from the caller and its neighbours' from the map, so the map
// must hold the new cut first.
void SetMbNeighbourFlags(const SDqLayer* layer, SMB* mb, int32_t mb_cols, uint16_t slice_id) {
  mb->uiSliceId = slice_id;
  mb->uiNeighbourFlags = NeighbourFlags(*mb, mb_cols, [layer, slice_id](int32_t index) {
    return static_cast<uint16_t>(SliceIdOfMb(layer, index)) == slice_id;
  });
}

void RefreshNeighbourFlagsAfterBoundary(const SDqLayer* layer, SMB* mbs, int32_t first, int32_t last) {
  const int32_t cols = layer->sSliceEncCtx.iMbCols;
  // From first + cols on, the top neighbour is inside the new slice, but the top-left one lags by
  // one macroblock, which adds one more unless first opens a row. With 10 columns and first 24,
  // end is 35: macroblock 34 still has 23 at its top left, 35 has 24. With first 30, end is 40, as
  // macroblock 40 is in column 0.
  const int32_t end = first + cols + (first % cols != 0 ? 1 : 0);
  // The map must already hold the new number at first; that entry stands for the whole run.
  const uint16_t slice_id = static_cast<uint16_t>(SliceIdOfMb(layer, first));
  // The new slice is the run first..last: a neighbour before `first` lies in
  // another slice, possibly of a partition another thread is cutting, so no
  // map entry outside the run is read.
  auto in_new_slice = [first](int32_t index) { return index >= first; };
  int32_t k = first;
  do {
    mbs[k].uiSliceId = slice_id;
    mbs[k].uiNeighbourFlags = NeighbourFlags(mbs[k], cols, in_new_slice);
    ++k;
  } while (k < end && k <= last);
}

}  // namespace wels
