#ifndef CODEC_ENCODER_INTER_PARTITION_SEARCH_H_
#define CODEC_ENCODER_INTER_PARTITION_SEARCH_H_

// The motion searches of a P macroblock's partitions and the choice among
// 16x16, 16x8, 8x16 and P8x8: each search record is prepared at its
// partition, seeded with candidate vectors and predicted as a decoder
// predicts it, and its result entered into the prediction cache for the
// partitions after it.

#include <stdint.h>

namespace wels {

struct SMB;
struct SMbCache;
struct SMeBlock;
struct SSlice;
struct SWelsMD;
struct sWelsEncCtx;

// The record of a partition x, y samples into the macroblock.
void InitMeBlock(const sWelsEncCtx* context, const SWelsMD* md, const SMbCache* cache, SMeBlock* block,
                 uint8_t size, int32_t x, int32_t y, int32_t threshold);

// -> iBestSatdCost of the 16x16 search; the vector goes to the macroblock
// and the picture's vector list.
int32_t MdP16x16(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);
// -> the sum of the partitions' costs.
int32_t MdP16x8(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);
int32_t MdP8x16(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);
int32_t MdP8x8(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

// The sub-partitions of 8x8 block b -> the sum of their costs.
int32_t MdP4x4(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, int32_t b);
int32_t MdP8x4(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, int32_t b);
int32_t MdP4x8(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, int32_t b);

// Each 8x8 block of a P8x8 macroblock takes 4x4 sub-partitions when its
// cost is above 1.1 times theirs, then 8x4 and 4x8 when not dearer;
// md->iCostLuma becomes the sum of the chosen costs.
void MdChooseSubPartitions(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

// The partition choices (the inter refinement slot): the full sequence,
// and the one the quadrant pattern of the 8x8 SADs steers; with
// bEnableSubMbPartition a P8x8 block takes sub-partitions when its cost
// exceeds 1.1 times theirs. The decided type goes to the macroblock, its
// cost to md->iCostLuma.
void MdP8x8AndSub(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);
void MdP8x8AndSubHinted(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

}  // namespace wels

#endif  // CODEC_ENCODER_INTER_PARTITION_SEARCH_H_
