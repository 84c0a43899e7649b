/*
 * Loads what a macroblock needs from its left, top, top-left and top-right neighbours into small
 * caches, and checks intra modes against the neighbours present. Data starts in an SMbNeighbours
 * filled by FillMbNeighbours; the fill functions then copy counts, modes, vectors and references
 * out of the layer's arrays, and the map functions reduce the same flags to sample availability.
 * The neighbour record and the layer must describe the same macroblock, because the flags come
 * from one and the indices from the other. The last functions zero coefficient blocks and choose
 * the zeroing form by CPU flags.
 */
#include "codec/decoder/mb_neighbours.h"

#include <string.h>

#include "codec/common/cpu_features.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

const uint8_t g_kuiScan4[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

// For the 16 luma entries, position i is 9 + x + 8y, where g_kuiScan4[i] is 4y + x. Index 6 is
// raster 6, so x = 2 and y = 1 give 19; the 30-entry table gives 7 + 2 + 6 = 15 for the same
// block. The three tables must stay in step.
const uint8_t g_kuiCache48CountScan4Idx[24] = {9,  10, 17, 18, 11, 12, 19, 20, 25, 26, 33, 34,
                                               27, 28, 35, 36, 14, 15, 22, 23, 38, 39, 46, 47};

const uint8_t g_kuiCache30ScanIdx[16] = {7, 8, 13, 14, 9, 10, 15, 16, 19, 20, 25, 26, 21, 22, 27, 28};

namespace {

bool IsIntraNxN(uint16_t type) { return (type & (MB_TYPE_INTRA4x4 | MB_TYPE_INTRA8x8)) != 0; }
bool IsInterType(uint16_t type) { return (type & MB_TYPE_INTER) != 0; }
bool IsIntraType(uint16_t type) { return (type & MB_TYPE_INTRA) != 0; }

// A valid index only when the neighbour is available: in the first row the result is negative, and
// in the first column of a later row LeftMb names the last macroblock of the row above.
int32_t TopMb(const PDqLayer layer) { return layer->iMbXyIndex - layer->iMbWidth; }
int32_t LeftMb(const PDqLayer layer) { return layer->iMbXyIndex - 1; }

// The intra mode cache's neighbour entries; `mode_of` tells what a neighbour
// of a type gives in place of its own modes (-2: copy them).
template <typename ModeOf>
void FillIntraModeNeighbours(const SMbNeighbours* n, int8_t* cache, PDqLayer layer, ModeOf mode_of) {
  if (n->iTopAvail) {
    const int32_t m = mode_of(static_cast<uint16_t>(n->iTopType));
    if (m == -2) {
      memcpy(cache + 1, layer->pIntraPredMode[TopMb(layer)], 4);
    } else {
      memset(cache + 1, m, 4);
    }
  } else {
    memset(cache + 1, -1, 4);
  }
  if (n->iLeftAvail) {
    const int32_t m = mode_of(static_cast<uint16_t>(n->iLeftType));
    if (m == -2) {
      const int8_t* left = layer->pIntraPredMode[LeftMb(layer)];
      // Of a macroblock's stored modes, 0 to 3 are the bottom row and 4 to 6 the right column from
      // the top down. Entry 3 is the corner both share, so the left column ends with it.
      cache[8] = left[4];
      cache[16] = left[5];
      cache[24] = left[6];
      cache[32] = left[3];
    } else {
      cache[8] = cache[16] = cache[24] = cache[32] = static_cast<int8_t>(m);
    }
  } else {
    cache[8] = cache[16] = cache[24] = cache[32] = -1;
  }
}

// The layer's inter arrays, read once per macroblock: the cache stores,
// bytes, may alias the layer and the neighbours.
struct SInterSources {
  const int16_t (*mv)[16][2];
  const int16_t (*mvd)[16][2];
  const int8_t (*ref)[16];
};

// One neighbour block's entry of the inter caches: its values when the
// neighbour is available and inter, else vector 0 and -1 (intra) or -2.
void PutInterEntry(bool inter, bool avail, int32_t mb, int32_t block, int32_t pos, int16_t (*mv)[2],
                   int16_t (*mvd)[2], int8_t* ref, const SInterSources& src) {
  // The source arrays are read only in this branch, so mb may lie outside the picture as long as
  // inter is false.
  if (inter) {
    memcpy(mv[pos], src.mv[mb][block], 4);
    if (mvd != nullptr) memcpy(mvd[pos], src.mvd[mb][block], 4);
    ref[pos] = src.ref[mb][block];
    return;
  }
  mv[pos][0] = mv[pos][1] = 0;
  if (mvd != nullptr && pos != 5) mvd[pos][0] = mvd[pos][1] = 0;  // no mvd context reads C
  ref[pos] = avail ? kRefIntraNeighbour : kRefNotAvailable;
}

void FillInterNeighbours(const SMbNeighbours* n, int16_t (*mv)[2], int16_t (*mvd)[2], int8_t* ref, PDqLayer layer) {
  const int32_t mb = layer->iMbXyIndex;
  const int32_t w = layer->iMbWidth;
  const SInterSources src = {layer->pMv[0], layer->pMvd[0], layer->pRefIndex[0]};
  const auto inter = [](int32_t avail, int32_t type) { return avail && IsInterType(static_cast<uint16_t>(type)); };
  const bool top_avail = n->iTopAvail, left_avail = n->iLeftAvail;
  const bool top_left_avail = n->iTopLeftAvail, top_right_avail = n->iTopRightAvail;
  const bool top = inter(top_avail, n->iTopType), left = inter(left_avail, n->iLeftType);
  const bool top_left = inter(top_left_avail, n->iTopLeftType);
  const bool top_right = inter(top_right_avail, n->iTopRightType);
  // The top row's four blocks lie side by side in both: one copy each.
  if (top) {
    // Blocks 12 to 15 are the bottom row; 16 bytes are four vectors of two 16-bit components.
    memcpy(mv[1], src.mv[mb - w][12], 16);
    if (mvd != nullptr) memcpy(mvd[1], src.mvd[mb - w][12], 16);
    memcpy(ref + 1, src.ref[mb - w] + 12, 4);
  } else {
    memset(mv[1], 0, 16);
    if (mvd != nullptr) memset(mvd[1], 0, 16);
    memset(ref + 1, top_avail ? kRefIntraNeighbour : kRefNotAvailable, 4);
  }
  for (int32_t i = 0; i < 4; ++i) {
    // The right column of the left macroblock, blocks 3, 7, 11 and 15, goes to positions 6, 12, 18
    // and 24.
    PutInterEntry(left, left_avail, mb - 1, 3 + 4 * i, 6 + 6 * i, mv, mvd, ref, src);
  }
  // The corner blocks that touch this macroblock: bottom right (15) of the top-left one, bottom
  // left (12) of the top-right one.
  PutInterEntry(top_left, top_left_avail, mb - w - 1, 15, 0, mv, mvd, ref, src);
  PutInterEntry(top_right, top_right_avail, mb - w + 1, 12, 5, mv, mvd, ref, src);
  // Top-right blocks not decoded yet when blocks 3 and 11 are predicted, and
  // the column right of the macroblock.
  static const uint8_t kNotYetDecoded[5] = {9, 21, 11, 17, 23};
  // Block 3 is at position 14, so its top-right entry is 14 - 6 + 1 = 9; block 11 at 26 looks at
  // 21. Those two positions belong to blocks 4 and 12 of this macroblock, so this must run before
  // their own values are stored.
  for (uint8_t pos : kNotYetDecoded) {
    mv[pos][0] = mv[pos][1] = 0;
    if (mvd != nullptr) mvd[pos][0] = mvd[pos][1] = 0;
    ref[pos] = kRefNotAvailable;
  }
}

// Writes ones and no zeros, so an array that was not cleared would keep old entries. The
// macroblock's own positions are left alone.
void MapNxN(int8_t* avail, bool left, bool top, bool top_left, bool top_right) {
  if (left) avail[6] = avail[12] = avail[18] = avail[24] = 1;
  if (top_left) avail[0] = 1;
  if (top) avail[1] = avail[2] = avail[3] = avail[4] = 1;
  if (top_right) avail[5] = 1;
}

int32_t Map16x16(bool left, bool top, bool top_left) {
  return (left ? kLeftAvailable : 0) | (top_left ? kTopLeftAvailable : 0) | (top ? kTopAvailable : 0);
}

// The stride counts 16-bit values, while memset wants bytes. Values between width and stride keep
// their contents.
void BlockSetRows(int16_t* block, int32_t stride, int32_t width, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) memset(block + r * stride, 0, width * sizeof(int16_t));
}

}  // namespace

