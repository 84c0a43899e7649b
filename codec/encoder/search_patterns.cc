// The hexagon, cross and combined search patterns and the line search.

#include <algorithm>

#include "codec/encoder/function_table.h"
#include "codec/encoder/integer_search.h"
#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// Hexagon points in their cyclic order and the square's eight neighbours.
constexpr int8_t kHexX[6] = {-2, -1, 1, 2, 1, -1};
// Entry i pairs with kHexX[i]. Neighbouring indices, modulo 6, must stay neighbouring points,
// because the hexagon search turns by adding or subtracting 1.
constexpr int8_t kHexY[6] = {0, 2, 2, 0, -2, -2};
// Up, down, left, right, then the diagonals. The order matters: among equal costs the lower index
// wins.
constexpr int8_t kSquareX[8] = {0, 0, -1, 1, -1, -1, 1, 1};
constexpr int8_t kSquareY[8] = {-1, 1, 0, 0, -1, 1, -1, 1};

// The minimum belongs to the range, the maximum does not.
struct SPatternRange {
  int32_t iMinX, iMinY, iMaxX, iMaxY;
  bool Inside(int32_t x, int32_t y) const { return x >= iMinX && x < iMaxX && y >= iMinY && y < iMaxY; }
};

// A block copy out of the picture being coded has its own vector limits.
SPatternRange RangeOf(const SSlice* slice) {
  if (SearchesItself(slice))
    return {slice->sIbcMvMin.iMvX, slice->sIbcMvMin.iMvY, slice->sIbcMvMax.iMvX, slice->sIbcMvMax.iMvY};
  return {slice->sMvMin.iMvX, slice->sMvMin.iMvY, slice->sMvMax.iMvX, slice->sMvMax.iMvY};
}

// A position outside the coded area of a block copy never wins.
constexpr uint32_t kDisallowedPoint = 0xFFFFFFE;

// SAD plus vector cost at whole-sample vector (x, y). The block copy test comes before the SAD, so
// a disallowed position is never read. The vector range is not checked here.
uint32_t PatternCost(const SEncoderFuncList* funcs, const SMeBlock* block, const SSlice* slice, int32_t enc_stride,
                     int32_t ref_stride, int32_t x, int32_t y) {
  if (SearchesItself(slice) && !BlockCopyAllowed(x, y)) return kDisallowedPoint;
  return static_cast<uint32_t>(funcs->sDistortionFuncs.pfBlockSad[block->eBlockSize](
             block->pEncBlock, enc_stride, block->pColocatedRef + y * ref_stride + x, ref_stride)) +
         MvCostWhole(*block, x, y);
}

// Vector, reference pointer and cost change together, so that they describe the same position.
void SetBest(SMeBlock* block, int32_t x, int32_t y, uint32_t cost, int32_t ref_stride) {
  block->sBestMv = SMVUnitXY{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  block->pRefBlock = block->pColocatedRef + y * ref_stride + x;
  block->iBestCost = cost;
}

// Without feature storage the limit is the largest value, and CrossStage then returns at once for
// any lower cost.
uint32_t EarlyStopCost(const SMeBlock* block) {
  return block->pRefFeatures != nullptr ? block->pRefFeatures->uiFeatureThreshold[block->eBlockSize] : 0xFFFFFFFF;
}

// The cross stage of a combined pattern.
void CrossStage(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                int32_t ref_stride) {
  // Kept in the block because WelsCrossSearch and FeatureStage compare against it later.
  block->iEarlyStopCost = EarlyStopCost(block);
  if (block->iBestCost < block->iEarlyStopCost) return;
  // Entries 0 to 6 are the block sizes for other references, 7 to 13 the same sizes for the
  // picture referring to itself.
  const int32_t gain_entry = block->eBlockSize + (slice->pRefPic != nullptr && slice->pRefPic == slice->pCodedPic ? 7 : 0);
  // Added before the search and subtracted after it, so the entry grows by the saving: a cost
  // going from 900 to 640 adds 260.
  if (slice->bIbcActive) slice->iCrossSearchGain[gain_entry] += static_cast<int32_t>(block->iBestCost);
  WelsCrossSearch(funcs, block, slice, enc_stride, ref_stride);
  if (slice->bIbcActive) slice->iCrossSearchGain[gain_entry] -= static_cast<int32_t>(block->iBestCost);
}

// The feature stage of a combined pattern, when the cross stage ran and left
// the cost at or above iEarlyStopCost; skipped with intra block copy.
void FeatureStage(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                  int32_t ref_stride) {
  // Relies on iEarlyStopCost from CrossStage, which therefore has to run first.
  if (block->iBestCost < block->iEarlyStopCost) return;
  // When the search below is not run, this and the later subtraction cancel out.
  slice->iFeatureSearchGain += static_cast<int32_t>(block->iBestCost);
  if (!slice->bIbcActive && block->pRefFeatures != nullptr) {
    WelsFeatureSearch(funcs, block, slice, block->pRefFeatures, enc_stride, ref_stride);
  }
  slice->iFeatureSearchGain -= static_cast<int32_t>(block->iBestCost);
}

}  // namespace

void WelsHexagonSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                       int32_t ref_stride) {
  // With intra block copy a block may have no starting position yet; it is then left unchanged.
  if (block->pRefBlock == nullptr && slice->bIbcActive) return;
  const SPatternRange range = RangeOf(slice);
  int32_t x = block->sBestMv.iMvX, y = block->sBestMv.iMvY;
  uint32_t best = block->iBestCost;
  // The large hexagon, packed as cost * 8 + code: the start first on ties.
  uint64_t packed = static_cast<uint64_t>(best) << 3;
  for (int32_t i = 0; i < 6; ++i) {
    // Points carry codes 2 to 7 and the start carries 0. A start cost of 100 packs to 800; point 3
    // at cost 99 packs to 792 + 5 = 797 and wins, while point 0 at cost 100 packs to 802 and
    // loses.
    const uint64_t p = static_cast<uint64_t>(PatternCost(funcs, block, slice, enc_stride, ref_stride, x + kHexX[i], y + kHexY[i]))
                           << 3 | static_cast<uint64_t>(i + 2);
    packed = std::min(packed, p);
  }
  const int32_t code = static_cast<int32_t>(packed & 7);
  if (code != 0) {
    int32_t h = code - 2;
    x += kHexX[h];
    y += kHexY[h];
    best = static_cast<uint32_t>(packed >> 3);
    // The probe runs ahead of the best vector along the direction.
    int32_t px = x, py = y;
    int32_t failures = 0;
    // Walks on from the winning point. (x, y) is the best vector and (px, py) the centre being
    // probed; they coincide after a success and drift apart over failed rounds. At most 15 rounds
    // are run.
    for (int32_t round = 0; round < 15; ++round) {
      if (!range.Inside(x, y) || !range.Inside(px, py)) break;
      uint64_t round_best = static_cast<uint64_t>(best) << 3;
      for (int32_t c = 1; c <= 3; ++c) {
        // Tries the last direction and its two neighbours: for h = 0 these are 5, 0 and 1. The
        // other three points lead back to ground around the previous centre.
        const int32_t d = (h + c - 2 + 6) % 6;
        const uint64_t p =
            static_cast<uint64_t>(PatternCost(funcs, block, slice, enc_stride, ref_stride, px + kHexX[d], py + kHexY[d])) << 3 |
            static_cast<uint64_t>(c);
        round_best = std::min(round_best, p);
      }
      const int32_t won = static_cast<int32_t>(round_best & 7);
      if (won != 0) {
        failures = 0;
        // Turns to the winning direction, which also becomes the middle one of the next round.
        h = (h + won - 2 + 6) % 6;
        px += kHexX[h];
        py += kHexY[h];
        x = px;
        y = py;
        best = static_cast<uint32_t>(round_best >> 3);
        continue;
      }
      // A failed round still moves the probe one step on, which lets the walk cross a short
      // stretch of worse costs. The sixth failure in a row ends it.
      if (failures == 5) break;
      ++failures;
      px += kHexX[h];
      py += kHexY[h];
    }
  }
  // The square around the best vector: neighbours, then diagonals.
  uint64_t square = static_cast<uint64_t>(best) << 4;
  // The code needs four bits here, since the start and eight neighbours make nine values. The
  // start has code 0 and so wins ties again.
  for (int32_t i = 0; i < 8; ++i) {
    const uint64_t p =
        static_cast<uint64_t>(PatternCost(funcs, block, slice, enc_stride, ref_stride, x + kSquareX[i], y + kSquareY[i])) << 4 |
        static_cast<uint64_t>(i + 1);
    square = std::min(square, p);
  }
  const int32_t s = static_cast<int32_t>(square & 15);
  if (s != 0) {
    x += kSquareX[s - 1];
    y += kSquareY[s - 1];
  }
  // Runs even if no point won, which brings pRefBlock in line with the vector.
  SetBest(block, x, y, static_cast<uint32_t>(square >> 4), ref_stride);
  // No SATD is measured in this search, so the SAD-based cost fills the field.
  block->iBestSatdCost = block->iBestCost;
}

