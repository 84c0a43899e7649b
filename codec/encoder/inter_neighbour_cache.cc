/*
 * Gathers what the neighbouring macroblocks offer for motion prediction into one cache before a
 * macroblock is searched. Both public entry points run the same fill and differ only in whether
 * background skips count. The cache is a grid six entries wide, with neighbours in its top row and
 * left column.
 */
#include "codec/encoder/inter_neighbour_cache.h"

#include "codec/encoder/macroblock.h"
#include "codec/encoder/mv_pred.h"

namespace wels {
namespace {

// The above-left, above, above-right and left neighbours: their flag, the
// cache entries they fill with (their 4x4 block, their quadrant).
struct SNeighbourFill {
  uint8_t uiFlag;
  uint8_t uiCount;
  uint8_t uiEntry[4];
  uint8_t uiBlock[4];
  uint8_t uiQuadrant[4];
};
// Left entries step by 6, one grid row each: entry 12 takes block 7, the right end of the
// neighbour's second row, in quadrant 1.
constexpr SNeighbourFill kFills[4] = {
    {TOPLEFT_MB_POS, 1, {0}, {15}, {3}},
    {TOP_MB_POS, 4, {1, 2, 3, 4}, {12, 13, 14, 15}, {2, 2, 3, 3}},
    {TOPRIGHT_MB_POS, 1, {5}, {12}, {2}},
    {LEFT_MB_POS, 4, {6, 12, 18, 24}, {3, 7, 11, 15}, {1, 1, 3, 3}},
};

void Fill(SMvPredCache* cache, const SMB* mb, int32_t mb_width, const int8_t* background) {
  // Same order as kFills; mb must point into a raster-ordered array, since neighbours are reached
  // by pointer offset.
  const int32_t offsets[4] = {-mb_width - 1, -mb_width, -mb_width + 1, -1};
  for (int32_t n = 0; n < 4; ++n) {
    const SNeighbourFill& f = kFills[n];
    const bool available = (mb->uiNeighbourFlags & f.uiFlag) != 0;
    const SMB* neighbour = available ? mb + offsets[n] : nullptr;
    const bool inter = neighbour != nullptr && (neighbour->uiMbType & MB_TYPE_INTER_MASK) != 0;
    for (int32_t i = 0; i < f.uiCount; ++i) {
      cache->sMvCache[f.uiEntry[i]] = inter ? neighbour->sMv[f.uiBlock[i]] : SMVUnitXY{0, 0};
      // Intra and unavailable neighbours both get a zero vector, so only the reference index tells
      // them apart.
      cache->iRefIndexCache[f.uiEntry[i]] =
          inter ? neighbour->pRefIndex[f.uiQuadrant[i]] : available ? REF_INTRA : REF_NOT_AVAIL;
    }
    cache->iNeighbourCost[n] = inter ? *neighbour->pSadCost : 0;
    const bool skip = neighbour != nullptr && neighbour->uiMbType == MB_TYPE_SKIP &&
                      (background == nullptr || background[neighbour->iMbIdx] == 0);
    // The flag separates a real SAD of 0 from no skip.
    cache->bNeighbourSkipSadValid[n] = skip;
    cache->iNeighbourSkipSad[n] = skip ? cache->pCurSkipSad[offsets[n]] : 0;
  }
  // Blocks whose neighbours are not coded yet.
  for (const uint8_t entry : {9, 11, 17, 21, 23}) {
    cache->sMvCache[entry] = SMVUnitXY{0, 0};
    cache->iRefIndexCache[entry] = REF_NOT_AVAIL;
  }
}

}  // namespace

void WelsFillNeighbourCache(SMvPredCache* cache, const SMB* mb, int32_t mb_width, const int8_t*) {
  Fill(cache, mb, mb_width, nullptr);
}

void WelsFillNeighbourCacheBgd(SMvPredCache* cache, const SMB* mb, int32_t mb_width, const int8_t* background) {
  Fill(cache, mb, mb_width, background);
}

}  // namespace wels
