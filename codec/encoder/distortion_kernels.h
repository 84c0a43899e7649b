#ifndef CODEC_ENCODER_DISTORTION_KERNELS_H_
#define CODEC_ENCODER_DISTORTION_KERNELS_H_

// The distortion and texture kernels chosen for this processor: filled once
// from the CPU feature word by WelsInitBlockMetricFuncs and
// WelsInitTextureFuncs, read-only afterwards by every slice thread. The
// encoder's function table takes its distortion block and its block
// statistics from here once their slots are typed.

#include "codec/encoder/block_metrics.h"
#include "codec/encoder/intra_cost.h"
#include "codec/encoder/texture_measure.h"

namespace wels {

struct SDistortionKernels {
  PSampleSadSatdCostFunc pfBlockSad[BLOCK_SIZE_ALL];
  PSampleSadSatdCostFunc pfBlockSatd[BLOCK_SIZE_ALL];
  PSampleSadCrossFunc pfBlockSadCross[BLOCK_SIZE_ALL];
  PSampleSadTripleFunc pfBlockSadTriple[BLOCK_SIZE_ALL];
  PSampleSadQuadFunc pfBlockSadQuad[BLOCK_SIZE_ALL];
  PSampleSsd4x4Func pfBlockSsd4x4;
  // The 16x8, 8x16 and 4x4 entries are never set.
  PSampleSubBlockCostFunc pfBlockSsdPer4x4[BLOCK_SIZE_ALL];
  PSampleSadSatdCostFunc pfSatd16x16Hadamard8x8;
  PSampleSubBlockCostFunc pfSadQuarters16x16;
  // Null where the processor lacks the form's set; the chroma SAD always.
  PIntraCost4x4Func pfIntraCost4x4Satd;
  PIntraCost16x16Func pfIntraCost16x16Satd;
  PIntraCost16x16Func pfIntraCost16x16Sad;
  PIntraCostChromaFunc pfIntraCostChromaSatd;
  PIntraCostChromaFunc pfIntraCostChromaSad;
  PMbTextureVarianceFunc pfMbTextureVariance;
  PSetInt32x16Func pfSetInt32x16;
};

}  // namespace wels

#endif  // CODEC_ENCODER_DISTORTION_KERNELS_H_
