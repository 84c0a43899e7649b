#ifndef CODEC_ENCODER_MACROBLOCK_H_
#define CODEC_ENCODER_MACROBLOCK_H_

// The macroblock record: one per macroblock of a layer, in raster order.
// The memory set-up fills the position and the pointers into the layer's
// shared arrays; the slice maps keep the slice number and neighbour flags;
// mode decision, residual coding and the writers fill the rest.

#include <stdint.h>

#include "codec/encoder/motion_vector.h"

namespace wels {

// Neighbours inside the same slice.
constexpr uint8_t LEFT_MB_POS = 0x01;
constexpr uint8_t TOP_MB_POS = 0x02;
constexpr uint8_t TOPRIGHT_MB_POS = 0x04;
constexpr uint8_t TOPLEFT_MB_POS = 0x08;

// Macroblock types, one bit each (uiMbType).
constexpr uint32_t MB_TYPE_INTRA4x4 = 0x01;
constexpr uint32_t MB_TYPE_INTRA16x16 = 0x02;
constexpr uint32_t MB_TYPE_16x16 = 0x08;
constexpr uint32_t MB_TYPE_16x8 = 0x10;
constexpr uint32_t MB_TYPE_8x16 = 0x20;
constexpr uint32_t MB_TYPE_8x8 = 0x40;
constexpr uint32_t MB_TYPE_8x8_REF0 = 0x80;
constexpr uint32_t MB_TYPE_SKIP = 0x100;
constexpr uint32_t MB_TYPE_INTRA_BL = 0x400;  // base-layer type, decided like intra
constexpr uint32_t MB_TYPE_BACKGROUND = 0x10000;  // coded as a skip, then turned into one
constexpr uint32_t MB_TYPE_INTER_MASK = 0x1F8;
constexpr uint32_t MB_TYPE_INTRA_MASK = 0x207;

// Sub-macroblock types, one per 8x8 block.
constexpr uint8_t SUB_MB_TYPE_8x8 = 0x01;
constexpr uint8_t SUB_MB_TYPE_8x4 = 0x02;
constexpr uint8_t SUB_MB_TYPE_4x8 = 0x04;
constexpr uint8_t SUB_MB_TYPE_4x4 = 0x08;

// Bits of uiCbp: 0..3 the luma 8x8 blocks, then chroma.
constexpr uint8_t CBP_CHROMA_DC = 0x10;
constexpr uint8_t CBP_CHROMA_AC = 0x20;

// Bits of uiCbfDc.
constexpr uint32_t CBF_LUMA_DC = 0x1;
constexpr uint32_t CBF_CB_DC = 0x2;
constexpr uint32_t CBF_CR_DC = 0x4;

struct SMB {
  uint32_t uiMbType;  // macroblock type bits
  uint8_t uiSubMbType[4];
  int32_t iMbIdx;  // raster index
  int16_t iMbCol;
  int16_t iMbRow;
  uint8_t uiNeighbourFlags;  // *_MB_POS bits
  uint8_t uiCbp;
  uint8_t pTransformSkipFlag[16];  // per luma 4x4 block
  uint8_t bEnableIbc;               // copy of the parameter, made at mode-decision set-up
  uint8_t bSccOpt;                  // likewise
  uint8_t uiTransformSize8x8Flag;
  uint8_t bLargePartitions;  // no partition smaller than 8x8 yet
  SMVUnitXY* sMv;            // 16 vectors of its 4x4 blocks (raster order) in the layer's array
  int8_t* pRefIndex;         // one per 8x8 quadrant
  int32_t* pSadCost;         // its entry of the layer's SAD costs
  int8_t* pIntra4x4PredMode;    // 8 bytes
  int8_t* pNonZeroCount;        // 16 luma in raster order, then 8 chroma
  SMVUnitXY sP16x16Mv;          // found by the inter search
  uint8_t uiLumaQp;
  uint8_t uiChromaQp;
  uint16_t uiSliceId;
  int32_t uiChmaI8x8Mode;  // intra chroma prediction mode
  int32_t iLumaDQp;        // mb_qp_delta
  SMVUnitXY sMvd[16];      // per 4x4 block, for CABAC contexts
  uint32_t uiCbfDc;        // CBF_*_DC bits
};

}  // namespace wels

#endif  // CODEC_ENCODER_MACROBLOCK_H_
