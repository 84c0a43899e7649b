/*
 * Predicts motion vectors from neighbouring blocks as H.264 does and records the chosen ones for
 * the blocks that follow. Both halves work on a prediction cache six entries wide, with the
 * neighbours above in its first row and those to the left in its first column. The predictors read
 * it, and the update functions must fill it before the next partition is predicted. PredictMv
 * holds the general rule; the 16x8, 8x16 and skip forms try their own shortcuts first. The slice,
 * where given, collects candidates for the search.
 */
#include "codec/encoder/mv_pred.h"

#include <assert.h>

#include <algorithm>

#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"

namespace wels {

// Block k in coding order sits at 6 * (row + 1) + column + 1, which leaves room for the
// neighbours. Block 3, at row 1 and column 1, is entry 14.
const uint8_t g_kuiCacheIndexOfBlock[16] = {7, 8, 13, 14, 9, 10, 15, 16, 19, 20, 25, 26, 21, 22, 27, 28};
// The same order mapped to plain rows of four, as the macroblock's own vectors are stored: block 3
// is index 5.
const uint8_t g_kuiRasterIndexOfBlock[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

namespace {

constexpr int32_t kCacheStride = 6;
const SMVUnitXY kIbcOtherReference = {-64, -64};

struct Neighbour {
  SMVUnitXY mv;
  int8_t ref;
};

Neighbour At(const SMvPredCache* cache, int32_t entry) {
  return {cache->sMvCache[entry], cache->iRefIndexCache[entry]};
}

bool Collecting(const SSlice* slice) { return slice != nullptr && slice->bCollectMvCandidates; }

// The slice's candidates are bounded by their array: the ones past it are
// dropped (the search only tries the first few).
void AppendCandidate(SSlice* slice, SMVUnitXY mv) {
  assert(slice->uiMvCandidateNum < kMaxMvCandidates);
  if (slice->uiMvCandidateNum >= kMaxMvCandidates) return;
  slice->sMvCandidates[slice->uiMvCandidateNum++] = mv;
}

// The sum is formed in 32 bits because three 16-bit components can exceed their type. For 3, -5
// and 8 it is 6, and taking away -5 and 8 leaves 3.
int16_t Median(int16_t a, int16_t b, int16_t c) {
  const int32_t sum = a + b + c;
  return static_cast<int16_t>(sum - std::min({a, b, c}) - std::max({a, b, c}));
}

void FillCache(SMvPredCache* cache, int32_t entry, int32_t width, int32_t height, int8_t ref, SMVUnitXY mv) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      cache->sMvCache[entry + kCacheStride * y + x] = mv;
      cache->iRefIndexCache[entry + kCacheStride * y + x] = ref;
    }
  }
}

// Unlike the cache, the macroblock's array has no border, so its rows are 4 apart instead of 6.
void FillMbMv(SMB* mb, int32_t k, int32_t width, int32_t height, SMVUnitXY mv) {
  const int32_t raster = g_kuiRasterIndexOfBlock[k];
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) mb->sMv[raster + 4 * y + x] = mv;
  }
}

// A partition of width x height 4x4 blocks at block k, into the cache and
// the macroblock's vectors.
void UpdateMb(SMvPredCache* cache, SMB* mb, int32_t k, int32_t width, int32_t height, int8_t ref, SMVUnitXY mv) {
  FillCache(cache, g_kuiCacheIndexOfBlock[k], width, height, ref, mv);
  FillMbMv(mb, k, width, height, mv);
}

}  // namespace

// The cache has to mark above-right blocks that are not coded yet as REF_NOT_AVAIL, since nothing
// here checks the coding order. For block 0 with width 4 the neighbours are entries 6, 1 and 5,
// with 0 as the fallback.
void PredictMv(const SMvPredCache* cache, int32_t k, int32_t width, int8_t ref, SMVUnitXY* mv, SSlice* slice) {
  const int32_t c = g_kuiCacheIndexOfBlock[k];
  Neighbour left = At(cache, c - 1);
  Neighbour top = At(cache, c - kCacheStride);
  Neighbour top_right = At(cache, c - kCacheStride + width);
  // Only a missing above-right block gives way to the above-left one.
  if (top_right.ref == REF_NOT_AVAIL) top_right = At(cache, c - kCacheStride - 1);

  if (slice != nullptr) {
    // When the picture is its own reference, neighbours with another reference, missing ones
    // included, get a fixed vector. Only the local copies change, and this must come before the
    // candidates and the median use them.
    if (slice->pRefPic != nullptr && slice->pRefPic == slice->pCodedPic) {
      for (Neighbour* n : {&left, &top, &top_right}) {
        if (n->ref != ref) n->mv = kIbcOtherReference;
      }
    }
    if (Collecting(slice)) {
      for (const Neighbour* n : {&left, &top, &top_right}) AppendCandidate(slice, n->mv);
    }
  }

  // With only the left neighbour present its vector is taken whatever its reference; the median
  // would mix in vectors of missing blocks.
  if (top.ref == REF_NOT_AVAIL && top_right.ref == REF_NOT_AVAIL && left.ref != REF_NOT_AVAIL) {
    *mv = left.mv;
    return;
  }
  const bool left_matches = left.ref == ref, top_matches = top.ref == ref, top_right_matches = top_right.ref == ref;
  // Exactly one match decides the vector. With none, two or three, the median is taken per
  // component, so x and y may come from different neighbours.
  const int matches = left_matches + top_matches + top_right_matches;
  if (matches == 1) {
    *mv = left_matches ? left.mv : (top_matches ? top.mv : top_right.mv);
    return;
  }
  mv->iMvX = Median(left.mv.iMvX, top.mv.iMvX, top_right.mv.iMvX);
  mv->iMvY = Median(left.mv.iMvY, top.mv.iMvY, top_right.mv.iMvY);
  // Only the median is added here, because the earlier returns give a vector that is already among
  // the three collected above.
  if (Collecting(slice)) AppendCandidate(slice, *mv);
}

