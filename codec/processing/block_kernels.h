#ifndef CODEC_PROCESSING_BLOCK_KERNELS_H_
#define CODEC_PROCESSING_BLOCK_KERNELS_H_

// The encoder's block SADs and intra predictors the analysis methods use,
// portable or SSE2 as the CPU feature word allows (both give the same
// values).

#include <stdint.h>

namespace WelsVP {

// (first block, its stride, second block, its stride) -> SAD; the SSE2
// 16x16 form wants the first block 16-byte aligned at a stride that is a
// multiple of 16 (a prediction buffer or a copy of the block).
typedef int32_t (*PBlockSadFunc)(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// (prediction at a pitch of the block width, the block's top-left sample,
// the picture's stride)
typedef void (*PBlockPredFunc)(uint8_t* pred, const uint8_t* ref, int32_t stride);

struct SBlockKernels {
  PBlockSadFunc pfSad16x16;
  PBlockSadFunc pfSad8x8;
  PBlockPredFunc pfPred16x16V;
  PBlockPredFunc pfPred16x16H;
  PBlockPredFunc pfPred16x16Plane;
  PBlockPredFunc pfPred8x8V;
  PBlockPredFunc pfPred8x8Plane;
};

SBlockKernels BlockKernelsFor(uint32_t cpu_features);

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_BLOCK_KERNELS_H_
