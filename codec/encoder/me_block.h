#ifndef CODEC_ENCODER_ME_BLOCK_H_
#define CODEC_ENCODER_ME_BLOCK_H_

// The search record of one partition and the routine types of the motion
// search's function-table slots. Inside the integer search vectors are in
// whole samples; a finished search leaves sBestMv in quarter samples.

#include <stdint.h>

#include "codec/common/block_metrics.h"
#include "codec/encoder/motion_vector.h"

namespace wels {

struct SDqLayer;
struct SEncoderFuncList;
struct SScreenBlockFeatureStorage;
struct SSlice;
struct SWelsSvcCodingParam;
struct sWelsEncCtx;

struct SMeBlock {
  int32_t iSearchThreshold;  // before: the cost below which no pattern runs; after a SATD: the raw SATD
  uint32_t iBestCost;        // SAD + vector cost of sBestMv
  uint32_t iBestSatdCost;    // SATD + vector cost, or a copy of iBestCost
  uint32_t iEarlyStopCost;
  int32_t iBlockX;  // the block's top-left luma sample in the picture
  int32_t iBlockY;
  uint8_t eBlockSize;  // EBlockSizeIndex
  uint8_t* pEncBlock;  // at the layer's coding stride
  uint8_t* pRefBlock;  // the reference at sBestMv; null without a valid start (intra block copy)
  uint8_t* pColocatedRef;  // the reference at (0, 0)
  // The reference's full-sample plane and its three half-sample planes
  // (null when it has none), at the block.
  const uint8_t* pRefPlanes[4];
  uint8_t* pMemPredInterMb;  // the partition's prediction area, pitch 16
  SMVUnitXY sPredMv;  // quarter samples
  SMVUnitXY sHintMv;  // whole samples
  SMVUnitXY sBestMv;
  const uint16_t* pMvCostTable;  // centred: entry d costs a difference d in quarter samples
  int32_t iMvCostSpan;           // the table's reach either side of its centre
  const SScreenBlockFeatureStorage* pRefFeatures;
  bool bLocalSearch;
  bool bSubPelSearch;
  const SWelsSvcCodingParam* pParam;
};

// The motion search of one partition (context, table, layer, record, slice).
typedef void (*PMotionSearchFunc)(sWelsEncCtx* context, const SEncoderFuncList* funcs, SDqLayer* layer,
                                  SMeBlock* block, SSlice* slice);
// A search pattern (table, record, slice, coding stride, reference stride).
typedef void (*PSearchMethodFunc)(const SEncoderFuncList* funcs, SMeBlock* block, SSlice* slice,
                                  int32_t enc_stride, int32_t ref_stride);
// The final cost of a search (SATD routine of the size, record, strides).
typedef void (*PCalculateSatdFunc)(PSampleSadSatdCostFunc satd, SMeBlock* block, int32_t enc_stride,
                                   int32_t ref_stride);

// A line search over positions [min, max) of one component (table, record,
// strides, range, vertical).
typedef void (*PLineSearchFunc)(const SEncoderFuncList* funcs, SMeBlock* block, int32_t enc_stride,
                                int32_t ref_stride, int32_t min, int32_t max, bool vertical);

// An eight-position SAD row (block at a 16-byte aligned stride, reference,
// its stride, eight costs 16-byte aligned, out index) -> the lowest of
// cost[k] + SAD(block, reference + k), its k (the lowest on ties) in *index.
typedef uint32_t (*PSadRow8PositionsFunc)(const uint8_t* block, int32_t block_stride, const uint8_t* ref,
                                          int32_t ref_stride, const int32_t* costs, int32_t* index);

// The width and height of each block size in samples.
constexpr uint8_t kBlockWidth[BLOCK_SIZE_ALL] = {16, 16, 8, 8, 4, 8, 4};
constexpr uint8_t kBlockHeight[BLOCK_SIZE_ALL] = {16, 8, 16, 8, 4, 4, 8};

// The cost of a vector difference of d quarter samples; differences beyond
// the table's reach cost its last entry.
inline uint32_t MvdCost(const SMeBlock& block, int32_t d) {
  if (d > block.iMvCostSpan) d = block.iMvCostSpan;
  if (d < -block.iMvCostSpan) d = -block.iMvCostSpan;
  return block.pMvCostTable[d];
}
// The vector cost of (x, y) in quarter samples against the predictor.
inline uint32_t MvCostQuarter(const SMeBlock& block, int32_t x, int32_t y) {
  return MvdCost(block, x - block.sPredMv.iMvX) + MvdCost(block, y - block.sPredMv.iMvY);
}
// The same of a whole-sample (x, y).
inline uint32_t MvCostWhole(const SMeBlock& block, int32_t x, int32_t y) { return MvCostQuarter(block, 4 * x, 4 * y); }

}  // namespace wels

#endif  // CODEC_ENCODER_ME_BLOCK_H_
