/*
 * Prices block positions as SAD plus vector cost and keeps the cheapest, with SMeBlock carrying
 * the state from step to step. WelsMotionSearch picks a start, writes it as position, reference
 * pointer and cost into the block, and lets the pattern in the function table improve those
 * fields. The vector is in whole samples up to that point and in quarter samples afterwards, so
 * the steps cannot be reordered. When a slice searches the picture being coded, each stage also
 * has to reject positions not coded yet. The zero and hint entries skip the search and price one
 * fixed position.
 */
#include "codec/encoder/integer_search.h"

#include <algorithm>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/sub_pel_search.h"

namespace wels {

// Indexed by iSubPelRefine: level 5 gives {1, 2}, one half-sample round and two quarter-sample
// rounds.
const uint8_t g_kuiSubPelRefineRounds[8][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 2}};

namespace {

struct SRange {
  int32_t iMinX, iMinY, iMaxX, iMaxY;  // whole samples; clips take both ends, patterns exclude the maximum
  // With iMinX = -8 and iMaxX = 8, x = -8 is inside and x = 8 is not, although a clipped start may
  // be 8.
  bool Inside(int32_t x, int32_t y) const { return x >= iMinX && x < iMaxX && y >= iMinY && y < iMaxY; }
};

// The range of the slice's searches: the copy window when they run on the
// picture being coded.
SRange InterRange(const SSlice* slice) {
  if (SearchesItself(slice))
    return {slice->sIbcMvMin.iMvX, slice->sIbcMvMin.iMvY, slice->sIbcMvMax.iMvX, slice->sIbcMvMax.iMvY};
  return {slice->sMvMin.iMvX, slice->sMvMin.iMvY, slice->sMvMax.iMvX, slice->sMvMax.iMvY};
}

// Marks a block copy start that points at samples not coded yet. It is large enough that an
// ordinary cost of an allowed candidate or hint replaces it through the usual "less than" test.
constexpr uint32_t kDisallowedStart = 0x7FFFFFFF;

// Halves round upwards: 5 gives 1, 6 gives 2, -6 gives -1 and -7 gives -2. A value clipped to 4 *
// max rounds to max, so rounding after the clip stays within the range.
int32_t RoundToWhole(int32_t quarter) { return (quarter + 2) >> 2; }

uint32_t SadAt(const SEncoderFuncList* funcs, const SMeBlock* block, int32_t enc_stride, int32_t ref_stride,
               int32_t x, int32_t y) {
  return static_cast<uint32_t>(funcs->sDistortionFuncs.pfBlockSad[block->eBlockSize](
      block->pEncBlock, enc_stride, block->pColocatedRef + y * ref_stride + x, ref_stride));
}

// The cost of a whole-sample position.
uint32_t WholeCost(const SEncoderFuncList* funcs, const SMeBlock* block, int32_t enc_stride, int32_t ref_stride,
                   int32_t x, int32_t y) {
  return SadAt(funcs, block, enc_stride, ref_stride, x, y) + MvCostWhole(*block, x, y);
}

SMVUnitXY Mv(int32_t x, int32_t y) { return SMVUnitXY{static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

// The whole-sample start for the pattern and, separately, the quarter-sample winner. The two can
// be different positions, because the first is rounded and may then give way to the zero vector.
struct SStart {
  int32_t iX, iY;  // whole samples
  uint32_t uiCost;
  // The quarter-sample winner, kept for the refinement.
  bool bQuarter = false;
  // Meaningful only when bQuarter is set; WholeStart leaves these at their defaults.
  int32_t iQx = 0, iQy = 0;
  uint32_t uiQCost = 0;
};

// The start among the clipped predictor and the candidates at quarter
// precision, then the zero vector.
SStart QuarterStart(const SEncoderFuncList* funcs, const SMeBlock* block, const SSlice* slice, const SRange& r,
                    int32_t candidates, int32_t enc_stride, int32_t ref_stride, uint8_t* scratch) {
  // Prices one quarter-sample position. The calls share one scratch buffer, so a prediction is
  // used up before the next call; the stride comes back from the predictor function together with
  // the block.
  const auto cost_at = [&](int32_t qx, int32_t qy) {
    int32_t stride;
    const uint8_t* pred = PredictQuarterBlock(funcs, block, ref_stride, qx, qy, scratch, &stride);
    return static_cast<uint32_t>(funcs->sDistortionFuncs.pfBlockSad[block->eBlockSize](block->pEncBlock, enc_stride,
                                                                                        pred, stride)) +
           MvCostQuarter(*block, qx, qy);
  };
  const int32_t px = std::clamp<int32_t>(block->sPredMv.iMvX, 4 * r.iMinX, 4 * r.iMaxX);
  const int32_t py = std::clamp<int32_t>(block->sPredMv.iMvY, 4 * r.iMinY, 4 * r.iMaxY);
  const uint32_t pred_cost = cost_at(px, py);
  int32_t bx = px, by = py;
  uint32_t best = pred_cost;
  for (int32_t i = 0; i < candidates; ++i) {
    const SMVUnitXY c = slice->sMvCandidates[i];
    // Skips the predictor, already priced, and the zero vector, which gets its own test below. The
    // test looks at the candidate before clipping, so one that only clips onto the predictor is
    // priced again and cannot win, as the comparison is strict.
    if ((c.iMvX == px && c.iMvY == py) || (c.iMvX == 0 && c.iMvY == 0)) continue;
    const int32_t cx = std::clamp<int32_t>(c.iMvX, 4 * r.iMinX, 4 * r.iMaxX);
    const int32_t cy = std::clamp<int32_t>(c.iMvY, 4 * r.iMinY, 4 * r.iMaxY);
    const uint32_t cost = cost_at(cx, cy);
    if (cost < best) {
      best = cost;
      bx = cx;
      by = cy;
    }
  }
  SStart s;
  s.bQuarter = true;
  s.iQx = bx;
  s.iQy = by;
  s.uiQCost = best;
  s.iX = RoundToWhole(bx);
  s.iY = RoundToWhole(by);
  // The low two bits of both components are zero only at a whole-sample position. (8, -4) reuses
  // the cost just found, while (6, 4) rounds to (2, 1) and has to be priced anew.
  s.uiCost = ((bx | by) & 3) == 0 ? best : WholeCost(funcs, block, enc_stride, ref_stride, s.iX, s.iY);
  if (s.iX == 0 && s.iY == 0) return s;
  // The zero vector competes with the whole-sample start only; the quarter-sample winner stays as
  // it was. A predictor of zero has been priced already, so its cost is reused.
  const uint32_t zero = px == 0 && py == 0 ? pred_cost : SadAt(funcs, block, enc_stride, ref_stride, 0, 0) +
                                                             MvCostQuarter(*block, 0, 0);
  if (zero < s.uiCost) {
    s.iX = 0;
    s.iY = 0;
    s.uiCost = zero;
  }
  return s;
}

// The start among the rounded predictor and the rounded candidates.
// A block copy evaluates no position outside the coded area.
SStart WholeStart(const SEncoderFuncList* funcs, const SMeBlock* block, const SSlice* slice, const SRange& r,
                  int32_t candidates, int32_t enc_stride, int32_t ref_stride) {
  const bool itself = SearchesItself(slice);
  SStart s;
  s.iX = std::clamp(RoundToWhole(block->sPredMv.iMvX), r.iMinX, r.iMaxX);
  s.iY = std::clamp(RoundToWhole(block->sPredMv.iMvY), r.iMinY, r.iMaxY);
  // A disallowed predictor still supplies the position, but with the marker cost, so its samples
  // are not read.
  s.uiCost = itself && !BlockCopyAllowed(s.iX, s.iY) ? kDisallowedStart
                                                     : WholeCost(funcs, block, enc_stride, ref_stride, s.iX, s.iY);
  const int32_t px = s.iX, py = s.iY;
  for (int32_t i = 0; i < candidates; ++i) {
    const int32_t cx = std::clamp(RoundToWhole(slice->sMvCandidates[i].iMvX), r.iMinX, r.iMaxX);
    const int32_t cy = std::clamp(RoundToWhole(slice->sMvCandidates[i].iMvY), r.iMinY, r.iMaxY);
    // Duplicates are detected after rounding and clipping here, and against the predictor only.
    // Two equal candidates are both priced, and the first one stands.
    if ((cx == px && cy == py) || (itself && !BlockCopyAllowed(cx, cy))) continue;
    const uint32_t cost = WholeCost(funcs, block, enc_stride, ref_stride, cx, cy);
    if (cost < s.uiCost) {
      s.uiCost = cost;
      s.iX = cx;
      s.iY = cy;
    }
  }
  return s;
}

// Puts x in the low and y in the high 16 bits: (-16, -8) becomes 0xFFF8FFF0. Narrowing to 16 bits
// first matters, since the sign bits of a negative x would otherwise overwrite y.
uint32_t PackRange(int32_t x, int32_t y) {
  return static_cast<uint32_t>(static_cast<uint16_t>(x)) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16;
}

}  // namespace

bool SearchesItself(const SSlice* slice) {
  return slice->bIbcActive && slice->pRefPic != nullptr && slice->pRefPic == slice->pCodedPic;
}

// On entry iSearchThreshold is the cost below which the pattern is skipped; on exit it may hold a
// result instead. A caller that reuses the block has to set it again.
void WelsMotionSearch(sWelsEncCtx*, const SEncoderFuncList* funcs, SDqLayer* layer, SMeBlock* block, SSlice* slice) {
  const SWelsSvcCodingParam* param = block->pParam;
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t ref_stride = layer->iCsStride[0];
  // A block copy moves in whole samples.
  const bool itself = SearchesItself(slice);
  const bool sub_pel = param->iSubPelRefine > 1 && block->bSubPelSearch && !itself;
  int32_t candidates = slice->uiMvCandidateNum;
  if (param->bThoroughMe && candidates > 4) candidates = 4;
  const SRange range = InterRange(slice);
  SMbCache* cache = &slice->sMbCacheInfo;

  // Quarter-sample pricing is left out for block copies, so only WholeStart has to deal with
  // disallowed positions.
  SStart start = param->iSubPelRefine > 2 && !itself
                     ? QuarterStart(funcs, block, slice, range, candidates, enc_stride, ref_stride,
                                    cache->pBufferInterPredMe)
                     : WholeStart(funcs, block, slice, range, candidates, enc_stride, ref_stride);
  if (!block->bLocalSearch) {
    int32_t cost = 0;
    const PSampleSadSatdCostFunc sad = funcs->sDistortionFuncs.pfBlockSad[block->eBlockSize];
    // The hint is in whole samples and must be strictly cheaper than the start. The cost is read
    // only after the check has returned true.
    if (funcs->pfCheckDirectionalMv(sad, block, PackRange(range.iMinX, range.iMinY),
                                    PackRange(range.iMaxX, range.iMaxY), enc_stride, ref_stride, &cost) &&
        static_cast<uint32_t>(cost) < start.uiCost &&
        (!itself || BlockCopyAllowed(block->sHintMv.iMvX, block->sHintMv.iMvY))) {
      start.iX = block->sHintMv.iMvX;
      start.iY = block->sHintMv.iMvY;
      start.uiCost = static_cast<uint32_t>(cost);
    }
  }
  // A null pointer records that no allowed start was found. The diamond tests it before touching
  // the reference, and so does the end of this function.
  block->pRefBlock =
      start.uiCost == kDisallowedStart ? nullptr : block->pColocatedRef + start.iY * ref_stride + start.iX;
  block->sBestMv = Mv(start.iX, start.iY);
  block->iBestCost = start.uiCost;
  // The pattern reads sBestMv, pRefBlock and iBestCost as its start, so they have to be set first.
  // A start already below the threshold is kept as it is unless bThoroughMe is set.
  if (param->bThoroughMe || static_cast<int64_t>(block->iBestCost) >= block->iSearchThreshold)
    funcs->pfSearchMethod[block->eBlockSize](funcs, block, slice, enc_stride, ref_stride);
  // From here on the vector is in quarter samples, as the refinement and the SATD cost expect: (3,
  // -2) becomes (12, -8).
  block->sBestMv = Mv(4 * block->sBestMv.iMvX, 4 * block->sBestMv.iMvY);
  block->iBestSatdCost = block->iBestCost;

  if (sub_pel) {
    // The pattern began from the rounded position, so the unrounded winner may still be cheaper
    // than what it found. Refinement then starts from that one.
    if (start.bQuarter && start.uiQCost < block->iBestCost) {
      block->sBestMv = Mv(start.iQx, start.iQy);
      block->iBestCost = block->iBestSatdCost = start.uiQCost;
    }
    SSubPelBuffers buffers;
    WelsInitSubPelBuffers(&buffers, cache, 0);
    const uint8_t* rounds = g_kuiSubPelRefineRounds[param->iSubPelRefine & 7];
    WelsSubPelRefine(slice, funcs, block, &buffers, nullptr, enc_stride, ref_stride, rounds[0], rounds[1], false);
    return;
  }
  // Only a block copy gets here with a null pointer, and sub_pel is off for those. Both outputs
  // take the marker, so this block loses against an ordinary cost.
  if (block->pRefBlock == nullptr) {
    block->iBestSatdCost = kDisallowedStart;
    block->iSearchThreshold = kDisallowedStart;
    return;
  }
  funcs->pfCalculateSatd(funcs->sDistortionFuncs.pfBlockSatd[block->eBlockSize], block, enc_stride, ref_stride);
}

// The one position is priced without consulting the slice's range or the predictor's position.
// iBestSatdCost is preset to the SAD cost because the function behind pfCalculateSatd may leave it
// untouched.
void WelsMotionSearchZero(sWelsEncCtx*, const SEncoderFuncList* funcs, SDqLayer* layer, SMeBlock* block,
                          SSlice*) {
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t ref_stride = layer->iCsStride[0];
  block->sBestMv = Mv(0, 0);
  block->pRefBlock = block->pColocatedRef;
  block->iBestCost = WholeCost(funcs, block, enc_stride, ref_stride, 0, 0);
  block->iBestSatdCost = block->iBestCost;
  funcs->pfCalculateSatd(funcs->sDistortionFuncs.pfBlockSatd[block->eBlockSize], block, enc_stride, ref_stride);
}

// Takes sHintMv as given, in whole samples, with no range check, so it has to point at readable
// reference samples. The vector is scaled by four before the SATD step, which prices it in quarter
// samples: a hint of (0, -12) is stored as (0, -48).
void WelsMotionSearchHint(sWelsEncCtx*, const SEncoderFuncList* funcs, SDqLayer* layer, SMeBlock* block,
                          SSlice*) {
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t ref_stride = layer->iCsStride[0];
  const int32_t x = block->sHintMv.iMvX, y = block->sHintMv.iMvY;
  block->pRefBlock = block->pColocatedRef + y * ref_stride + x;
  block->iBestCost = WholeCost(funcs, block, enc_stride, ref_stride, x, y);
  block->iBestSatdCost = block->iBestCost;
  block->sBestMv = Mv(4 * x, 4 * y);
  funcs->pfCalculateSatd(funcs->sDistortionFuncs.pfBlockSatd[block->eBlockSize], block, enc_stride, ref_stride);
}

// Expects sBestMv in whole samples and iBestCost as the cost at that position.
void WelsDiamondSearch(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice, int32_t enc_stride,
                       int32_t ref_stride) {
  if (block->pRefBlock == nullptr) return;
  const SRange range = InterRange(slice);
  const bool itself = SearchesItself(slice);
  const PSampleSadCrossFunc cross = funcs->sDistortionFuncs.pfBlockSadCross[block->eBlockSize];
  int32_t x = block->sBestMv.iMvX, y = block->sBestMv.iMvY;
  uint32_t best = block->iBestCost;
  constexpr int8_t kDx[4] = {0, 0, -1, 1};
  constexpr int8_t kDy[4] = {-1, 1, 0, 0};
  // Only the centre is tested against the range. A start clipped to the maximum runs no round and
  // keeps its cost.
  for (int32_t round = 0; round < 16 && range.Inside(x, y); ++round) {
    alignas(16) int32_t sads[4];
    cross(block->pEncBlock, enc_stride, block->pColocatedRef + y * ref_stride + x, ref_stride, sads);
    // Up and left of an allowed position are allowed too, so only down and right need the copy
    // test; up is checked against the top of the window. From (0, -16), a step down to (0, -15) is
    // refused. The substitute SAD loses to ordinary costs and leaves room to add the vector cost
    // without wrapping.
    if (itself) {
      if (y - 1 < range.iMinY) sads[0] = 0x3FFFFFFF;
      if (!BlockCopyAllowed(x, y + 1)) sads[1] = 0x3FFFFFFF;
      if (!BlockCopyAllowed(x + 1, y)) sads[3] = 0x3FFFFFFF;
    }
    int32_t move = -1;
    for (int32_t m = 0; m < 4; ++m) {
      // best drops within the round, so the cheapest neighbour wins, and the earlier one on a tie.
      // Each move strictly lowers the cost, so the walk cannot return to an earlier centre.
      const uint32_t cost = static_cast<uint32_t>(sads[m]) + MvCostWhole(*block, x + kDx[m], y + kDy[m]);
      if (cost < best) {
        best = cost;
        move = m;
      }
    }
    if (move < 0) break;
    x += kDx[move];
    y += kDy[move];
  }
  block->sBestMv = Mv(x, y);
  block->pRefBlock = block->pColocatedRef + y * ref_stride + x;
  block->iBestCost = block->iBestSatdCost = best;
}

// With a SATD of 300 and a vector cost of 20, iSearchThreshold becomes 300 and iBestSatdCost 320.
// iBestCost keeps the SAD-based value.
void WelsCalculateSatdCost(PSampleSadSatdCostFunc satd, SMeBlock* block, int32_t enc_stride, int32_t ref_stride) {
  block->iSearchThreshold = satd(block->pEncBlock, enc_stride, block->pRefBlock, ref_stride);
  block->iBestSatdCost =
      static_cast<uint32_t>(block->iSearchThreshold) + MvCostQuarter(*block, block->sBestMv.iMvX, block->sBestMv.iMvY);
}

// Leaves iBestSatdCost at the SAD-based cost the entry functions stored beforehand, and
// iSearchThreshold as the caller set it.
void WelsCalculateSatdNothing(PSampleSadSatdCostFunc, SMeBlock*, int32_t, int32_t) {}

bool SetMeMethod(uint8_t method, PSearchMethodFunc* slot) {
  switch (method) {
    case ME_DIA:
      *slot = WelsDiamondSearch;
      return true;
    case ME_CROSS:
      *slot = WelsCrossSearch;
      return true;
    case ME_DIA_CROSS:
      *slot = WelsDiamondCrossSearch;
      return true;
    case ME_HEX:
      *slot = WelsHexagonSearch;
      return true;
    case ME_HEX_CROSS:
      *slot = WelsHexagonCrossSearch;
      return true;
    case ME_DIA_CROSS_FME:
      *slot = WelsDiamondCrossFeatureSearch;
      return true;
    case ME_HEX_CROSS_FME:
      *slot = WelsHexagonCrossFeatureSearch;
      return true;
    // The slot is filled here too, so it holds a callable pattern even if the caller ignores the
    // false result.
    default:
      *slot = WelsDiamondSearch;
      return false;
  }
}

}  // namespace wels
