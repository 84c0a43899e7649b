#ifndef CODEC_ENCODER_DYNAMIC_SLICING_H_
#define CODEC_ENCODER_DYNAMIC_SLICING_H_

// Size-limited slicing: the picture is split into one partition per slice
// thread, each partition starts as one slice, and a slice that grows past
// its byte budget ends before the macroblock that took it there, which
// starts the next slice of the partition. The slices of partition p are
// numbered p, p + T, p + 2T, ... for T partitions.

#include <stdint.h>

namespace wels {

struct SDqLayer;
struct SMB;
struct SSlice;
struct SSliceCtx;
struct sWelsEncCtx;

// Macroblock data a slice may hold below the segment's size constraint.
constexpr int32_t kSliceSizeReserve = 100;

// The partitions of the current layer for this picture: the map, the
// partition arrays, iSliceTotal and the neighbour flags. The partition
// count is the context's iSliceThreadCount clamped to 1..4 (1 for fewer
// than two macroblocks per partition).
void InitSizeLimitedPartitions(sWelsEncCtx* context, SDqLayer* layer);

// The first slice of partition `partition`: the picture's slice header (of
// `from`: the layer's first record, which the frame set up, or on a slice
// thread the first record of the thread's own buffer, given the set-up
// before the tasks ran), the partition's first macroblock, the rest of the
// partition for the rate control's target, and the rate control's state at
// the picture's start.
void StartPartitionSlice(sWelsEncCtx* context, const SSlice& from, SSlice* slice, int32_t partition);

// After macroblock `mb` of `slice` was written, with the slice's bit
// positions at its start and now: true when the slice ended before it and
// a new slice starts at it.
bool DynSlcJudgeSliceBoundaryStepBack(sWelsEncCtx* context, SSlice* slice, SSliceCtx* segment, const SMB* mb,
                                      int32_t start_bits, int32_t end_bits);

// The next slice of the partition from macroblock first to last: its record
// a copy of the current header, the map and neighbour flags its own.
void AddSliceBoundary(sWelsEncCtx* context, SSlice* current, SSliceCtx* segment, int32_t first, int32_t last);

}  // namespace wels

#endif  // CODEC_ENCODER_DYNAMIC_SLICING_H_
