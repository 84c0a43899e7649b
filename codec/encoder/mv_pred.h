#ifndef CODEC_ENCODER_MV_PRED_H_
#define CODEC_ENCODER_MV_PRED_H_

// Motion-vector prediction as a decoder derives it (H.264 clause 8.4.1.3:
// median, the directional 16x8 and 8x16 rules, P_Skip) over the prediction
// cache of the macroblock being decided, and the updates that enter a
// partition's result into the cache and the macroblock record.
//
// The cache is a grid of 5 rows by 6 columns, entry 6 * row + column: row 0
// the neighbours above (column 0 above-left, 1..4 the bottom row of the
// macroblock above, 5 the bottom-left block of the one above-right); rows 1..4
// the right column of the left macroblock in column 0 and the macroblock's own
// 4x4 blocks in columns 1..4; column 5 of rows 1..4 is never available.
// Partitions are named by k, the decoding-order index of their top-left 4x4
// block. Unavailable and intra entries hold the zero vector.

#include <stdint.h>

#include "codec/encoder/motion_vector.h"

namespace wels {

struct SMB;
struct SSlice;

constexpr int8_t REF_NOT_AVAIL = -2;  // outside the picture or slice, or not yet coded
constexpr int8_t REF_INTRA = -1;

struct SMvPredCache {
  SMVUnitXY sMvCache[30];
  int8_t iRefIndexCache[30];
  // The above-left, above, above-right and left neighbours' costs and skip
  // SADs (a skip SAD counts only where valid).
  int32_t iNeighbourCost[4];
  int32_t iNeighbourSkipSad[4];
  bool bNeighbourSkipSadValid[4];
  int32_t* pCurSkipSad;  // the macroblock's entry of the reference's skip SADs
};

// Cache entry and raster position of 4x4 block k.
extern const uint8_t g_kuiCacheIndexOfBlock[16];
extern const uint8_t g_kuiRasterIndexOfBlock[16];

// The median predictor of a partition `width` 4x4 blocks wide (1, 2, 4).
// With a slice: under intra block copy (its reference is the picture being
// coded) a neighbour of another reference stands in as (-64, -64), and with
// candidate collection the neighbours and the median are appended to the
// slice's candidates while there is room.
void PredictMv(const SMvPredCache* cache, int32_t k, int32_t width, int8_t ref, SMVUnitXY* mv, SSlice* slice);
// The directional predictors: k 0 or 4 (8x16), 0 or 8 (16x8).
void PredictMv8x16(const SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY* mv, SSlice* slice);
void PredictMv16x8(const SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY* mv, SSlice* slice);
void PredictSkipMv(const SMvPredCache* cache, SMVUnitXY* mv);
// The vector a skip takes: the P_Skip vector, or under intra block copy
// (ibc) the 16x16 predictor with the slice's candidates started anew.
void PredictSkipVector(const SMvPredCache* cache, bool ibc, SSlice* slice, SMVUnitXY* mv);

// A decided partition into the macroblock's vectors and the cache; the
// 16x16, 16x8 and 8x16 forms also set the reference index of the quadrants
// they cover, the smaller forms leave that to their caller.
void UpdateMbMv16x16(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateMbMv16x8(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateMbMv8x16(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateMbMv8x8(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateMbMv8x4(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateMbMv4x8(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateMbMv4x4(SMvPredCache* cache, SMB* mb, int32_t k, int8_t ref, SMVUnitXY mv);

// A partition under trial into the cache only.
void UpdateCacheMv16x8(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateCacheMv8x16(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateCacheMv8x8(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateCacheMv8x4(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateCacheMv4x8(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv);
void UpdateCacheMv4x4(SMvPredCache* cache, int32_t k, int8_t ref, SMVUnitXY mv);

}  // namespace wels

#endif  // CODEC_ENCODER_MV_PRED_H_