// A macroblock's counts are 16 luma entries in raster order, then two chroma rows of four with Cb
// in the first two columns and Cr in the last two. The bottom chroma row is therefore 20 to 23,
// and the right columns are 17 and 21 for Cb, 19 and 23 for Cr.
void FillNzcCache(const SMbNeighbours* n, int8_t* cache, PDqLayer layer) {
  if (n->iTopAvail) {
    const int8_t* top = layer->pNzc[TopMb(layer)];
    memcpy(cache + 1, top + 12, 4);
    cache[6] = top[20];
    cache[7] = top[21];
    cache[30] = top[22];
    cache[31] = top[23];
    cache[0] = cache[5] = cache[29] = 0;
  } else {
    memset(cache + 1, -1, 4);
    cache[6] = cache[7] = cache[30] = cache[31] = -1;
    cache[0] = cache[5] = cache[29] = -1;
  }
  if (n->iLeftAvail) {
    const int8_t* left = layer->pNzc[LeftMb(layer)];
    cache[8] = left[3];
    cache[16] = left[7];
    cache[24] = left[11];
    cache[32] = left[15];
    cache[13] = left[17];
    cache[21] = left[21];
    cache[37] = left[19];
    cache[45] = left[23];
  } else {
    cache[8] = cache[16] = cache[24] = cache[32] = -1;
    cache[13] = cache[21] = cache[37] = cache[45] = -1;
  }
}

