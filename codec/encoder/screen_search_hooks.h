#ifndef CODEC_ENCODER_SCREEN_SEARCH_HOOKS_H_
#define CODEC_ENCODER_SCREEN_SEARCH_HOOKS_H_

// The screen-content search's entries in the function table and the forms
// that camera video (or a picture without the feature search) runs.

#include <stdint.h>

#include "codec/common/block_metrics.h"

namespace wels {

struct SDqLayer;
struct SMeBlock;

// (SAD routine, block, minimum and maximum vector (x in the low, y in the
// high 16 bits), coding stride, reference stride, out cost) -> true when a
// direction vector gives a lower cost
typedef bool (*PCheckDirectionalMvFunc)(PSampleSadSatdCostFunc sad, SMeBlock* block, uint32_t mv_min,
                                        uint32_t mv_max, int32_t enc_stride, int32_t ref_stride, int32_t* cost);
// (the coded layer) -> a result code, run after each coded layer
typedef int32_t (*PFeatureAdaptationFunc)(SDqLayer* layer);

// Screen content: the hint vector, when a block smaller than 16x16 has one
// other than (0, 0) inside [min, max) and its SAD + vector cost is below
// iBestCost (*cost receives it).
bool CheckDirectionalMv(PSampleSadSatdCostFunc sad, SMeBlock* block, uint32_t mv_min, uint32_t mv_max,
                        int32_t enc_stride, int32_t ref_stride, int32_t* cost);
// Camera video: no direction vector is ever better.
bool CheckDirectionalMvFalse(PSampleSadSatdCostFunc sad, SMeBlock* block, uint32_t mv_min, uint32_t mv_max,
                             int32_t enc_stride, int32_t ref_stride, int32_t* cost);
// Nothing to adapt: 0.
int32_t FeatureAdaptationNothing(SDqLayer* layer);

}  // namespace wels

#endif  // CODEC_ENCODER_SCREEN_SEARCH_HOOKS_H_
