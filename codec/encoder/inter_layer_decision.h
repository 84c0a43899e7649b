#ifndef CODEC_ENCODER_INTER_LAYER_DECISION_H_
#define CODEC_ENCODER_INTER_LAYER_DECISION_H_

// The P-slice macroblock decision of the top spatial layer when the layer
// below was coded in the same frame: the base macroblock's vector as a
// candidate, and intra tried first where the base macroblock is intra.

#include <stdint.h>

#include "codec/encoder/motion_vector.h"

namespace wels {

struct SDqLayer;
struct SMB;
struct SMbCache;
struct SSlice;
struct SWelsMD;
struct sWelsEncCtx;

// Whether the current layer decides its P macroblocks by the base layer:
// it is the top layer and the layer coded before it in this frame covers
// it at half its size or more (every macroblock has a base macroblock).
bool InterLayerDecisionApplies(const sWelsEncCtx* context);

// The vector of the 4x4 block at the top-left of the base macroblock's
// quadrant over macroblock (col, row), doubled: false, and (0, 0), when
// the base macroblock is intra or of the base-layer type.
bool BaseLayerCandidate(const SDqLayer* base, int32_t col, int32_t row, SMVUnitXY* mv);

// The decision slot for such a layer.
void MdInterLayerMb(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

}  // namespace wels

#endif  // CODEC_ENCODER_INTER_LAYER_DECISION_H_
