#ifndef CODEC_ENCODER_MV_COST_H_
#define CODEC_ENCODER_MV_COST_H_

// Vector and neighbour costs of the motion search and the macroblock
// decision: the table of motion-vector difference costs per QP, the cost a
// macroblock is guessed to have from its neighbours, and the pattern of its
// four 8x8 SADs.

#include <stdint.h>

namespace wels {

// The weight of one bit of a vector difference at QP 0..51.
int32_t MvdCostLambda(int32_t qp);

// Fills 52 rows (QP 0..51) of `entries` (8R + 1) costs: entry 4R + d of row
// q is the weight of q times the se(v) length of the difference d in
// quarter samples.
void WelsMvdCostInit(uint16_t* table, int32_t entries);

// Four 8x8 SADs in raster order -> 15 when they are about equal, else one
// bit per SAD above their mean (the first SAD the highest bit).
int32_t WelsSadQuadrantPattern(const int32_t* sads);

// The cost the macroblock is guessed to have with reference `ref`, from the
// reference indexes of the prediction cache (-2 a neighbour not available)
// and the neighbours' costs (above-left, above, above-right, left): the one
// neighbour's of that reference, else the median, scaled by 58/64.
int32_t WelsPredictSad(const int8_t* ref_index_cache, const int32_t* costs, int32_t ref);
// The same over the skip costs that are valid (an invalid one counts 0 and
// never as of the reference), unscaled; with max_pred the largest instead of
// the median.
int32_t WelsPredictSkipCost(const int8_t* ref_index_cache, const bool* valid, const int32_t* costs, int32_t ref,
                            bool max_pred);

}  // namespace wels

#endif  // CODEC_ENCODER_MV_COST_H_