void WelsLineSearch_c(const SEncoderFuncList* funcs, SMeBlock* block, int32_t enc_stride, int32_t ref_stride,
                      int32_t min, int32_t max, bool vertical) {
  const uint8_t size = block->eBlockSize;
  const bool small_local = block->bLocalSearch && (size == BLOCK_4x4 || size == BLOCK_8x4 || size == BLOCK_4x8);
  // The small blocks of a local search keep the best vector's other coordinate; for the rest the
  // line runs through 0.
  const int32_t other = small_local ? (vertical ? block->sBestMv.iMvX : block->sBestMv.iMvY) : 0;
  // The fixed coordinate adds the same cost at every position, so it is looked up once.
  const uint32_t other_cost = vertical ? MvdCost(*block, -block->sPredMv.iMvX) : MvdCost(*block, -block->sPredMv.iMvY);
  const PSampleSadSatdCostFunc sad = funcs->sDistortionFuncs.pfBlockSad[size];
  uint32_t best = 0xFFFFFFFF;
  int32_t best_pos = min;
  for (int32_t pos = min; pos < max; ++pos) {
    const int32_t x = vertical ? other : pos, y = vertical ? pos : other;
    // Positions are whole samples and the predictor is in quarter samples: position -20 against
    // predictor -72 gives -80 + 72 = -8.
    const int32_t moving = vertical ? 4 * pos - block->sPredMv.iMvY : 4 * pos - block->sPredMv.iMvX;
    const uint32_t cost = static_cast<uint32_t>(sad(block->pEncBlock, enc_stride,
                                                    block->pColocatedRef + y * ref_stride + x, ref_stride)) +
                          MvdCost(*block, moving) + other_cost;
    // The strict comparison keeps the lowest position among equal costs.
    if (cost < best) {
      best = cost;
      best_pos = pos;
    }
  }
  // An empty range, or a line without a cheaper position, leaves the block as it was.
  if (min < max && best < block->iBestCost) {
    SetBest(block, vertical ? other : best_pos, vertical ? best_pos : other, best, ref_stride);
  }
}

// A block copy's lines stop short of the macroblock's own rows and
// columns: the vertical one 17 rows up, the horizontal one 17 columns left,
// each narrowed around the best vector for the small blocks of a local
// search; a horizontal line below row 0 has no coded position.
void WelsCrossSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                     int32_t ref_stride) {
  SPatternRange range = RangeOf(slice);
  const bool itself = SearchesItself(slice);
  const uint8_t size = block->eBlockSize;
  const bool narrow = block->bLocalSearch && slice->bIbcActive &&
                      (size == BLOCK_4x4 || size == BLOCK_8x4 || size == BLOCK_4x8);
  const auto narrowed = [](int32_t* min, int32_t* max, int32_t at) {
    // A quarter of the range on each side, computed before either bound moves: -64 to 64 around 10
    // gives d = 32 and the range -22 to 42.
    const int32_t d = (*max - *min) >> 2;
    *max = std::min(*max, at + d);
    *min = std::max(*min, at - d);
  };
  // The maximum is exclusive, so -16 makes -17 the last row tried.
  if (itself && range.iMaxY >= -15) range.iMaxY = -16;
  if (narrow) narrowed(&range.iMinY, &range.iMaxY, block->sBestMv.iMvY);
  funcs->pfVerticalLineSearch(funcs, block, enc_stride, ref_stride, range.iMinY, range.iMaxY, true);
  if (itself && range.iMaxX >= -15) range.iMaxX = -16;
  // Uses the vector as the vertical line left it, so this has to follow that search.
  if (narrow) narrowed(&range.iMinX, &range.iMaxX, block->sBestMv.iMvX);
  // A good enough vertical result saves the horizontal line.
  if (block->iBestCost < block->iEarlyStopCost) return;
  if (itself && block->bLocalSearch && block->sBestMv.iMvY > 0 &&
      (size == BLOCK_4x4 || size == BLOCK_8x4 || size == BLOCK_4x8))
    return;
  funcs->pfHorizontalLineSearch(funcs, block, enc_stride, ref_stride, range.iMinX, range.iMaxX, false);
}

// The diamond comes first because CrossStage decides from the cost it leaves.
void WelsDiamondCrossSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                            int32_t ref_stride) {
  WelsDiamondSearch(funcs, block, slice, enc_stride, ref_stride);
  CrossStage(funcs, block, slice, enc_stride, ref_stride);
}

void WelsHexagonCrossSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                            int32_t ref_stride) {
  // May return without a result when a block copy has no start; the cross stage still follows.
  WelsHexagonSearch(funcs, block, slice, enc_stride, ref_stride);
  CrossStage(funcs, block, slice, enc_stride, ref_stride);
}

void WelsDiamondCrossFeatureSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice,
                                   int32_t enc_stride, int32_t ref_stride) {
  // Includes CrossStage, which sets the limit that FeatureStage tests.
  WelsDiamondCrossSearch(funcs, block, slice, enc_stride, ref_stride);
  FeatureStage(funcs, block, slice, enc_stride, ref_stride);
}

void WelsHexagonCrossFeatureSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice,
                                   int32_t enc_stride, int32_t ref_stride) {
  WelsHexagonCrossSearch(funcs, block, slice, enc_stride, ref_stride);
  FeatureStage(funcs, block, slice, enc_stride, ref_stride);
}

}  // namespace wels
