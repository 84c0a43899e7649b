#ifndef CODEC_ENCODER_SLICE_THREADING_H_
#define CODEC_ENCODER_SLICE_THREADING_H_

// The resources of coding slices on worker threads, present when more than
// one thread is used. Slice records hand out the threads' bitstream buffers.

#include <stdint.h>

#include "codec/encoder/dq_layer.h"

namespace wels {

struct SSliceThreading {
  uint8_t* pThreadBsBuffer[kMaxSliceThreads];  // one per thread slot, the per-slice bitstream size
};

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_THREADING_H_