void FillIntraModeCache(const SMbNeighbours* n, int8_t* nzc_cache, int8_t* intra_cache, PDqLayer layer) {
  FillNzcCache(n, nzc_cache, layer);
  FillIntraModeNeighbours(n, intra_cache, layer, [](uint16_t type) { return IsIntraNxN(type) ? -2 : 2; });
}

void FillIntraModeCacheConstrained(const SMbNeighbours* n, int8_t* nzc_cache, int8_t* intra_cache,
                                   PDqLayer layer) {
  FillNzcCache(n, nzc_cache, layer);
  // An inter neighbour gives -1 here but 2 in the plain form, and PredIntra4x4Mode tells them
  // apart: beside a neighbour of mode 1, the plain form predicts min(1, 2) = 1, while -1 forces 2.
  FillIntraModeNeighbours(n, intra_cache, layer, [](uint16_t type) {
    if (IsIntraNxN(type)) return -2;
    return IsIntraType(type) ? 2 : -1;
  });
}

void FillInterCache(const SMbNeighbours* n, int8_t* nzc_cache, int16_t (*mv_cache)[2], int8_t* ref_cache,
                    PDqLayer layer) {
  FillNzcCache(n, nzc_cache, layer);
  // The null mvd cache makes FillInterNeighbours skip its mvd stores.
  FillInterNeighbours(n, mv_cache, nullptr, ref_cache, layer);
}

void FillInterCacheWithMvd(const SMbNeighbours* n, int8_t* nzc_cache, int16_t (*mv_cache)[2],
                           int16_t (*mvd_cache)[2], int8_t* ref_cache, PDqLayer layer) {
  FillNzcCache(n, nzc_cache, layer);
  FillInterNeighbours(n, mv_cache, mvd_cache, ref_cache, layer);
}

void MapNxNAvail(const SMbNeighbours* n, int8_t* avail) {
  MapNxN(avail, n->iLeftAvail, n->iTopAvail, n->iTopLeftAvail, n->iTopRightAvail);
}

