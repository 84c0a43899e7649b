/*
 * Holds the decoded form of the parameter sets as plain records, together with the results their
 * parsers return. A PPS names its SPS by id rather than by pointer, so the SPS has to be looked up
 * when it is needed. A subset SPS wraps an ordinary SPS record, so code that takes an SSps works
 * on both. The records own no memory: they can be copied by assignment, and the tests compare them
 * byte by byte to see whether a stored set changed.
 */
#ifndef CODEC_DECODER_PARAMETER_SETS_H_
#define CODEC_DECODER_PARAMETER_SETS_H_

// The decoder's records of a sequence parameter set (clause 7.3.2.1.1 with
// the VUI of clause E.1.1), a subset SPS (plus clause G.7.3.2.1.4) and a
// picture parameter set (clause 7.3.2.2). Scaling lists hold their effective
// values in raster order, after the fall-back rules of Table 7-2.

#include <stdint.h>

#include "codec/decoder/level_limits.h"

namespace wels {

struct SVui {
  uint8_t bAspectRatioInfoPresentFlag;
  uint32_t uiAspectRatioIdc;
  uint32_t uiSarWidth;
  uint32_t uiSarHeight;
  uint8_t bOverscanInfoPresentFlag;
  uint8_t bOverscanAppropriateFlag;
  uint8_t bVideoSignalTypePresentFlag;
  uint8_t uiVideoFormat;
  uint8_t bVideoFullRangeFlag;
  uint8_t bColourDescriptionPresentFlag;
  uint8_t uiColourPrimaries;
  uint8_t uiTransferCharacteristics;
  uint8_t uiMatrixCoefficients;
  uint8_t bChromaLocInfoPresentFlag;
  uint32_t uiChromaSampleLocTypeTopField;
  uint32_t uiChromaSampleLocTypeBottomField;
  uint8_t bTimingInfoPresentFlag;
  uint32_t uiNumUnitsInTick;
  uint32_t uiTimeScale;
  uint8_t bFixedFrameRateFlag;
  uint8_t bNalHrdParametersPresentFlag;
  uint8_t bVclHrdParametersPresentFlag;
  uint8_t bPicStructPresentFlag;
  uint8_t bBitstreamRestrictionFlag;
  uint8_t bMotionVectorsOverPicBoundariesFlag;
  uint32_t uiMaxBytesPerPicDenom;
  uint32_t uiMaxBitsPerMbDenom;
  uint32_t uiLog2MaxMvLengthHorizontal;
  uint32_t uiLog2MaxMvLengthVertical;
  uint32_t uiMaxNumReorderFrames;
  uint32_t uiMaxDecFrameBuffering;
};

// Sizes count macroblocks, and uiTotalMbCount is their product: 120 x 68 = 8160 for 1920 x 1080.
// The coded height is then 1088, and the cropping offsets take off the rest.
struct SSps {
  int32_t iSpsId;
  uint32_t iMbWidth;
  uint32_t iMbHeight;
  uint32_t uiTotalMbCount;
  uint32_t uiLog2MaxFrameNum;
  uint32_t uiPocType;
  // The logarithm itself, not the coded value: a coded 2 is stored as 6.
  uint32_t iLog2MaxPocLsb;
  int32_t iOffsetForNonRefPic;
  int32_t iOffsetForTopToBottomField;
  int32_t iNumRefFramesInPocCycle;
  // A value outside -128 to 127 changes when stored: 300 becomes 44.
  int8_t iOffsetForRefFrame[256];  // the low 8 bits of each value
  int32_t iNumRefFrames;
  // Cropping offsets are in coded steps, to be multiplied by CropUnit for luma samples. In 4:2:0,
  // a bottom offset of 4 removes 8 rows, so 1088 becomes 1080.
  int32_t iFrameCropLeftOffset;
  int32_t iFrameCropTopOffset;
  int32_t iFrameCropRightOffset;
  int32_t iFrameCropBottomOffset;
  uint8_t uiProfileIdc;
  uint8_t uiLevelIdc;
  uint8_t uiChromaFormatIdc;
  uint8_t uiChromaArrayType;
  uint8_t uiBitDepthLuma;
  uint8_t uiBitDepthChroma;
  uint8_t bDeltaPicOrderAlwaysZeroFlag;
  uint8_t bGapsInFrameNumValueAllowedFlag;
  uint8_t bFrameMbsOnlyFlag;
  uint8_t bDirect8x8InferenceFlag;
  uint8_t bFrameCroppingFlag;
  uint8_t bVuiParamPresentFlag;
  uint8_t bConstraintSet0Flag;
  uint8_t bConstraintSet1Flag;
  uint8_t bConstraintSet2Flag;
  uint8_t bConstraintSet3Flag;
  uint8_t bQpPrimeYZeroTransfBypassFlag;
  uint8_t bSeqScalingMatrixPresentFlag;
  // Six entries for the 4x4 lists, then six for the 8x8 lists.
  uint8_t bSeqScalingListPresentFlag[12];
  uint8_t iScalingList4x4[6][16];
  uint8_t iScalingList8x8[6][64];
  SVui sVui;
  // A copy of the record shares this target, and a byte comparison sees the address, not the
  // limits behind it.
  const SLevelLimits* pSLevelLimits;
};

struct SSpsSvcExt {
  int32_t iSeqScaledRefLayerLeftOffset;
  int32_t iSeqScaledRefLayerTopOffset;
  int32_t iSeqScaledRefLayerRightOffset;
  int32_t iSeqScaledRefLayerBottomOffset;
  uint8_t uiExtendedSpatialScalability;
  uint8_t uiChromaPhaseXPlus1Flag;
  uint8_t uiChromaPhaseYPlus1;
  uint8_t uiSeqRefLayerChromaPhaseXPlus1Flag;
  uint8_t uiSeqRefLayerChromaPhaseYPlus1;
  uint8_t bInterLayerDeblockingFilterCtrlPresentFlag;
  uint8_t bSeqTCoeffLevelPredFlag;
  uint8_t bAdaptiveTCoeffLevelPredFlag;
  uint8_t bSliceHeaderRestrictionFlag;
  uint8_t bSvcVuiParamPresentFlag;
};

// The base part has the same layout as a plain SPS; the scalable extension stands apart, so the
// base can be used without it.
struct SSubsetSps {
  SSps sSps;
  SSpsSvcExt sSpsSvcExt;
};

// ParsePpsFields zeroes the record before it fills it, so a field whose syntax is absent reads 0
// unless the parser gives it another default.
struct SPps {
  uint32_t iSpsId;
  uint32_t iPpsId;
  // 1 to 8, the coded value plus one; the bound keeps uiRunLength within its eight entries.
  uint32_t uiNumSliceGroups;
  uint32_t uiSliceGroupMapType;
  // Filled for map type 0 only, one entry per slice group, each the coded value plus one.
  uint32_t uiRunLength[8];
  uint32_t uiNumRefIdxL0Active;
  uint32_t uiNumRefIdxL1Active;
  // 0 to 51, with the 26 already added.
  int32_t iPicInitQp;
  int32_t iPicInitQs;
  // The second entry equals the first when the PPS ends before its optional tail.
  int32_t iChromaQpIndexOffset[2];
  uint8_t bEntropyCodingModeFlag;
  uint8_t bPicOrderPresentFlag;
  uint16_t uiPicWidthInMbs;  // read only in resolution-change mode
  uint16_t uiPicHeightInMbs;
  int32_t iFrameCropLeftOffset;
  int32_t iFrameCropTopOffset;
  int32_t iFrameCropRightOffset;
  int32_t iFrameCropBottomOffset;
  uint8_t bFrameCroppingFlag;
  uint8_t bDeblockingFilterControlPresentFlag;
  uint8_t bConstainedIntraPredFlag;
  uint8_t bRedundantPicCntPresentFlag;
  uint8_t bWeightedPredFlag;
  uint8_t uiWeightedBipredIdc;
  uint8_t bTransform8x8ModeFlag;
  uint8_t bPicScalingMatrixPresentFlag;
  uint8_t bPicScalingListPresentFlag[12];
  // Set only when bPicScalingMatrixPresentFlag is 1; otherwise the parser leaves zeros here, which
  // are not usable weights.
  uint8_t iScalingList4x4[6][16];
  uint8_t iScalingList8x8[6][64];
};

// Luma samples per step of the cropping offsets (clause 7.4.2.1.1, frames
// only): two, or one in a picture without chroma.
inline int32_t CropUnit(const SSps* sps) { return sps->uiChromaFormatIdc == 0 ? 1 : 2; }

// Composite results of the parameter-set parsers: (4 << 16) | information.
constexpr int32_t ERR_SPS_ID_OVERFLOW = 0x403EC;
// For example, 0x403ED is (4 << 16) | 1005.
constexpr int32_t ERR_PPS_ID_OVERFLOW = 0x403ED;
constexpr int32_t ERR_POC_TYPE = 0x403F0;
constexpr int32_t ERR_REF_COUNT_OVERFLOW = 0x403F2;
constexpr int32_t ERR_CROPPING_TOO_LARGE = 0x403F4;
constexpr int32_t ERR_SLICE_GROUPS = 0x403F6;
constexpr int32_t ERR_MAX_NUM_REF_FRAMES = 0x403FB;
constexpr int32_t ERR_PICTURE_SIZE = 0x403FC;
constexpr int32_t ERR_PIC_INIT_QS = 0x40405;
constexpr int32_t ERR_CHROMA_QP_OFFSET = 0x40406;
constexpr int32_t ERR_PIC_INIT_QP = 0x40407;
constexpr int32_t ERR_LOG2_MAX_FRAME_NUM = 0x40408;
constexpr int32_t ERR_LOG2_MAX_POC_LSB = 0x40409;
constexpr int32_t ERR_POC_CYCLE = 0x4040A;
constexpr int32_t ERR_PPS_SCALING_WITHOUT_SPS = 0x4040E;
constexpr int32_t ERR_UNSUPPORTED_FORMAT = 0x40425;
constexpr int32_t ERR_SLICE_GROUP_MAP_TYPE = 0x40426;
constexpr int32_t ERR_INTERLACED = 0x40427;
constexpr int32_t ERR_ESS = 0x40436;
// Unlike the results above, a plain number with nothing in the upper 16 bits, so code that splits
// a result into its two halves gets 0 for the upper one.
constexpr int32_t ERR_SCALING_DELTA = 10016;

}  // namespace wels

#endif  // CODEC_DECODER_PARAMETER_SETS_H_
