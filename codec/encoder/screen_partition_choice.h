#ifndef CODEC_ENCODER_SCREEN_PARTITION_CHOICE_H_
#define CODEC_ENCODER_SCREEN_PARTITION_CHOICE_H_

// Screen content's partition choice after the 16x16 search, and the scroll
// vector handed to the searches as their hint.

namespace wels {

struct SMB;
struct SMbCache;
struct SSlice;
struct SVAAFrameInfo;
struct SWelsMD;
struct sWelsEncCtx;

// P8x8 when its four searches are cheaper than md->iCostLuma (nothing is
// tried for a uniform quadrant pattern), with sub-partitions under
// bEnableSubMbPartition; four 8x8 vectors equal in rows merge into P16x8,
// in columns into P8x16 (all four equal: P8x8 stays).
void WelsScreenPartitionChoice(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

// The scroll vector as sHintMv of the 16x16 and the four 8x8 records.
void WelsSetScrollHint(const SVAAFrameInfo* vaa, SWelsMD* md);

}  // namespace wels

#endif  // CODEC_ENCODER_SCREEN_PARTITION_CHOICE_H_