void MapNxNAvailConstrained(const SMbNeighbours* n, int8_t* avail) {
  // Turns an inter neighbour into a missing one, so MapNxN needs no constrained variant.
  auto intra = [](int32_t ok, int32_t type) { return ok && IsIntraType(static_cast<uint16_t>(type)); };
  MapNxN(avail, intra(n->iLeftAvail, n->iLeftType), intra(n->iTopAvail, n->iTopType),
         intra(n->iTopLeftAvail, n->iTopLeftType), intra(n->iTopRightAvail, n->iTopRightType));
}

void Map16x16Avail(const SMbNeighbours* n, int32_t* avail) {
  *avail = Map16x16(n->iLeftAvail, n->iTopAvail, n->iTopLeftAvail);
}

void Map16x16AvailConstrained(const SMbNeighbours* n, int32_t* avail) {
  auto intra = [](int32_t ok, int32_t type) { return ok && IsIntraType(static_cast<uint16_t>(type)); };
  *avail = Map16x16(intra(n->iLeftAvail, n->iLeftType), intra(n->iTopAvail, n->iTopType),
                    intra(n->iTopLeftAvail, n->iTopLeftType));
}

// Only DC is rewritten: 2 stays with both sides, and becomes 4 with left alone, 5 with top alone,
// 6 with neither. A refused mode is left as it was. Run this once per parsed mode, since 4 to 6
// are refused as input.
int32_t CheckIntra16x16Mode(int32_t avail, int8_t* mode) {
  const bool left = (avail & kLeftAvailable) != 0;
  const bool top = (avail & kTopAvailable) != 0;
  const bool top_left = (avail & kTopLeftAvailable) != 0;
  switch (*mode) {
    case 0:
      return top ? 0 : ERR_INTRA16x16_MODE;
    case 1:
      return left ? 0 : ERR_INTRA16x16_MODE;
    case 2:
      *mode = left && top ? 2 : left ? 4 : top ? 5 : 6;
      return 0;
    case 3:
      return left && top && top_left ? 0 : ERR_INTRA16x16_MODE;
    default:
      return ERR_INTRA16x16_MODE;
  }
}

// Chroma numbers its modes differently from luma 16x16: DC is 0 and vertical 2. The DC substitutes
// 4 to 6 have the same meaning as there and are likewise refused as input.
int32_t CheckIntraChromaMode(int32_t avail, int8_t* mode) {
  const bool left = (avail & kLeftAvailable) != 0;
  const bool top = (avail & kTopAvailable) != 0;
  const bool top_left = (avail & kTopLeftAvailable) != 0;
  switch (*mode) {
    case 0:
      *mode = left && top ? 0 : left ? 4 : top ? 5 : 6;
      return 0;
    case 1:
      return left ? 0 : ERR_INTRA_CHROMA_MODE;
    case 2:
      return top ? 0 : ERR_INTRA_CHROMA_MODE;
    case 3:
      return left && top && top_left ? 0 : ERR_INTRA_CHROMA_MODE;
    default:
      return ERR_INTRA_CHROMA_MODE;
  }
}

void BlockZero16x16(int16_t* block, int32_t stride) { BlockSetRows(block, stride, 16, 16); }
void BlockZero8x8(int16_t* block, int32_t stride) { BlockSetRows(block, stride, 8, 8); }

void InitBlockFuncs(SDecoderContext* ctx, uint32_t cpu_features) {
  WelsInitNonZeroCountToFlagsFunc(&ctx->pNonZeroCountToFlags, cpu_features);
  // The portable forms go in first, so both slots are filled whatever the flags say. The SSE2 bit
  // alone decides the replacement.
  ctx->pBlockZero16x16 = BlockZero16x16;
  ctx->pBlockZero8x8 = BlockZero8x8;
  if (cpu_features & CPU_FEATURE_SSE2) {
    ctx->pBlockZero16x16 = WelsBlockZero16x16_sse2;
    ctx->pBlockZero8x8 = WelsBlockZero8x8_sse2;
  }
}

}  // namespace wels
