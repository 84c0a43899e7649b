#ifndef CODEC_ENCODER_SLICE_THREADING_H_
#define CODEC_ENCODER_SLICE_THREADING_H_

// The resources of coding slices on worker threads, present when more than
// one thread is used. Slice records hand out the threads' bitstream buffers.

#include <stdint.h>

#include "codec/common/thread_lib.h"
#include "codec/encoder/dq_layer.h"

namespace wels {

struct SSliceThreading {
  uint8_t* pThreadBsBuffer[kMaxSliceThreads];  // one per thread slot, the per-slice bitstream size
  bool bThreadSlotBusy[kMaxSliceThreads];       // a slice task holds the slot
  WELS_MUTEX mtxThreadSlot;                     // guards bThreadSlotBusy
  WELS_MUTEX mtxSliceBufferGrow;                // one slot's slice buffer grows at a time
};

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_THREADING_H_
