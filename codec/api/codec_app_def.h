#ifndef CODEC_API_CODEC_APP_DEF_H_
#define CODEC_API_CODEC_APP_DEF_H_

// The parameter, option and statistics records of the encoder and decoder.

#include <stdint.h>

namespace wels {

enum EUsageType {
  CAMERA_VIDEO_REAL_TIME = 0,
  SCREEN_CONTENT_REAL_TIME = 1,
};

enum RC_MODES {
  RC_OFF_MODE = -1,
  RC_QUALITY_MODE = 0,
  RC_BITRATE_MODE = 1,
  RC_TIMESTAMP_MODE = 3,
};

enum ECOMPLEXITY_MODE {
  LOW_COMPLEXITY = 0,
};

enum EParameterSetStrategy {
  CONSTANT_ID = 0,
  INCREASING_ID = 1,
  SPS_LISTING = 2,
  SPS_LISTING_AND_PPS_INCREASING = 3,
  SPS_PPS_LISTING = 6,
};

enum SliceModeEnum {
  SM_SINGLE_SLICE = 0,
  SM_FIXEDSLCNUM_SLICE = 1,
  SM_RASTER_SLICE = 2,
  SM_SIZELIMITED_SLICE = 3,
};

enum {
  MAX_SPATIAL_LAYER_NUM = 4,
  MAX_TEMPORAL_LAYER_NUM = 4,
  MAX_SLICES_NUM_TMP = 35,
};

struct SSliceArgument {
  int uiSliceMode;  // SliceModeEnum
  int uiSliceNum;
  int uiSliceMbNum[MAX_SLICES_NUM_TMP];
  int uiSliceSizeConstraint;  // bytes
};

// One spatial layer; defaults as GetDefaultParams writes them in brackets.
struct SSpatialLayerConfig {
  int iVideoWidth;  // [0]
  int iVideoHeight;
  float fFrameRate;  // [60]
  int iSpatialBitrate;
  int iMaxSpatialBitrate;
  int uiProfileIdc;  // 0 unspecified
  int uiLevelIdc;
  int iDLayerQp;  // [26]
  SSliceArgument sSliceArgument;  // [single slice, 1500 bytes]
  // Video usability: [false, 5, false, false, 2, 2, 2, false, 0, 0, 0].
  bool bVideoSignalTypePresent;
  unsigned char uiVideoFormat;
  bool bFullRange;
  bool bColorDescriptionPresent;
  unsigned char uiColorPrimaries;
  unsigned char uiTransferCharacteristics;
  unsigned char uiColorMatrix;
  bool bAspectRatioPresent;
  int eAspectRatio;  // aspect_ratio_idc, 255 extended
  unsigned short sAspectRatioExtWidth;
  unsigned short sAspectRatioExtHeight;
};

// The base parameter record: also the first six fields of the extended one.
struct SWelsEncParamBase {
  int iUsageType;  // EUsageType
  int iPicWidth;
  int iPicHeight;
  int iTargetBitrate;  // bits per second
  int iRCMode;         // RC_MODES
  float fMaxFrameRate;
};

// The extended parameter record; defaults as GetDefaultParams writes them in
// brackets, every other byte zero.
struct SWelsEncParamExt {
  int iUsageType;
  int iPicWidth;
  int iPicHeight;
  int iTargetBitrate;
  int iRCMode;
  float fMaxFrameRate;  // [60]

  int iTemporalLayerNum;  // [1]
  int iSpatialLayerNum;   // [1]
  SSpatialLayerConfig sSpatialLayers[MAX_SPATIAL_LAYER_NUM];

