#ifndef CODEC_ENCODER_MD_RECORD_H_
#define CODEC_ENCODER_MD_RECORD_H_

// The mode-decision record of one macroblock: what the macroblock loops set
// before each decision and the costs the decision steps hand on.

#include <stdint.h>

#include "codec/encoder/me_block.h"

namespace wels {

struct SSlice;
struct SWelsSvcCodingParam;

struct SWelsMD {
  const SWelsSvcCodingParam* pParam;
  // Non-null: the slice whose Intra 4x4 blocks may be coded without
  // transform (its coder measures them, its counts count them).
  SSlice* pTransformSkipSlice;
  int32_t iLambda;     // of the macroblock's QP
  int32_t iCostLuma;   // the best luma cost so far
  int32_t iCostChroma;
  const uint16_t* pMvdCost;  // the difference costs of the macroblock's QP, centred
  int32_t iMbPixX;  // the macroblock's top-left sample
  int32_t iMbPixY;
  int8_t iRefIndex;  // 0, or -1 for a picture coded without reference
  bool bMdUsingSad;  // the low-complexity configuration
  // The inter decision.
  bool bSubPelRefine;      // the picture is referenced by a later one at its level
  int32_t iCostSkipMb;     // P_Skip: luma SAD + both chroma SADs
  int32_t iSkipLumaCost;   // P_Skip luma SAD or SATD, -1 when not computed
  int32_t iPredSkipCost;   // the skip cost guessed from the neighbours
  int32_t iMbSearchThreshold;  // the 16x16 search's threshold, which the partitions' halve or quarter
  int32_t iSadQuarters[4];      // the 16x16 result's 8x8 SADs, raster order
  uint8_t uiBlockStaticIdc[4];  // static class of each 8x8 block (screen content)
  SMVUnitXY sMvBase;            // the base layer's vector there, doubled (inter-layer decision)
  SMeBlock sMe16x16;
  SMeBlock sMe16x8[2];
  SMeBlock sMe8x16[2];
  SMeBlock sMe8x8[4];
  // Per 8x8 block: its 4x4, 8x4 and 4x8 sub-partitions.
  SMeBlock sMe4x4[4][4];
  SMeBlock sMe8x4[4][2];
  SMeBlock sMe4x8[4][2];
};

}  // namespace wels

#endif  // CODEC_ENCODER_MD_RECORD_H_