void PredictMv8x16(const SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY* mv, SSlice* slice) {
  // The left half prefers the left neighbour, the right half the above-right one. A shortcut that
  // hits returns without collecting candidates.
  if (k == 0) {
    if (cache->iRefIndexCache[6] == ref) {
      *mv = cache->sMvCache[6];
      return;
    }
  } else {
    const int8_t top_right = cache->iRefIndexCache[5];
    if (top_right != REF_NOT_AVAIL && top_right == ref) {
      *mv = cache->sMvCache[5];
      return;
    }
    // Entry 2 lies above-left of the right half and is considered only when the above-right block
    // is missing, the same fallback as in PredictMv.
    if (top_right == REF_NOT_AVAIL && cache->iRefIndexCache[2] == ref) {
      *mv = cache->sMvCache[2];
      return;
    }
  }
  PredictMv(cache, k, 2, ref, mv, slice);
}

void PredictMv16x8(const SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY* mv, SSlice* slice) {
  const int32_t entry = k == 0 ? 1 : 18;  // above block 0, left of block 8
  if (cache->iRefIndexCache[entry] == ref) {
    *mv = cache->sMvCache[entry];
    return;
  }
  PredictMv(cache, k, 4, ref, mv, slice);
}

// With ibc the slice must not be null: its candidate list is emptied and PredictMv may fill it
// again. The zero-vector rule of PredictSkipMv does not apply on that path, and the other path
// leaves the slice untouched.
void PredictSkipVector(const SMvPredCache* cache, bool ibc, SSlice* slice, SMVUnitXY* mv) {
  if (!ibc) {
    PredictSkipMv(cache, mv);
    return;
  }
  slice->uiMvCandidateNum = 0;
  PredictMv(cache, 0, 4, 0, mv, slice);
}

void PredictSkipMv(const SMvPredCache* cache, SMVUnitXY* mv) {
  const Neighbour top = At(cache, 1);
  const Neighbour left = At(cache, 6);
  const auto still_ref0 = [](const Neighbour& n) { return n.ref == 0 && n.mv.iMvX == 0 && n.mv.iMvY == 0; };
  // The skip vector is zero when the above or left neighbour is missing, or when either rests at
  // zero with reference 0. Otherwise it is the 16x16 prediction for reference 0, made without a
  // slice so that no candidates are collected.
  if (top.ref == REF_NOT_AVAIL || left.ref == REF_NOT_AVAIL || still_ref0(top) || still_ref0(left)) {
    *mv = {0, 0};
    return;
  }
  PredictMv(cache, 0, 4, 0, mv, nullptr);
}

void UpdateMbMv16x16(SMvPredCache* cache, SMB* mb, int32_t, int8_t ref, SMVUnitXY mv) {
  UpdateMb(cache, mb, 0, 4, 4, ref, mv);
  for (int32_t q = 0; q < 4; ++q) mb->pRefIndex[q] = ref;
}

void UpdateMbMv16x8(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv) {
  UpdateMb(cache, mb, k, 4, 2, ref, mv);
  // There is one reference index per 8x8 quadrant: k = 0 sets quadrants 0 and 1, k = 8 sets 2 and
  // 3.
  mb->pRefIndex[k / 4] = mb->pRefIndex[k / 4 + 1] = ref;
}

void UpdateMbMv8x16(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv) {
  UpdateMb(cache, mb, k, 2, 4, ref, mv);
  // Here the quadrants lie one above the other: k = 0 sets 0 and 2, k = 4 sets 1 and 3.
  mb->pRefIndex[k / 4] = mb->pRefIndex[k / 4 + 2] = ref;
}

// The sub-16x16 shapes (width x height in 4x4 blocks): the decided form and
// the trial form, which covers the same cache entries.
#define WELS_PARTITION_UPDATES(name, width, height)                                          \
  void UpdateMbMv##name(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv) { \
    UpdateMb(cache, mb, k, width, height, ref, mv);                                          \
  }                                                                                          \
  void UpdateCacheMv##name(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv) {       \
    FillCache(cache, g_kuiCacheIndexOfBlock[k], width, height, ref, mv);                     \
  }
// Neither generated form writes mb->pRefIndex, so the caller has to set the quadrant's reference
// index itself.
WELS_PARTITION_UPDATES(8x8, 2, 2)
WELS_PARTITION_UPDATES(8x4, 2, 1)
WELS_PARTITION_UPDATES(4x8, 1, 2)
WELS_PARTITION_UPDATES(4x4, 1, 1)
#undef WELS_PARTITION_UPDATES

void UpdateCacheMv16x8(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv) {
  // Only the cache changes, so a later partition can be predicted from a trial vector while the
  // macroblock keeps its stored ones.
  FillCache(cache, g_kuiCacheIndexOfBlock[k], 4, 2, ref, mv);
}
void UpdateCacheMv8x16(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv) {
  FillCache(cache, g_kuiCacheIndexOfBlock[k], 2, 4, ref, mv);
}

}  // namespace wels