  int iComplexityMode;
  unsigned int uiIntraPeriod;  // 0: only the first frame is IDR
  int iNumRefFrame;            // [-1] automatic
  int eSpsPpsIdStrategy;       // [INCREASING_ID]
  bool bPrefixNalAddingCtrl;
  bool bEnableSSEI;  // stored only
  bool bSimulcastAVC;
  int iPaddingFlag;
  int iEntropyCodingModeFlag;  // 0 CAVLC, 1 CABAC
  bool bInsertParaSet;         // set only by its option
  bool bEnableFrameSkip;       // [true]
  int iMaxBitrate;             // 0 none
  int iMaxQp;                  // [51]
  int iMinQp;
  unsigned int uiMaxNalSize;  // 0 none
  bool bRCFastConverge;
  int iQpFrameDiff;
  bool bSceneChangeT0;
  bool SCCOpt;
  int iTLWIdx;  // 0 or 1
  bool bCalcPSNR;
  bool bEnableIBC;
  int iEncSpeedupIdx;
  bool bEnableRCC;
  bool bSkipVaaCalculation;  // [true]
  bool bEnableLongTermReference;
  int iLTRRefNum;
  unsigned int iLtrMarkPeriod;  // [30]
  bool bEncInitiativeLTR;
  unsigned short iMultipleThreadIdc;  // [1]
  bool bSliceLoadBalance;             // [true]
  int iLoopFilterDisableIdc;
  int iLoopFilterAlphaC0Offset;
  int iLoopFilterBetaOffset;

  // Pre-processing filters.
  bool bEnableDenoise;
  bool bEnableBide;
  int iBidePlanes;  // [1]
  bool bEnableNrSharp;
  float fNrSharpSharpStrength;  // [0.8]
  float fNrSharpNrStrength;     // [1.0]
  bool bEnableAns;
  float fAnsSharpStrength;  // [0.8]
  int iAnsNrStrength;       // [2]
  int iAnsBox;              // [3]
  bool bEnableCas;
  float fCasStrength;  // [0.85]
  bool bEnableEq;
  float fEqGain;  // [1.05]
  float fEqOffset;
  bool bCloseFme;  // fractional motion estimation off

  bool bEnableBackgroundDetection;  // [true]
  bool bEnableAdaptiveQuant;        // [true]
  bool bEnableFrameCroppingFlag;    // [true]
  bool bEnableSceneChangeDetect;    // [true]
  bool bIsLosslessLink;

