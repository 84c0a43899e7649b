/*
 * Defines plain data that slice-header parsing fills and later decoding stages can read, plus the
 * error codes its readers return. SSliceHeaderExt embeds the SSliceHeader that base-layer and
 * extension slices share and adds the layer fields, which base-layer slices receive as defaults.
 * The parser clears the record with memset before reading, so the types must stay free of
 * constructors and virtual methods, and zero stands for a field that was not coded. The set
 * pointers refer to entries in the context's parameter-set store and own nothing.
 */
#ifndef CODEC_DECODER_SLICE_HEADER_H_
#define CODEC_DECODER_SLICE_HEADER_H_

// The decoder's record of a slice header (clause 7.3.3) with its scalable
// extension (clause G.7.3.3.4), kept in the NAL unit record of the slice.

#include <stdint.h>

#include "codec/decoder/parameter_sets.h"

namespace wels {

constexpr int32_t kMaxRefPicCount = 16;
constexpr int32_t kMaxMmcoCount = 66;

// Refusals of the slice-header parser beyond its leading fields.
constexpr int32_t ERR_SLICE_REF_COUNT = 0x503FE;
constexpr int32_t ERR_SLICE_REF_OVERFLOW = 0x503F2;
constexpr int32_t ERR_SLICE_REORDERING = 0x50439;
constexpr int32_t ERR_SLICE_LUMA_DENOM = 0x5041F;
constexpr int32_t ERR_SLICE_CHROMA_DENOM = 0x50420;
constexpr int32_t ERR_SLICE_LUMA_WEIGHT = 0x50421;
constexpr int32_t ERR_SLICE_CHROMA_WEIGHT = 0x50422;
constexpr int32_t ERR_SLICE_LUMA_OFFSET = 0x50423;
constexpr int32_t ERR_SLICE_CHROMA_OFFSET = 0x50424;
// ReadRefPicMarking returns this without a log line, and the callers pass it on unchanged.
constexpr int32_t ERR_SLICE_MARKING = -1;
constexpr int32_t ERR_SLICE_REF_BASE_PIC = 0x50428;
constexpr int32_t ERR_SLICE_CABAC_INIT_IDC = 1027;
constexpr int32_t ERR_SLICE_QP = 0x50404;
constexpr int32_t ERR_SLICE_SP_SI = 0x5042A;
constexpr int32_t ERR_SLICE_DEBLOCK_IDC = 0x5040B;
constexpr int32_t ERR_SLICE_ALPHA_OFFSET = 0x503FF;
constexpr int32_t ERR_SLICE_BETA_OFFSET = 0x50400;
constexpr int32_t ERR_SLICE_SKIP = 0x5042E;
constexpr int32_t ERR_SLICE_SCAN_INDEX = 0x5042B;

// slice_type modulo 5.
enum { kSliceP = 0, kSliceB = 1, kSliceI = 2, kSliceSp = 3, kSliceSi = 4 };

// ref_pic_list_modification() of both lists.
struct SRefPicListReorderSyn {
  // Entries stand in coded order. Code 2 uses uiLongTermPicNum, codes 0 and 1 use
  // uiAbsDiffPicNumMinus1, and 3 ends the list. A list with sixteen modifications has no stored
  // end mark, so a walk must also stop at kMaxRefPicCount.
  struct {
    uint32_t uiAbsDiffPicNumMinus1;
    uint16_t uiLongTermPicNum;
    uint16_t uiReorderingOfPicNumsIdc;
  } sReorderingSyn[2][kMaxRefPicCount];
  // Test this before the entries: a cleared entry reads as code 0, which is itself a modification.
  bool bRefPicListReorderingFlag[2];
};

// pred_weight_table() of both lists.
struct SPredWeightTabSyn {
  uint32_t uiLumaLog2WeightDenom;
  uint32_t uiChromaLog2WeightDenom;
  // The weight-table reader fills list 0; list 1 stays cleared.
  struct {
    int32_t iLumaWeight[kMaxRefPicCount];
    int32_t iLumaOffset[kMaxRefPicCount];
    int32_t iChromaWeight[kMaxRefPicCount][2];
    int32_t iChromaOffset[kMaxRefPicCount][2];
    // True once one reference codes its own luma weight; the others then hold the default 1 <<
    // denominator.
    bool bLumaWeightFlag;
    bool bChromaWeightFlag;
  } sPredList[2];
};

// dec_ref_pic_marking(): operation 0 ends the list.
struct SRefPicMarking {
  struct {
    uint32_t uiMmcoType;
    int32_t iShortFrameNum;
    int32_t iDiffOfPicNum;
    uint32_t uiLongTermPicNum;
    int32_t iLongTermFrameIdx;
    // The coded value minus one, so -1 means that no long-term index is allowed.
    int32_t iMaxLongTermFrameIdx;
  } sMmcoRef[kMaxMmcoCount];
  // IDR slices code this flag and the next; other slices code the adaptive flag instead.
  bool bNoOutputOfPriorPicsFlag;
  bool bLongTermRefFlag;
  bool bAdaptiveRefPicMarkingModeFlag;
};

// The base-picture marking of a prefix NAL unit (clause G.7.3.3.5).
struct SRefBasePicMarking {
  struct {
    uint32_t uiMmcoType;
    int32_t iShortFrameNum;
    uint32_t uiDiffOfPicNums;
    uint32_t uiLongTermPicNum;
  } mmco_base[kMaxMmcoCount];
  bool bAdaptiveRefBasePicMarkingModeFlag;
};

struct SSliceHeader {
  int32_t iFirstMbInSlice;
  int32_t iFrameNum;
  int32_t iPicOrderCntLsb;
  int32_t iDeltaPicOrderCntBottom;
  int32_t iDeltaPicOrderCnt[2];
  int32_t iRedundantPicCnt;
  int32_t uiRefCount[2];  // num_ref_idx_active of lists 0 and 1
  int32_t iSliceQpDelta;
  // The PPS's initial QP plus iSliceQpDelta, accepted from 0 to 51.
  int32_t iSliceQp;
  int32_t iReserved;
  int32_t uiDisableDeblockingFilterIdc;
  int32_t iSliceAlphaC0Offset;  // twice the coded _div2 value
  int32_t iSliceBetaOffset;
  int32_t iSliceGroupChangeCycle;
  // For an extension slice this points at the SPS inside pSubsetSps.
  SSps* pSps;
  SPps* pPps;
  int32_t iSpsId;
  int32_t iPpsId;
  bool bIdrFlag;
  SRefPicListReorderSyn pRefPicListReordering;
  SPredWeightTabSyn sPredWeightTable;
  int32_t iCabacInitIdc;
  int32_t iMbWidth;
  int32_t iMbHeight;
  SRefPicMarking sRefMarking;
  uint16_t uiIdrPicId;
  int32_t eSliceType;  // 0 P, 1 B, 2 I, 3 SP, 4 SI
  bool bNumRefIdxActiveOverrideFlag;
  bool bFieldPicFlag;  // always 0
  bool bBottomFiledFlag;
};

struct SSliceHeaderExt {
  SSliceHeader sSliceHeader;
  // Stays null for a base-layer slice.
  SSubsetSps* pSubsetSps;
  uint32_t uiDisableInterLayerDeblockingFilterIdc;
  int32_t iInterLayerSliceAlphaC0Offset;  // twice the coded value
  int32_t iInterLayerSliceBetaOffset;
  int32_t iScaledRefLayerPicWidthInSampleLuma;
  int32_t iScaledRefLayerPicHeightInSampleLuma;
  SRefBasePicMarking sRefBasePicMarking;
  bool bBasePredWeightTableFlag;
  bool bStoreRefBasePicFlag;
  bool bConstrainedIntraResamplingFlag;
  bool bSliceSkipFlag;
  bool bAdaptiveBaseModeFlag;
  bool bDefaultBaseModeFlag;
  bool bAdaptiveMotionPredFlag;
  bool bDefaultMotionPredFlag;
  bool bAdaptiveResidualPredFlag;
  bool bDefaultResidualPredFlag;
  bool bTCoeffLevelPredFlag;
  uint8_t uiRefLayerChromaPhaseXPlus1Flag;
  uint8_t uiRefLayerChromaPhaseYPlus1;
  // 255 when the slice has no inter-layer prediction.
  uint8_t uiRefLayerDqId;
  uint8_t uiScanIdxStart;
  uint8_t uiScanIdxEnd;
};

}  // namespace wels

#endif  // CODEC_DECODER_SLICE_HEADER_H_
