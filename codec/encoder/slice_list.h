#ifndef CODEC_ENCODER_SLICE_LIST_H_
#define CODEC_ENCODER_SLICE_LIST_H_

// The slice records of a layer: their macroblock caches and bitstream
// buffers, the per-thread buffers they live in, the layer's list of them,
// their growth when size-limited slicing needs more slices than foreseen,
// their picture order after threaded coding, and the frame's NAL bookkeeping
// that grows with them. A failure leaves existing lists and arrays usable.

#include <stdint.h>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"

namespace wels {

class CMemoryAlign;
struct SBsWriter;
struct SDqLayer;
struct SSlice;
struct sWelsEncCtx;

// 0, or 1 at the first buffer that cannot be had.
int32_t AllocMbCacheBuffers(SSlice* slice, CMemoryAlign* memory);
void FreeMbCacheBuffers(SSlice* slice, CMemoryAlign* memory);

// Without own the slice writes through shared; with own through its embedded
// writer into buffers of size bytes. 0 or 1.
int32_t InitSliceBsBuffer(SSlice* slice, SBsWriter* shared, bool own, int32_t size, CMemoryAlign* memory);
// Numbers and equips count records: 0, 1, or 4 when size is not positive.
int32_t InitSliceList(SSlice* list, SBsWriter* shared, int32_t count, int32_t size, bool own, CMemoryAlign* memory);
// Frees every record's buffers, then the array; the holder is cleared.
void FreeSliceList(SSlice** list, int32_t count, CMemoryAlign* memory, const char* tag);

int32_t InitSliceThreadInfo(sWelsEncCtx* context, SDqLayer* layer, int32_t layer_index, CMemoryAlign* memory);
int32_t InitSliceInLayer(sWelsEncCtx* context, SDqLayer* layer, int32_t layer_index, CMemoryAlign* memory);
// Frees the layer's slice buffers and per-slice arrays.
void FreeSliceInLayer(SDqLayer* layer, CMemoryAlign* memory);

// Before a layer is coded: every listed record unused. 0, or 4 for a missing record.
int32_t ResetSliceIndexes(sWelsEncCtx* context);
// The record a slice task codes slice slice_index with.
int32_t GetSliceForThread(sWelsEncCtx* context, SSlice** slice, int32_t thread_index, int32_t slice_index);

// The grown capacity of a full buffer whose last record is last: 0, or 16.
int32_t NewSliceCapacity(sWelsEncCtx* context, const SSlice* last, int32_t old_count, int32_t* new_count);
// Replaces *list by an array of new_count records keeping the old ones:
// 0, 1, or 16 for bad arguments; on failure the old list stays.
int32_t ReallocateSliceList(sWelsEncCtx* context, const SSliceArgument* argument, SSlice** list, int32_t old_count,
                            int32_t new_count);
int32_t ReallocateThreadSliceList(sWelsEncCtx* context, SDqLayer* layer, int32_t layer_index, int32_t thread_index);
// Grows the single thread's buffer and the layer's arrays with it.
int32_t DynSliceRealloc(sWelsEncCtx* context);
// Room for new_count entries in the layer's three per-slice arrays: 0 or 1.
int32_t ExtendLayerBuffer(sWelsEncCtx* context, int32_t old_count, int32_t new_count);
// Puts the records coded by thread_count threads in picture order: 0, or 4.
int32_t ReOrderSliceInLayer(sWelsEncCtx* context, int32_t slice_mode, int32_t thread_count);
// Grows the output record's NAL arrays for slice_count more slices per
// layer and re-aims the length pointers of the layers up to layer: 0 or 1.
int32_t FrameBsRealloc(sWelsEncCtx* context, SWelsFrameBsInfo* frame, SLayerBsInfo* layer, int32_t slice_count);
// After slice tasks coded a layer: lists, order, NAL count and room.
int32_t SliceLayerInfoUpdate(sWelsEncCtx* context, SWelsFrameBsInfo* frame, SLayerBsInfo* layer, int32_t slice_mode);

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_LIST_H_
