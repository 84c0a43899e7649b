#ifndef CODEC_ENCODER_DISTORTION_KERNELS_H_
#define CODEC_ENCODER_DISTORTION_KERNELS_H_

// The distortion, cost and multi-candidate search kernels chosen for this
// processor: the encoder function table's distortion block, filled once from
// the CPU feature word by WelsInitDistortionFuncs and read-only afterwards by
// every slice thread. Per-size families are indexed by EBlockSizeIndex.

#include "codec/common/block_metrics.h"
#include "codec/encoder/intra_cost.h"

namespace wels {

struct SDistortionKernels {
  PSampleSsd4x4Func pfBlockSsd4x4;
  // The 16x8, 8x16 and 4x4 entries are never set.
  PSampleSubBlockCostFunc pfBlockSsdPer4x4[BLOCK_SIZE_ALL];
  PSampleSadSatdCostFunc pfBlockSad[BLOCK_SIZE_ALL];
  PSampleSadSatdCostFunc pfBlockSatd[BLOCK_SIZE_ALL];
  PSampleSadSatdCostFunc pfSatd16x16Hadamard8x8;
  void (*pfNeverFilled[6])();
  PSampleSadCrossFunc pfBlockSadCross[BLOCK_SIZE_ALL];
  PSampleSadTripleFunc pfBlockSadTriple[BLOCK_SIZE_ALL];
  PSampleSadQuadFunc pfBlockSadQuad[BLOCK_SIZE_ALL];
  // Null where the processor lacks the form's set, the chroma SAD always:
  // every caller tests for null and then evaluates the modes one by one.
  PIntraCost4x4Func pfIntraCost4x4Satd;
  PIntraCost16x16Func pfIntraCost16x16Satd;
  PIntraCost16x16Func pfIntraCost16x16Sad;
  PIntraCostChromaFunc pfIntraCostChromaSatd;
  PIntraCostChromaFunc pfIntraCostChromaSad;
  PSampleSubBlockCostFunc pfSadQuarters16x16;
};

// Fills every entry of the block: portable forms and null intra-cost and
// unused entries, then MMXEX, SSE2, SSE3 with a 64-byte line, SSSE3, SSE4.1,
// AVX and AVX2, a later store winning.
void WelsInitDistortionFuncs(SDistortionKernels* list, uint32_t cpu_features);

}  // namespace wels

#endif  // CODEC_ENCODER_DISTORTION_KERNELS_H_
