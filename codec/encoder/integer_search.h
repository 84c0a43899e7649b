#ifndef CODEC_ENCODER_INTEGER_SEARCH_H_
#define CODEC_ENCODER_INTEGER_SEARCH_H_

// The whole-sample motion search of one block: the start among the
// predictor and the slice's candidates, a search pattern, then either the
// sub-sample refinement or the final SATD cost. The routines fill the motion
// search slots of the function table and keep no state of their own.

#include <stdint.h>

#include "codec/encoder/me_block.h"

namespace wels {

// Method ids of SetMeMethod.
constexpr uint8_t ME_DIA = 1;
constexpr uint8_t ME_CROSS = 2;
constexpr uint8_t ME_DIA_CROSS = 3;
constexpr uint8_t ME_DIA_CROSS_FME = 7;
constexpr uint8_t ME_HEX = 8;
constexpr uint8_t ME_HEX_CROSS = 17;
constexpr uint8_t ME_HEX_CROSS_FME = 18;

// Intra block copy: whether the slice's block searches run on the picture
// being coded, and whether a whole-sample vector of a block of the current
// macroblock points into what is coded already (the macroblock rows above,
// or the left part of its own row).
bool SearchesItself(const SSlice* slice);
inline bool BlockCopyAllowed(int32_t x, int32_t y) { return y <= -16 || (y <= 0 && x <= -16); }

// The rounds of the block search's refinement by iSubPelRefine 0..7:
// {half, quarter}.
extern const uint8_t g_kuiSubPelRefineRounds[8][2];

// Motion-search entries by static class: the block search, the zero-vector
// search (collocated static) and the hint-vector search (scrolled static).
void WelsMotionSearch(sWelsEncCtx* context, const SEncoderFuncList* funcs, SDqLayer* layer, SMeBlock* block,
                      SSlice* slice);
void WelsMotionSearchZero(sWelsEncCtx* context, const SEncoderFuncList* funcs, SDqLayer* layer, SMeBlock* block,
                          SSlice* slice);
void WelsMotionSearchHint(sWelsEncCtx* context, const SEncoderFuncList* funcs, SDqLayer* layer, SMeBlock* block,
                          SSlice* slice);

// The diamond: up to 16 one-sample moves while a neighbour (up, down, left,
// right, the earlier winning ties) is strictly cheaper and the vector lies
// in the slice's range.
void WelsDiamondSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                       int32_t ref_stride);

// The hexagon: the large hexagon around the start, then moves along the
// winning direction until six rounds in a row gain nothing (15 rounds at
// most, ending where the probe leaves the range), then the square of the
// eight neighbours.
void WelsHexagonSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                       int32_t ref_stride);
// The cross: the vertical line through the colocated column, then, unless
// already below iEarlyStopCost, the horizontal one.
void WelsCrossSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                     int32_t ref_stride);
// The combined patterns: diamond or hexagon, then the cross unless the
// result is already below the block size's feature threshold.
void WelsDiamondCrossSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                            int32_t ref_stride);
void WelsHexagonCrossSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                            int32_t ref_stride);
// The same followed, when the cost is still not below iEarlyStopCost, by the
// feature search over the reference's block features.
void WelsDiamondCrossFeatureSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice,
                                   int32_t enc_stride, int32_t ref_stride);
void WelsHexagonCrossFeatureSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice,
                                   int32_t enc_stride, int32_t ref_stride);

// The portable line search: every position of [min, max) of the moving
// component (the other one 0, or for 4x4, 8x4 and 4x8 local searches that
// of sBestMv), priced by SAD and the vector cost with the other component
// at 0; the first lowest replaces the best when below iBestCost.
void WelsLineSearch_c(const SEncoderFuncList* funcs, SMeBlock* block, int32_t enc_stride, int32_t ref_stride,
                      int32_t min, int32_t max, bool vertical);

// The SSE4.1 line search: the same result, 16x16 and 8x8 blocks priced
// eight positions a call by the eight-position SAD rows (the vertical line
// on transposed copies), other sizes as the portable search does.
void WelsLineSearch_sse41(const SEncoderFuncList* funcs, SMeBlock* block, int32_t enc_stride, int32_t ref_stride,
                          int32_t min, int32_t max, bool vertical);
// The eight-position SAD rows of 8x8 blocks (16-bit sums and costs,
// wrapping) and of 16x16 blocks (32-bit costs).
uint32_t WelsSadRow8Positions8x8_sse41(const uint8_t* block, int32_t block_stride, const uint8_t* ref,
                                       int32_t ref_stride, const int32_t* costs, int32_t* index);
uint32_t WelsSadRow8Positions16x16_sse41(const uint8_t* block, int32_t block_stride, const uint8_t* ref,
                                         int32_t ref_stride, const int32_t* costs, int32_t* index);

// Final costs: the SATD at sBestMv (quarter samples) into iSearchThreshold
// and, with the vector cost, iBestSatdCost; or nothing.
void WelsCalculateSatdCost(PSampleSadSatdCostFunc satd, SMeBlock* block, int32_t enc_stride, int32_t ref_stride);
void WelsCalculateSatdNothing(PSampleSadSatdCostFunc satd, SMeBlock* block, int32_t enc_stride, int32_t ref_stride);

// Stores the pattern of `method` in *slot: true, or the diamond and false
// for a method this encoder does not know.
bool SetMeMethod(uint8_t method, PSearchMethodFunc* slot);

}  // namespace wels

#endif  // CODEC_ENCODER_INTEGER_SEARCH_H_
