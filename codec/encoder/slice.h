#ifndef CODEC_ENCODER_SLICE_H_
#define CODEC_ENCODER_SLICE_H_

// The record of one slice: its macroblock cache, its bitstream state, its
// header, its identity and counts. Records live in arrays and are copied
// bytewise when an array grows, so the one pointer into the record itself
// (the writer in use) is re-aimed after every copy.

#include <stdint.h>

#include "codec/encoder/bs_writer.h"
#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/motion_vector.h"
#include "codec/encoder/mv_pred.h"
#include "codec/encoder/nal_encap.h"

namespace wels {

struct PicParamSet;
struct SMB;
struct SPicture;
struct SeqParamSet;
struct SubsetSeqParamSet;

// Room for the candidates every partition prediction of one macroblock
// gathers (41 predictions of four vectors at most); more are dropped.
constexpr int32_t kMaxMvCandidates = 164;

// The reference list modification of list 0: entries in order, the last one
// with idc 3.
constexpr int32_t kMaxRefReorderEntries = 17;
struct SWelsRefReorderSyntax {
  struct SReorderEntry {
    uint32_t uiAbsDiffPicNumMinus1;
    uint16_t iLongTermPicNum;
    uint16_t uiReorderingOfPicNumsIdc;  // modification_of_pic_nums_idc
  } SReorderingSyntax[kMaxRefReorderEntries];
};

// dec_ref_pic_marking(): the two IDR flags, or the adaptive flag with its
// operations, the last one 0.
constexpr int32_t kMaxMmcoEntries = 5;  // four operations and the end
struct SWelsRefPicMarking {
  struct SMmco {
    uint32_t iMmcoType;  // memory_management_control_operation
    uint32_t iDiffOfPicNum;  // difference of picture numbers, written minus 1
    uint32_t iLongTermPicNum;
    uint32_t iLongTermFrameIdx;
    uint32_t iMaxLongTermFrameIdx;  // written plus 1
  } SMmcoRef[kMaxMmcoEntries];
  int32_t uiMmcoCount;
  uint8_t bNoOutputOfPriorPicsFlag;
  uint8_t bLongTermRefFlag;
  uint8_t bAdaptiveRefPicMarkingModeFlag;
};

// Slice types as the headers store and write them.
constexpr int32_t kSliceTypeP = 0;
constexpr int32_t kSliceTypeI = 2;

// Named apart from the decoder's parsed slice header.
struct SWelsSliceHeader {
  int32_t iFirstMbInSlice;
  int32_t eSliceType;  // 0 P, 2 I, written as stored
  uint32_t iFrameNum;
  uint32_t iPicOrderCntLsb;
  uint16_t uiIdrPicId;
  uint8_t uiNumRefIdxL0Active;  // num_ref_idx_l0_active_minus1 + 1
  uint8_t uiRefCount;           // the reference count asked for; 0 none
  uint8_t bNumRefIdxActiveOverrideFlag;
  int8_t iSliceQpDelta;
  uint8_t uiDisableDeblockingFilterIdc;  // 0..6 as stored; 1: not filtered, 2: not across slices
  int8_t iSliceAlphaC0Offset;            // FilterOffsetA: twice slice_alpha_c0_offset_div2
  int8_t iSliceBetaOffset;               // FilterOffsetB: twice slice_beta_offset_div2
  uint32_t iCabacInitIdc;
  const PicParamSet* pPps;
  const SeqParamSet* pSps;
  const SubsetSeqParamSet* pSubsetSps;  // of a scalable extension layer
  SWelsRefReorderSyntax sRefReordering;
  SWelsRefPicMarking sRefMarking;
};

struct SWelsSliceHeaderExt {
  SWelsSliceHeader sSliceHeader;
  uint8_t bStoreRefBasePicFlag;
  // The inter-layer prediction flags, adaptive base mode first: cleared,
  // never written.
  uint8_t uiInterLayerFlags[7];
};

// The working buffers of the macroblock being coded.
struct SMbCache {
  int16_t* pCoeffLevel;       // 24 4x4 blocks of coefficients, dequantised in place
  uint8_t* pSkipMb;           // 16x16 luma and two 8x8 chroma skip predictions
  uint8_t* pMemPredMb;        // prediction scratch
  uint8_t* pMemPredBlk4;      // one 4x4 prediction
  uint8_t* pBufferInterPredMe;  // motion-search predictions
  int8_t* pPrevIntra4x4PredModeFlag;
  int8_t* pRemIntra4x4PredModeFlag;
  int16_t* pDct;  // levels in scan order: 16 luma, 8 chroma, luma DC, chroma DC
  uint8_t uiLumaI16x16Mode;  // intra 16x16 prediction mode (0..6, 4..6 the DC variants)
  uint8_t uiChmaI8x8Mode;    // chroma prediction routine (0 DC, 1 H, 2 V, 3 plane, 4..6 the DC variants)
  // The macroblock's neighbours: 1 left, 2 above, 4 above-left, 8 above-right.
  uint8_t uiNeighbourAvail;
  // Intra 4x4 modes, 8 a row: row 0 above, column 0 left, the macroblock's
  // blocks at columns 1..4 of rows 1..4; -1 marks a neighbour not available.
  int8_t iIntraPredModeCache[40];
  uint8_t* pEncMb[3];  // the macroblock in the source planes
  uint8_t* pDecMb[3];  // and in the reconstruction
  uint8_t* pMemPredLuma;    // the chosen 16x16 luma prediction, pitch 16
  uint8_t* pMemPredChroma;  // the chosen chroma predictions, Cb then Cr at pitch 8
  // Non-zero counts of the macroblock's 4x4 blocks and of their left and top
  // neighbours, 8 a row: luma at 9..12, 17..20, 25..28, 33..36, Cb at 14, 15,
  // 22, 23, Cr at 38, 39, 46, 47; 255 marks a neighbour not available.
  uint8_t iNonZeroCoeffCount[48];
  SMVUnitXY sMbMvp[16];  // vector predictor of each partition, at its first 4x4 block (raster)
  // Inter decision: the prediction cache, the reference and its samples at
  // the macroblock, its macroblock type here, and whether the macroblock
  // ended with zero motion.
  SMvPredCache sMvComponents;
  const SPicture* pRefPic;
  uint8_t* pRefMb[3];
  uint32_t uiRefMbType;
  bool bCollocatedPredFlag;
};

// The rate-control state of one slice.
struct SRcSlicing {
  int32_t iGomIndex;
  int32_t iGomQp;
  int32_t iStartMbSlice;
  int32_t iEndMbSlice;
  int32_t iTotalQpSlice;
  int32_t iTotalMbSlice;
  int32_t iTargetBitsSlice;
  int32_t iMbStartBits;
  int32_t iFrameBitsSlice;
  int32_t iGomBitsSlice;
  int32_t iGomTargetBits;
  int32_t iZeroMvMbSlice;
  int32_t iAxialMvMbSlice;
  int32_t iDiagonalMvMbSlice;
  int32_t iNonInterMbSlice;
};

struct SSlice {
  SMbCache sMbCacheInfo;
  SWelsSliceBs sSliceBs;
  SBsWriter* pSliceBsa;  // the frame's shared writer, or sSliceBs.sBsWrite with own buffers
  SCabacEncEngine sCabacCtx;  // the slice data's coder with CABAC
  const SMB* pPrevCodedMb;    // CABAC: the macroblock written last in the slice, null at its start
  int32_t iHeaderStartBit;          // bits in the writer when the header began
  int32_t iHeaderBitsBeforeMarking;  // header bits up to the reference marking
  int32_t iHeaderBits;
  int32_t iPayloadBits;
  SWelsSliceHeaderExt sSliceHeaderExt;
  int32_t iSliceIdx;  // -1: not used in the current picture
  int32_t uiThreadIdx;
  bool bSliceHeaderExtFlag;  // the scalable extension header form
  int32_t iSliceMbNum;       // macroblocks in the slice
  uint8_t uiLastMbQp;
  int32_t iMbSkipRun;
  uint8_t uiRefTemporalDistance;
  bool bIbcActive;
  bool bCollectMvCandidates;
  bool bFeatureSearchActive;
  int32_t iPlainTransformCount;  // luma 4x4 blocks coded with the transform
  int32_t iSkipTransformCount;   // and with transform skip
  SMVUnitXY sMvMin;
  SMVUnitXY sMvMax;
  SMVUnitXY sIbcMvMin;
  SMVUnitXY sIbcMvMax;
  const SPicture* pRefPic;   // the reference of the current search
  const SPicture* pCodedPic;  // the picture being coded: the reference under intra block copy
  uint8_t uiMvCandidateNum;
  SMVUnitXY sMvCandidates[kMaxMvCandidates];
  int32_t iCrossSearchGain[14];
  int32_t iFeatureSearchGain;
  SRcSlicing sSlicingOverRc;
  uint32_t uiSliceConsumeTime;  // microseconds
  float iSliceComplexRatio;
};

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_H_
