#ifndef CODEC_ENCODER_SLICE_THREADING_H_
#define CODEC_ENCODER_SLICE_THREADING_H_

// What the slice tasks of a picture share when slices are coded on several
// threads: the per-thread bitstream buffers and their slots, the locks, the
// writing of each slice's NAL units into its own buffer and their gathering
// into the frame, and the re-balancing of fixed slices between pictures by
// the time each took.

#include <stdint.h>

#include "codec/api/codec_def.h"
#include "codec/common/thread_lib.h"
#include "codec/encoder/dq_layer.h"

namespace wels {

struct SSlice;
struct SWelsSliceBs;
struct SWelsSvcCodingParam;
struct sWelsEncCtx;

// One coding thread's identity.
struct SSliceThreadPrivateData {
  sWelsEncCtx* pEncCtx;
  int32_t iSliceIndex;
  int32_t iThreadIndex;
};

struct SSliceThreading {
  SSliceThreadPrivateData* pThreadPEncCtx;  // one per coding thread
  uint8_t* pThreadBsBuffer[kMaxSliceThreads];  // one per thread slot, the per-slice bitstream size
  int32_t iThreadBsBufferCount;
  bool bThreadSlotBusy[kMaxSliceThreads];  // under mtxThreadSlot
  WELS_MUTEX mtxSliceBoundary;    // the boundaries of threaded size-limited slicing
  WELS_MUTEX mtxThreadSlot;
  WELS_MUTEX mtxSliceBufferGrow;  // a thread's slice buffer growing
  int32_t iMutexesReady;          // of the three above and the context's mtxSliceResult, in this order
};

// The record, its per-thread entries, the task manager (which reads the
// slicing of every layer from the context) and the buffers of bs_size
// bytes: 0, or 1 with everything it made freed again (the caller's teardown
// frees the rest).
int32_t InitSliceThreading(sWelsEncCtx** context, SWelsSvcCodingParam* param, int32_t bs_size, bool size_limited);
// Tolerates a null or half-made record.
void UninitSliceThreading(sWelsEncCtx** context);

// The slice writes into thread slot `slot`'s buffer from its start: 0.
int32_t AttachThreadBsBuffer(sWelsEncCtx* context, int32_t slot, SSlice* slice);
// Encapsulates the slice's NAL units into its own output: 0 or the
// encapsulation's code; a slice holding more than two writes nothing.
int32_t WriteSliceBs(sWelsEncCtx* context, SWelsSliceBs* slice_bs, int32_t slice_index, int32_t* written);
// Appends the output of the layer's first `slices` slices, in slice order,
// to the frame and their NAL lengths to `info`: 0, or 32 when the frame
// buffer or its NAL list has no room for them (nothing appended).
int32_t CopySliceBsToFrame(sWelsEncCtx* context, SLayerBsInfo* info, int32_t slices, int32_t* appended);

// The macroblock-map task: the slice's macroblocks take its number and
// their neighbour flags: 0.
int32_t UpdateSliceMbMap(SDqLayer* layer, int32_t slice_index);

// Re-balancing of fixed slices by the time each took in the last picture.
void CalcSliceComplexRatio(SDqLayer* layer);
bool NeedDynamicAdjust(SSlice** slices, int32_t count);
void DynamicAdjustSlicing(sWelsEncCtx* context, SDqLayer* layer, int32_t did);
void AdjustBaseLayerSlicing(sWelsEncCtx* context);
void AdjustLayerSlicing(sWelsEncCtx* context, int32_t did);

// Processors in the process's affinity mask.
int32_t GetCpuCoreCount();

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_THREADING_H_
