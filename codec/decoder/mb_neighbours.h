#ifndef CODEC_DECODER_MB_NEIGHBOURS_H_
#define CODEC_DECODER_MB_NEIGHBOURS_H_

// What a macroblock's parsers know of its neighbours: a neighbour counts when
// it exists and lies in the same slice; its type and coded-block pattern are 0
// otherwise. The caches below hold the neighbours' values around the current
// macroblock's own, so the parsers read left and top entries alike inside and
// across the macroblock edge.

#include <stdint.h>

#include "codec/decoder/dq_layer.h"

namespace wels {

struct SDecoderContext;

struct SMbNeighbours {
  int32_t iTopAvail;
  int32_t iLeftAvail;
  int32_t iTopRightAvail;
  int32_t iTopLeftAvail;
  int32_t iLeftType;
  int32_t iTopType;
  int32_t iTopLeftType;
  int32_t iTopRightType;
  uint8_t iTopCbp;
  uint8_t iLeftCbp;
};
typedef SMbNeighbours* PMbNeighbours;

// Availability bits of the intra 16x16 and chroma mode checks.
constexpr int32_t kTopAvailable = 1;
constexpr int32_t kTopLeftAvailable = 2;
constexpr int32_t kLeftAvailable = 4;

// Failures of the mode checks.
constexpr int32_t ERR_INTRA16x16_MODE = 0x7041D;
constexpr int32_t ERR_INTRA_CHROMA_MODE = 0x7041E;
constexpr int32_t ERR_INTRA_NxN_MODE = 0x7FFFF;

// Non-zero-count cache: 6 rows x 8 columns. Luma block (x, y) at 9 + x + 8y,
// Cb at 14, 15, 22, 23, Cr at 38, 39, 46, 47; the top neighbour's last row
// at 1..4 (Cb 6, 7; Cr 30, 31), the left neighbour's last column at 8, 16,
// 24, 32 (Cb 13, 21; Cr 37, 45). -1: not available.
constexpr int32_t kNzcCacheSize = 48;
// Intra 4x4 mode cache: 5 rows x 8 columns, block (x, y) at 9 + x + 8y.
constexpr int32_t kIntraModeCacheSize = 40;
// Inter caches and the NxN sample availability: 5 rows x 6 columns, block
// (x, y) at 7 + x + 6y; row 0 the top-left, top and top-right neighbours,
// column 0 the left neighbour.
constexpr int32_t kInterCacheSize = 30;

// Reference index cache values beside 0.. (a reference).
constexpr int8_t kRefIntraNeighbour = -1;
constexpr int8_t kRefNotAvailable = -2;

// Cache positions of the 16 luma blocks in decoding order (the zig-zag of
// 8x8 quadrants), then the 4 Cb and 4 Cr blocks: non-zero-count cache.
extern const uint8_t g_kuiCache48CountScan4Idx[24];
// The same 16 luma blocks in the 30-entry caches.
extern const uint8_t g_kuiCache30ScanIdx[16];
// Raster position (4 * row + column) of the luma blocks in decoding order.
extern const uint8_t g_kuiScan4[16];

typedef int8_t NzcCache[kNzcCacheSize];
typedef int8_t IntraModeCache[kIntraModeCacheSize];
typedef int16_t MvCache[kInterCacheSize][2];
typedef int8_t RefCache[kInterCacheSize];

// Neighbour availability and types of the layer's current macroblock.
// Inline: every macroblock of every slice starts with it.
inline void FillMbNeighbours(PMbNeighbours n, PDqLayer layer) {
  // All read before the first store: the stores, ints, may alias the
  // layer's arrays and their pointers. The neighbours are addressed from the
  // macroblock's own entries in pointer-sized steps, without an index
  // widened for each.
  const intptr_t mb = layer->iMbXyIndex;
  const intptr_t w = layer->iMbWidth;
  const int32_t x = layer->iMbX;
  const int32_t y = layer->iMbY;
  const int32_t* const slices = layer->pSliceIdc + mb;
  const uint16_t* const types = layer->pMbType + mb;
  const uint8_t* const cbps = layer->pCbp + mb;
  const int32_t slice = slices[0];
  const bool left = x > 0 && slices[-1] == slice;
  const bool top = y > 0 && slices[-w] == slice;
  const bool top_left = x > 0 && y > 0 && slices[-w - 1] == slice;
  const bool top_right = y > 0 && x < w - 1 && slices[-w + 1] == slice;
  const int32_t left_type = left ? types[-1] : 0;
  const int32_t top_type = top ? types[-w] : 0;
  const int32_t top_left_type = top_left ? types[-w - 1] : 0;
  const int32_t top_right_type = top_right ? types[-w + 1] : 0;
  const uint8_t left_cbp = left ? cbps[-1] : 0;
  const uint8_t top_cbp = top ? cbps[-w] : 0;
  n->iLeftAvail = left;
  n->iTopAvail = top;
  n->iTopLeftAvail = top_left;
  n->iTopRightAvail = top_right;
  n->iLeftType = left_type;
  n->iTopType = top_type;
  n->iTopLeftType = top_left_type;
  n->iTopRightType = top_right_type;
  n->iLeftCbp = left_cbp;
  n->iTopCbp = top_cbp;
}
// The neighbour entries of the non-zero-count cache.
void FillNzcCache(const SMbNeighbours* neighbours, int8_t* nzc_cache, PDqLayer layer);
// FillNzcCache, then the neighbour entries of the intra mode cache: I4x4 and
// I8x8 neighbours give their modes, other available ones 2 (DC), missing -1.
void FillIntraModeCache(const SMbNeighbours* neighbours, int8_t* nzc_cache, int8_t* intra_cache, PDqLayer layer);
// As above under constrained intra prediction: inter neighbours give -1,
// I16x16 and I_PCM 2.
void FillIntraModeCacheConstrained(const SMbNeighbours* neighbours, int8_t* nzc_cache, int8_t* intra_cache,
                                   PDqLayer layer);
// FillNzcCache, then the list-0 vector and reference caches.
void FillInterCache(const SMbNeighbours* neighbours, int8_t* nzc_cache, int16_t (*mv_cache)[2], int8_t* ref_cache,
                    PDqLayer layer);
// As FillInterCache, also the mvd cache (CABAC).
void FillInterCacheWithMvd(const SMbNeighbours* neighbours, int8_t* nzc_cache, int16_t (*mv_cache)[2],
                           int16_t (*mvd_cache)[2], int8_t* ref_cache, PDqLayer layer);

// Sample availability of the intra parsers: NxN in the 30-entry layout
// (cleared by the caller), 16x16 and chroma as the bits above; the
// constrained forms count only intra neighbours.
void MapNxNAvail(const SMbNeighbours* neighbours, int8_t* avail);
void MapNxNAvailConstrained(const SMbNeighbours* neighbours, int8_t* avail);
void Map16x16Avail(const SMbNeighbours* neighbours, int32_t* avail);
void Map16x16AvailConstrained(const SMbNeighbours* neighbours, int32_t* avail);

// Predicted intra 4x4/8x8 mode of the block at intra cache position `pos`.
// Inline, as is the check below: a macroblock's modes take 4 or 16 of each.
inline int32_t PredIntra4x4Mode(const int8_t* cache, int32_t pos) {
  const int8_t left = cache[pos - 1];
  const int8_t top = cache[pos - 8];
  if (left == -1 || top == -1) return 2;
  return left < top ? left : top;
}
// Each check replaces a DC mode by its substitute for the sides present;
// 0 or the failure above.
int32_t CheckIntra16x16Mode(int32_t avail, int8_t* mode);
int32_t CheckIntraChromaMode(int32_t avail, int8_t* mode);
// The table index for `mode` of the block at 30-entry position `pos`, or
// ERR_INTRA_NxN_MODE.
inline int32_t CheckIntraNxNMode(const int8_t* avail, int32_t mode, int32_t pos, bool is_8x8) {
  const bool left = avail[pos - 1] != 0;
  const bool top = avail[pos - 6] != 0;
  const bool top_left = avail[pos - 7] != 0;
  const bool top_right = avail[pos - 6 + (is_8x8 ? 2 : 1)] != 0;
  switch (mode) {
    case 2:
      return left && top ? 2 : left ? 9 : top ? 10 : 11;
    case 0:
      return top ? 0 : ERR_INTRA_NxN_MODE;
    case 3:
      return !top ? ERR_INTRA_NxN_MODE : top_right ? 3 : 12;
    case 7:
      return !top ? ERR_INTRA_NxN_MODE : top_right ? 7 : 13;
    case 1:
    case 8:
      return left ? mode : ERR_INTRA_NxN_MODE;
    case 4:
    case 5:
    case 6:
      return left && top && top_left ? mode : ERR_INTRA_NxN_MODE;
    default:
      return ERR_INTRA_NxN_MODE;
  }
}

// Block-zeroing kernels of 16-bit blocks at a stride in values.
void BlockZero16x16(int16_t* block, int32_t stride);
void BlockZero8x8(int16_t* block, int32_t stride);
void WelsBlockZero16x16_sse2(int16_t* block, int32_t stride);
void WelsBlockZero8x8_sse2(int16_t* block, int32_t stride);
// The block function table by the CPU word: the non-zero-count normaliser
// and the two zeroing slots, each portable form replaced by its SSE2 form.
void InitBlockFuncs(SDecoderContext* ctx, uint32_t cpu_features);

}  // namespace wels

#endif  // CODEC_DECODER_MB_NEIGHBOURS_H_