  // Coding tools, set by the presets.
  int iToolPreset;  // [-1] none; presets 0, 1, 2
  bool bTransform8x8Mode;
  int iMeMethod;   // [1]
  int iToolLevel;
  // Switches and a count that the presets set for the application; the
  // encoder itself does not read them.
  bool bToolSwitch[7];
  int iToolCount;
  int iSubPelRefine;  // [1]
  int iChromaQpOffset;
  float fVaaIntraSadFactor;   // [2.3]
  int iVaaIntraSadBlockSize;  // [16]
  int iVaaIntraSadMode;
  bool bThoroughMe;
  bool bEnableSubMbPartition;
  bool bSkipFeaturePrep;
  bool bEnableMbtreeQp;
  bool bTlWeightAlt;
  bool bTlWeightShift;
  bool bTlWeightT0Boost;
  bool bSingleSliceGomRule;
  bool bTrellis;
  bool bSkipCostMaxPred;
  bool bEnableReconDump;  // each layer's reconstruction appended to its dump file
};

// Option ids of the encoder.
enum EWelsEncoderOption {
  ENCODER_OPTION_DATAFORMAT = 0,
  ENCODER_OPTION_IDR_INTERVAL,
  ENCODER_OPTION_SVC_ENCODE_PARAM_BASE,
  ENCODER_OPTION_SVC_ENCODE_PARAM_EXT,
  ENCODER_OPTION_FRAME_RATE,
  ENCODER_OPTION_BITRATE,
  ENCODER_OPTION_MAX_BITRATE,
  ENCODER_OPTION_INTER_SPATIAL_PRED,
  ENCODER_OPTION_RC_MODE,
  ENCODER_OPTION_RC_FRAME_SKIP,
  ENCODER_PADDING_PADDING,  // 10
  ENCODER_OPTION_TL_WEIGHTS,
  ENCODER_OPTION_MINMAX_QP,
  ENCODER_OPTION_SPEEDUP,
  ENCODER_OPTION_PROFILE,
  ENCODER_OPTION_LEVEL,
  ENCODER_OPTION_NUMBER_REF,
  ENCODER_OPTION_DELIVERY_STATUS,
  ENCODER_LTR_RECOVERY_REQUEST,
  ENCODER_LTR_MARKING_FEEDBACK,
  ENCODER_LTR_MARKING_PERIOD,  // 20
  ENCODER_OPTION_LTR,
  ENCODER_OPTION_COMPLEXITY,
  ENCODER_INITIATIVE_LTR,
  ENCODER_OPTION_RC_FAST_CONVERGE,
  ENCODER_OPTION_SCENE_CHANGE_T0,
  ENCODER_OPTION_SSEI,
  ENCODER_OPTION_PREFIX_NAL_CTRL,
  ENCODER_OPTION_SPS_PPS_ID_STRATEGY,
  ENCODER_OPTION_INSERT_PARA_SET,
  ENCODER_OPTION_PATH,  // 30
  ENCODER_OPTION_RECON_DUMP_FILE,
  ENCODER_OPTION_TRACE_LEVEL,
  ENCODER_OPTION_TRACE_CALLBACK,
  ENCODER_OPTION_TRACE_CALLBACK_CONTEXT,
  ENCODER_OPTION_CALC_PSNR,
  ENCODER_OPTION_GET_STATISTICS,
  ENCODER_OPTION_STATISTICS_LOG_INTERVAL,
  ENCODER_OPTION_IS_LOSSLESS_LINK,
  ENCODER_OPTION_BITS_VARY_PERCENTAGE,
  ENCODER_OPTION_TOOL_PRESET,  // 40
  ENCODER_OPTION_RESOLUTION_CHANGE,
};

// Option values. Layer 4 of the bitrate options is the whole stream.
struct SBitrateInfo {
  int iLayer;
  int iBitrate;
};

struct SProfileInfo {
  int iLayer;
  int uiProfileIdc;
};

struct SLevelInfo {
  int iLayer;
  int uiLevelIdc;
};

struct SLTRConfig {
  bool bEnableLongTermReference;
  int iLTRRefNum;
};

struct SRcFastConverge {
  bool bRCFastConverge;
  int iQpFrameDiff;
};

struct SQpRange {
  int iMinQp;
  int iMaxQp;
};

struct SReconDumpFile {
  int iLayer;
  const char* pFileName;
};

struct SResolution {
  int iWidth;
  int iHeight;
};

// Statistics of one spatial layer.
struct SWelsEncoderStatistics {
  unsigned int uiWidth;
  unsigned int uiHeight;
  float fAverageFrameSpeedInMs;
  float fAverageFrameRate;
  float fLatestFrameRate;
  unsigned int uiBitRate;  // bits per second, at the last log
  unsigned int uiAverageFrameQP;  // the last frame's QP
  unsigned int uiInputFrameCount;
  unsigned int uiSkippedFrameCount;
  unsigned int uiResolutionChangeTimes;
  unsigned int uIDRReqNum;
  unsigned int uIDRSentNum;
  unsigned int uLTRSentNum;
  // Kept inside the encoder; not copied out.
  int64_t iStatisticsTs;
  int64_t iTotalEncodedBytes;
  int64_t iLastStatisticsBytes;
  int64_t iLastStatisticsFrameCount;
  // The rate control's values beside the frame QP (copied out).
  int32_t iZeroMvPercent;
  int32_t iAxialMvPercent;
  int32_t iDiagonalMvPercent;
  int32_t iNonInterPercent;
};

// Decoder parameters: copied whole into the decoder at initialisation.
enum VIDEO_BITSTREAM_TYPE {
  VIDEO_BITSTREAM_AVC = 0,
  VIDEO_BITSTREAM_SVC = 1,
};

struct SVideoProperty {
  uint32_t size;  // of this record, 8
  int eVideoBsType;
};

enum ERROR_CON_IDC {
  ERROR_CON_DISABLE = 0,
  ERROR_CON_FRAME_COPY,
  ERROR_CON_SLICE_COPY,
  ERROR_CON_FRAME_COPY_CROSS_IDR,
  ERROR_CON_SLICE_COPY_CROSS_IDR,
  ERROR_CON_SLICE_COPY_CROSS_IDR_FREEZE_RES_CHANGE,
  ERROR_CON_SLICE_MV_COPY_CROSS_IDR,
  ERROR_CON_SLICE_MV_COPY_CROSS_IDR_FREEZE_RES_CHANGE,  // 7
};

struct SDecodingParam {
  char* pFileNameRestructed;  // unused; callers pass null
  uint32_t uiCpuLoad;         // unused
  uint8_t uiTargetDqLayer;    // 255: every layer
  int eErrorConMethod;        // ERROR_CON_IDC
  bool bParseOnly;
  SVideoProperty sVideoProperty;
  bool bScreenContentMode;
  bool bResolutionChangeMode;
};
static_assert(sizeof(SDecodingParam) == 40, "the decoder copies the parameters as a 40-byte block");

// Option ids of the decoder.
enum EWelsDecoderOption {
  DECODER_OPTION_END_OF_STREAM = 1,
  DECODER_OPTION_VCL_NAL,
  DECODER_OPTION_TEMPORAL_ID,
  DECODER_OPTION_FRAME_NUM,
  DECODER_OPTION_IDR_PIC_ID,
  DECODER_OPTION_PPS_ID,
  DECODER_OPTION_LTR_MARKING_FLAG,
  DECODER_OPTION_LTR_MARKED_FRAME_NUM,
  DECODER_OPTION_ERROR_CON_IDC,
  DECODER_OPTION_TRACE_LEVEL,  // 10
  DECODER_OPTION_TRACE_CALLBACK,
  DECODER_OPTION_TRACE_CALLBACK_CONTEXT,
  DECODER_OPTION_GET_STATISTICS,
  DECODER_OPTION_GET_SAR_INFO,
  DECODER_OPTION_PROFILE,
  DECODER_OPTION_LEVEL,
  DECODER_OPTION_STATISTICS_LOG_INTERVAL,
  DECODER_OPTION_IS_REF_PIC,  // 18
};

struct SDecoderStatistics {
  uint32_t uiWidth;
  uint32_t uiHeight;
  float fAverageFrameSpeedInMs;
  float fActualAverageFrameSpeedInMs;
  uint32_t uiDecodedFrameCount;
  uint32_t uiResolutionChangeTimes;
  uint32_t uiIDRCorrectNum;
  uint32_t uiAvgEcRatio;
  uint32_t uiAvgEcPropRatio;
  uint32_t uiEcIDRNum;
  uint32_t uiEcFrameNum;
  uint32_t uiIDRLostNum;
  uint32_t uiFreezingIDRNum;
  uint32_t uiFreezingNonIDRNum;
  int32_t iAvgLumaQp;
  int32_t iSpsReportErrorNum;
  int32_t iSubSpsReportErrorNum;
  int32_t iPpsReportErrorNum;
  int32_t iSpsNoExistNalNum;
  int32_t iSubSpsNoExistNalNum;
  int32_t iPpsNoExistNalNum;
  uint32_t uiProfile;
  uint32_t uiLevel;
  int32_t iCurrentActiveSpsId;
  int32_t iCurrentActivePpsId;
  uint32_t iStatisticsLogInterval;
};

// DECODER_OPTION_GET_SAR_INFO.
struct SVuiSarInfo {
  uint32_t uiSarWidth;
  uint32_t uiSarHeight;
  bool bOverscanAppropriateFlag;
};

}  // namespace wels

#endif  // CODEC_API_CODEC_APP_DEF_H_
