/*
 * Copies the adjoining edge of the left and upper macroblocks into 8-wide caches, so that a block
 * finds its left neighbour one entry back and its upper one eight back. Luma counts and modes use
 * row 0 and column 0, with the macroblock's own blocks from entry 9 on, which are not touched
 * here. A second function compares a source block's texture measure with a fixed limit.
 */
#include "codec/encoder/intra_neighbour_cache.h"

#include <string.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// In the unsigned counts this value is stored as 255.
constexpr int8_t kNone = -1;
constexpr int8_t kDc = 2;

}  // namespace

void WelsFillIntraNeighbourCache(SMbCache* cache, const SMB* mb, int32_t mb_width) {
  uint8_t* counts = cache->iNonZeroCoeffCount;
  int8_t* modes = cache->iIntraPredModeCache;
  const uint8_t flags = mb->uiNeighbourFlags;

  if (flags & LEFT_MB_POS) {
    // Macroblocks lie in raster order in one array, so the left one is the entry before and the
    // upper one mb_width entries back.
    const SMB* left = mb - 1;
    const int8_t* nz = left->pNonZeroCount;
    // Blocks 3, 7, 11 and 15 go to entries 8, 16, 24 and 32.
    for (int32_t row = 0; row < 4; ++row) counts[8 * (row + 1)] = static_cast<uint8_t>(nz[4 * row + 3]);
    counts[13] = static_cast<uint8_t>(nz[17]);  // Cb blocks 1 and 3
    counts[21] = static_cast<uint8_t>(nz[21]);
    counts[37] = static_cast<uint8_t>(nz[19]);  // Cr blocks 1 and 3
    counts[45] = static_cast<uint8_t>(nz[23]);
    // Stored modes: the bottom row at 0..3, the right column above it at 4..6.
    static constexpr int kRightColumn[4] = {4, 5, 6, 3};
    const bool intra4x4 = left->uiMbType == MB_TYPE_INTRA4x4;
    for (int32_t row = 0; row < 4; ++row) {
      // A neighbour that exists but is not Intra 4x4 counts as DC, not as -1: a 2 still competes
      // for the smaller mode, while -1 forces DC whatever the other neighbour holds.
      modes[8 * (row + 1)] = intra4x4 ? left->pIntra4x4PredMode[kRightColumn[row]] : kDc;
    }
  } else {
    for (int32_t row = 1; row <= 4; ++row) {
      counts[8 * row] = static_cast<uint8_t>(kNone);
      modes[8 * row] = kNone;
    }
    counts[13] = counts[21] = counts[37] = counts[45] = static_cast<uint8_t>(kNone);
  }

  if (flags & TOP_MB_POS) {
    const SMB* top = mb - mb_width;
    const int8_t* nz = top->pNonZeroCount;
    for (int32_t column = 0; column < 4; ++column) counts[1 + column] = static_cast<uint8_t>(nz[12 + column]);
    counts[6] = static_cast<uint8_t>(nz[20]);  // Cb blocks 2 and 3
    counts[7] = static_cast<uint8_t>(nz[21]);
    counts[30] = static_cast<uint8_t>(nz[22]);  // Cr blocks 2 and 3
    counts[31] = static_cast<uint8_t>(nz[23]);
    const bool intra4x4 = top->uiMbType == MB_TYPE_INTRA4x4;
    for (int32_t column = 0; column < 4; ++column) {
      modes[1 + column] = intra4x4 ? top->pIntra4x4PredMode[column] : kDc;
    }
  } else {
    memset(counts + 1, 0xFF, 4);
    counts[6] = counts[7] = counts[30] = counts[31] = static_cast<uint8_t>(kNone);
    memset(modes + 1, kNone, 4);
  }

  cache->uiNeighbourAvail = static_cast<uint8_t>(((flags & LEFT_MB_POS) ? 1 : 0) | ((flags & TOP_MB_POS) ? 2 : 0) |
                                                 ((flags & TOPLEFT_MB_POS) ? 4 : 0) |
                                                 ((flags & TOPRIGHT_MB_POS) ? 8 : 0));
}

bool WelsMbIsTextured(const sWelsEncCtx* context, const uint8_t* pixels) {
  return context->pFuncList->pfTextureMeasure16x16(pixels, context->pCurDqLayer->iEncStride[0]) > 149;
}

}  // namespace wels
