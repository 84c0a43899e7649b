/*
 * Rewrites a coding parameter record in place until the encoder can run with it, or returns an
 * error code. ParamValidationExt() checks the counts and the GOP, then the id strategy, then each
 * layer's size, profile, level and slices, fills in open profiles and ends in ParamValidation(),
 * which handles coding tools, frame rates, rate control and reference counts. The order matters,
 * because later steps read values that earlier ones have corrected. The record is the shared
 * state, and after an error it may already be partly changed.
 */
#include "codec/encoder/param_validation.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/common/level_limits.h"
#include "codec/common/thread_lib.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/slice_argument.h"
#include "codec/encoder/slice_segment.h"

namespace wels {
namespace {

// Equals 9,437,184 luma samples. The limit applies to the area, so a layer may be wider than 4096
// if it is low enough.
constexpr int64_t kMaxLayerSamples = 4096 * 2304;
// Compared with the macroblock count of the whole picture: at 48 or fewer, for example 128x96 with
// 8 x 6 macroblocks, the picture is not divided at all.
constexpr int32_t kMinMbsPerSlice = 48;
constexpr uint32_t kMaxMacroblockBytes = 400;  // the largest coded macroblock
// Bytes set aside for headers when a NAL size is turned into a slice size. Together with
// kMaxMacroblockBytes it makes 420 the smallest uiMaxNalSize accepted for size-limited slices.
constexpr uint32_t kNalHeaderAllowance = 20;
// Rows of the level table. The last one, index 16, is also the fallback of LevelRowOf().
constexpr int32_t kLevelRowCount = 17;
constexpr int32_t kBitrateUnit = 1200;  // of a level's MaxBR
constexpr int32_t kLevelMaxBrColumn = 4;

// PRO_UNKNOWN marks a profile left open, which FillProfiles() later replaces. PRO_EXTENDED is
// known only so that it can be changed: WelsCodecSetProfile() does not accept it for any layer.
enum EProfileIdc : int32_t {
  PRO_UNKNOWN = 0,
  PRO_BASELINE = 66,
  PRO_MAIN = 77,
  PRO_EXTENDED = 88,
  PRO_HIGH = 100,
  PRO_SCALABLE_BASELINE = 83,
  PRO_SCALABLE_HIGH = 86,
};

// A bit test and not a comparison, so a strategy that combines listing with another behaviour
// counts too.
bool ListsParameterSets(int32_t strategy) { return (strategy & SPS_LISTING) != 0; }

// Any other usage type takes the camera path in ParamValidation().
bool IsScreen(const SWelsSvcCodingParam& param) { return param.iUsageType == SCREEN_CONTENT_REAL_TIME; }

// Rounds up, so a partly covered macroblock counts: 360 and 368 samples both give 23.
int32_t MbCount(int32_t samples) { return (samples + 15) >> 4; }

// Leaves uiSliceSizeConstraint as it is. The callers set it to 0 themselves.
void MakeSingleSlice(SSliceArgument* argument) {
  argument->uiSliceMode = SM_SINGLE_SLICE;
  argument->uiSliceNum = 1;
  memset(argument->uiSliceMbNum, 0, sizeof(argument->uiSliceMbNum));
}

// The row of a level: a level not in the table, or 0, reads as level 5.2.
int32_t LevelRowOf(int32_t level_idc) {
  // The loop compares rows 0 to 15 and stops at 16 without a comparison, so running out of rows
  // lands on the fallback and the result is a valid index for any input.
  int32_t row = 0;
  while (row < kLevelRowCount - 1 && g_kiLevelLimitRows[row][0] != level_idc) ++row;
  return row;
}

// The table holds MaxBR in the standard's units, so an entry of 14000 stands for 16,800,000 bit/s.
int32_t MaxBitrateOfRow(int32_t row) { return g_kiLevelLimitRows[row][kLevelMaxBrColumn] * kBitrateUnit; }

// Compares all rows, including the last. LevelRowOf() can't answer this question because it maps
// an unknown level to a real row.
bool IsDefinedLevel(int32_t level_idc) {
  for (int32_t row = 0; row < kLevelRowCount; ++row) {
    if (g_kiLevelLimitRows[row][0] == level_idc) return true;
  }
  return false;
}

// Accepts either explicit macroblock counts per slice or, with a zero first entry, one slice per
// macroblock row. A 640x480 layer then gets 30 slices for its 30 rows.
int32_t ValidateRasterSlices(SLogContext* log, SSliceArgument* argument, int32_t rc_mode, int32_t mb_cols,
                             int32_t mb_rows) {
  argument->uiSliceSizeConstraint = 0;
  if (argument->uiSliceMbNum[0] == 0) {
    // The row count becomes the slice count, so it has to be checked before FillSliceMbNum() works
    // from it.
    if (mb_rows > kMaxSlicesNum) {
      WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(), invalid uiSliceNum (%d) settings more than MAX(%d)!",
                   mb_rows, kMaxSlicesNum);
      return ENC_RETURN_UNSUPPORTED_PARA;
    }
    argument->uiSliceNum = mb_rows;
    FillSliceMbNum(mb_cols, argument);
  } else if (!NormaliseRasterSliceMbNum(mb_cols * mb_rows, argument)) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(), invalid uiSliceMbNum (%d) settings!",
                 argument->uiSliceMbNum[0]);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  // Applies to both branches above, but matters for the explicit counts, where
  // NormaliseRasterSliceMbNum() works on the slice argument.
  if (argument->uiSliceNum <= 0 || argument->uiSliceNum > kMaxSlicesNum) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(), invalid uiSliceNum (%d) in SM_RASTER_SLICE settings!",
                 argument->uiSliceNum);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  if (argument->uiSliceNum == 1) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidationExt(), pSlice setting for SM_RASTER_SLICE now turn to SM_SINGLE_SLICE!");
    MakeSingleSlice(argument);
    return ENC_RETURN_SUCCESS;
  }
  // Only logged. The raster slices stay in force and validation goes on.
  if (rc_mode != RC_OFF_MODE) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(), WARNING: GOM based RC do not support SM_RASTER_SLICE!");
  }
  // Comes last, so a small picture with unusable slice settings is still refused instead of being
  // turned into a single slice.
  if (mb_cols * mb_rows <= kMinMbsPerSlice) MakeSingleSlice(argument);
  return ENC_RETURN_SUCCESS;
}

// Turns the caller's slice limit into the payload budget and keeps it within uiMaxNalSize. With a
// constraint of 1500 and a NAL limit of 1200, the constraint drops to 1180 and the stored budget
// is 1160.
int32_t ValidateSizeLimitedSlices(SLogContext* log, SSliceArgument* argument, uint32_t max_nal_size) {
  uint32_t constraint = static_cast<uint32_t>(argument->uiSliceSizeConstraint);
  // Compared as signed, so a negative constraint is refused here before its unsigned copy is used.
  // A slice must be able to hold the largest macroblock, which makes 401 the smallest value
  // accepted.
  if (argument->uiSliceSizeConstraint <= static_cast<int32_t>(kMaxMacroblockBytes)) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "ParamValidationExt(), invalid iSliceSize (%d) settings!should be larger than  "
                 "MAX_MACROBLOCK_SIZE_IN_BYTE(%d)",
                 argument->uiSliceSizeConstraint, kMaxMacroblockBytes);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  if (max_nal_size != 0) {
    // Also keeps the unsigned subtraction below from wrapping, since max_nal_size is at least 420
    // from here on.
    if (max_nal_size < kMaxMacroblockBytes + kNalHeaderAllowance) {
      WelsLogPrint(log, WELS_LOG_ERROR,
                   "ParamValidationExt(), invalid uiMaxNalSize (%d) settings! should be larger than "
                   "(NAL_HEADER_ADD_0X30BYTES + MAX_MACROBLOCK_SIZE_IN_BYTE)(%d)",
                   max_nal_size, kMaxMacroblockBytes + kNalHeaderAllowance);
      return ENC_RETURN_UNSUPPORTED_PARA;
    }
    if (constraint > max_nal_size - kNalHeaderAllowance) {
      WelsLogPrint(log, WELS_LOG_WARNING,
                   "ParamValidationExt(), slice mode = SM_SIZELIMITED_SLICE, uiSliceSizeConstraint = %d ,uiMaxNalsize "
                   "= %d, will take uiMaxNalsize!",
                   constraint, max_nal_size);
      constraint = max_nal_size - kNalHeaderAllowance;
    }
  }
  // The slice coder works with the payload budget.
  argument->uiSliceSizeConstraint = static_cast<int32_t>(constraint - kNalHeaderAllowance);
  return ENC_RETURN_SUCCESS;
}

// Checks one layer and settles its slice layout. The size comes first because the slice modes
// compute their macroblock counts from it. Profile and level are stored here, but an open profile
// stays 0 until FillProfiles() has the whole record.
int32_t ValidateLayer(SLogContext* log, SWelsSvcCodingParam* param, int32_t i) {
  SSpatialLayerConfig* layer = &param->sSpatialLayers[i];
  // The picture size stands in only for a single layer with both dimensions at zero. With one of
  // them set, or with several layers, a zero dimension fails the range check below.
  if (param->iPicWidth > 0 && param->iPicHeight > 0 && layer->iVideoWidth == 0 && layer->iVideoHeight == 0 &&
      param->iSpatialLayerNum == 1) {
    layer->iVideoWidth = param->iPicWidth;
    layer->iVideoHeight = param->iPicHeight;
    WelsLogPrint(log, WELS_LOG_DEBUG,
                 "ParamValidationExt(), layer resolution is not set, set to general resolution %d x %d",
                 param->iPicWidth, param->iPicHeight);
  }
  const int32_t width = layer->iVideoWidth;
  const int32_t height = layer->iVideoHeight;
  // In 64 bits: huge or negative sizes never wrap into range.
  if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > kMaxLayerSamples) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "ParamValidationExt(), width > 0, height > 0, width * height <= %d, invalid %d x %d in dependency "
                 "layer settings!",
                 static_cast<int32_t>(kMaxLayerSamples), width, height);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  // Layers are coded in whole macroblocks: a height of 1080 is refused and 1088 passes. The size
  // actually shown is kept apart in iActualWidth and iActualHeight.
  if ((width & 15) != 0 || (height & 15) != 0) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "ParamValidationExt(), in layer #%d iWidth x iHeight(%d x %d) both should be multiple of 16, can not "
                 "support with arbitrary size currently!",
                 i, width, height);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  SSliceArgument* argument = &layer->sSliceArgument;
  if (argument->uiSliceMode < SM_SINGLE_SLICE || argument->uiSliceMode > SM_SIZELIMITED_SLICE) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(), invalid uiSliceMode (%d) settings!",
                 argument->uiSliceMode);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  // Only size-limited slices are held to a byte count, so in the other modes the NAL limit is
  // reported and not enforced.
  if (param->uiMaxNalSize != 0 && argument->uiSliceMode != SM_SIZELIMITED_SLICE) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidationExt(), current layer %d uiSliceMode (%d) settings may not fulfill MaxNalSize = %d", i,
                 argument->uiSliceMode, param->uiMaxNalSize);
  }
  WelsCodecSetProfile(log, param, i, layer->uiProfileIdc);
  WelsCodecSetLevel(log, param, i, layer->uiLevelIdc);

  // A layer of one macroblock can't be divided, so its mode is changed before the switch and the
  // checks of the other modes are skipped.
  if (width <= 16 && height <= 16) argument->uiSliceMode = SM_SINGLE_SLICE;
  switch (argument->uiSliceMode) {
    case SM_SINGLE_SLICE:
      MakeSingleSlice(argument);
      argument->uiSliceSizeConstraint = 0;
      return ENC_RETURN_SUCCESS;
    case SM_FIXEDSLCNUM_SLICE:
      return SliceArgumentValidationFixedSliceMode(log, argument, param->iRCMode, width, height) == 0
                 ? ENC_RETURN_SUCCESS
                 : ENC_RETURN_UNSUPPORTED_PARA;
    case SM_RASTER_SLICE:
      return ValidateRasterSlices(log, argument, param->iRCMode, MbCount(width), MbCount(height));
    // Means SM_SIZELIMITED_SLICE, as the range check above has refused anything outside the four
    // modes.
    default:
      return ValidateSizeLimitedSlices(log, argument, param->uiMaxNalSize);
  }
}

// Replaces open profiles and settles conflicts between Baseline and CABAC. It relies on
// WelsCodecSetProfile() having already reduced each layer's profile to one the layer supports or
// to 0.
void FillProfiles(SLogContext* log, SWelsSvcCodingParam* param) {
  for (int32_t i = 0; i < param->iSpatialLayerNum; ++i) {
    int32_t& profile = param->sSpatialLayers[i].uiProfileIdc;
    if (profile == PRO_UNKNOWN) {
      if (i == 0 || param->bSimulcastAVC) {
        // The 8x8 transform needs High as CABAC does: Baseline with it would
        // be a stream no decoder may accept (and a second validation would
        // turn it into High anyway).
        profile = param->iEntropyCodingModeFlag || param->bTransform8x8Mode ? PRO_HIGH : PRO_BASELINE;
      } else {
        profile = PRO_SCALABLE_BASELINE;
      }
    } else if ((profile == PRO_BASELINE || profile == PRO_SCALABLE_BASELINE) && param->iEntropyCodingModeFlag) {
      // The flag belongs to the whole record, so one Baseline layer turns CABAC off for all layers
      // and also influences the open profiles after it. In simulcast with CABAC on, a Baseline
      // layer 0 followed by an open layer 1 makes layer 1 Baseline as well, unless the 8x8
      // transform is on.
      param->iEntropyCodingModeFlag = 0;
      WelsLogPrint(log, WELS_LOG_WARNING, "layerId(%d) Profile is baseline, Change CABAC to CAVLC", i);
    }
  }
}

// Replaces parameter-set listing where it can't be combined with the stream type. The order
// decides the result: a screen stream with simulcast is set to CONSTANT_ID first, so the simulcast
// step no longer sees a listing strategy and INCREASING_ID is left to the other usage types.
void ValidateParameterSetStrategy(SLogContext* log, SWelsSvcCodingParam* param) {
  if (param->iSpatialLayerNum > 1 && !param->bSimulcastAVC && ListsParameterSets(param->eSpsPpsIdStrategy)) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidationExt(), eSpsPpsIdStrategy setting (%d) with multiple svc SpatialLayers (%d) not "
                 "supported! eSpsPpsIdStrategy adjusted to CONSTANT_ID",
                 param->eSpsPpsIdStrategy, param->iSpatialLayerNum);
    param->eSpsPpsIdStrategy = CONSTANT_ID;
  }
  if (IsScreen(*param) && ListsParameterSets(param->eSpsPpsIdStrategy)) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidationExt(), eSpsPpsIdStrategy setting (%d) with iUsageType (%d) not supported! "
                 "eSpsPpsIdStrategy adjusted to CONSTANT_ID",
                 param->eSpsPpsIdStrategy, param->iUsageType);
    param->eSpsPpsIdStrategy = CONSTANT_ID;
  }
  // Everything below concerns simulcast alone.
  if (!param->bSimulcastAVC) return;
  if (ListsParameterSets(param->eSpsPpsIdStrategy)) {
    WelsLogPrint(log, WELS_LOG_INFO,
                 "ParamValidationExt(), eSpsPpsIdStrategy(%d) under bSimulcastAVC(%d) not supported yet, adjusted to "
                 "INCREASING_ID",
                 param->eSpsPpsIdStrategy, param->bSimulcastAVC);
    param->eSpsPpsIdStrategy = INCREASING_ID;
  }
  if (param->bPrefixNalAddingCtrl) {
    WelsLogPrint(log, WELS_LOG_INFO,
                 "ParamValidationExt(), bSimulcastAVC(%d) is not compatible with bPrefixNalAddingCtrl(%d) true, "
                 "adjusted bPrefixNalAddingCtrl to false",
                 param->bSimulcastAVC, param->bPrefixNalAddingCtrl);
    param->bPrefixNalAddingCtrl = false;
  }
}

// Adjusts what can be switched without the caller and refuses the rest: several spatial layers, or
// intra block copy together with a higher complexity or the 8x8 transform.
int32_t ValidateScreenTools(SLogContext* log, SWelsSvcCodingParam* param) {
  if (param->iSpatialLayerNum > 1) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidation(),Invalid the number of Spatial layer(%d)for screen content",
                 param->iSpatialLayerNum);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  if (param->bEnableAdaptiveQuant) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidation(), AdaptiveQuant(%d) is not supported yet for screen content, auto turned off",
                 param->bEnableAdaptiveQuant);
    param->bEnableAdaptiveQuant = false;
  }
  if (param->bEnableBackgroundDetection) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidation(), BackgroundDetection(%d) is not supported yet for screen content, auto turned off",
                 param->bEnableBackgroundDetection);
    param->bEnableBackgroundDetection = false;
  }
  if (param->SCCOpt) {
    WelsLogPrint(log, WELS_LOG_WARNING, "ParamValidation(), SCCOpt is turned on for screen content");
  } else {
    WelsLogPrint(log, WELS_LOG_WARNING, "ParamValidation(), SCCOpt is not turned on for screen content");
    // Intra block copy depends on the screen content optimisation, so it switches that on. Without
    // it the option stays off as configured.
    if (param->bEnableIBC) {
      WelsLogPrint(log, WELS_LOG_WARNING, "ParamValidation(), bEnableIBC is enabled but sccOpt is off, auto turn on sccOpt!");
      param->SCCOpt = true;
    }
  }
  // Tests SCCOpt after the correction above, so the hint also appears when the option was just
  // switched on. The intra period itself is left alone.
  if (param->SCCOpt && param->uiIntraPeriod != 0) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "uiIntraPeriod, is not 0 for sccopt, is it better to change uiIntraPeriod to 0 ?");
  }
  if (!param->bEnableSceneChangeDetect) {
    param->bEnableSceneChangeDetect = true;
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidation(), screen change detection should be turned on, change bEnableSceneChangeDetect as "
                 "true, but not take effect since JC_SCC_SCD_OFF !");
  }
  if (!param->bEnableIBC) {
    WelsLogPrint(log, WELS_LOG_WARNING, "ParamValidation(), bEnableIBC is not turned on for screen content");
  } else {
    // CABAC can be switched on here without harm to the request, while complexity and transform
    // size are left to the caller to change. ParamValidation() tests bTrellis afterwards and so
    // sees the corrected entropy mode.
    if (param->iEntropyCodingModeFlag == 0) {
      param->iEntropyCodingModeFlag = 1;
      WelsLogPrint(log, WELS_LOG_WARNING,
                   "ParamValidation(), iEntropyCodingModeFlag should be turned on for screen content nonNorm change, "
                   "auto turned on!");
    }
    if (param->iComplexityMode != LOW_COMPLEXITY) {
      WelsLogPrint(log, WELS_LOG_ERROR,
                   "ParamValidation(), iComplexityMode should be equal to 0 for screen content nonNorm change");
      return ENC_RETURN_UNSUPPORTED_PARA;
    }
    if (param->bTransform8x8Mode) {
      WelsLogPrint(log, WELS_LOG_ERROR,
                   "ParamValidation(), transform 8x8 should be equal to 0 for screen content nonNorm change");
      return ENC_RETURN_UNSUPPORTED_PARA;
    }
  }
  // Screen content keeps the per-frame analysis whatever the caller asked for.
  param->bSkipVaaCalculation = false;
  return ENC_RETURN_SUCCESS;
}

// Has no failing case: each conflict is settled by switching something off.
int32_t ValidateCameraTools(SLogContext* log, SWelsSvcCodingParam* param) {
  if (param->bEnableIBC) {
    param->bEnableIBC = false;
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidation(), bEnableIBC are not supported yet for camera mode, auto turned off");
  }
  // The per-frame analysis may be skipped only when nothing reads it.
  bool all_single_slice = true;
  // Goes through the whole array, including entries beyond iSpatialLayerNum, so a layer not in use
  // but set to another slice mode also keeps the analysis running.
  for (const SSpatialLayerConfig& layer : param->sSpatialLayers) {
    all_single_slice = all_single_slice && layer.sSliceArgument.uiSliceMode == SM_SINGLE_SLICE;
  }
  // The flag is cleared here but not set, so the analysis is skipped only if the caller asked for
  // it and none of these conditions holds.
  if (param->bEnableBackgroundDetection || param->bEnableAdaptiveQuant || param->iRCMode != RC_QUALITY_MODE ||
      !all_single_slice || param->iComplexityMode > LOW_COMPLEXITY) {
    param->bSkipVaaCalculation = false;
  }
  return ENC_RETURN_SUCCESS;
}

// Requires the input rate to be a power of two times the output rate, since temporal layers halve
// the rate at each step. A rate of zero or an output above the input is an error, while another
// ratio is corrected to the input rate.
bool ValidateFrameRates(SLogContext* log, SWelsSvcCodingParam* param, int32_t i) {
  SSpatialLayerInternal& internal = param->sLayerInternals[i];
  const float in = internal.fInputFrameRate;
  const float out = internal.fOutputFrameRate;
  // Zero rates must be caught before the division below. The tolerance treats tiny values as zero
  // too.
  if (out > in || fabs(in) <= 1e-6 || fabs(out) <= 1e-6) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "Invalid settings in input frame rate(%.6f) or output frame rate(%.6f) of layer #%d config file..",
                 in, out, i);
    return false;
  }
  // Gives the base-2 logarithm of the ratio. 30 to 7.5 is 2 and passes. 30 to 20 is about 0.585,
  // which lies 0.415 from the nearest integer, so the output rate becomes 30.
  const double octaves = log10(static_cast<double>(in) / out) / 0.3010299956639812;
  const double nearest = floor(octaves + 0.5);
  // The margin absorbs rounding from the float rates and the logarithm.
  if (fabs(octaves - nearest) >= 0.0001) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "AUTO CORRECT: Invalid settings in input frame rate(%.6f) and output frame rate(%.6f) of layer #%d "
                 "config file: iResult of output frame rate divided by input frame rate should be power of "
                 "2(i.e,in/pOut=2^n). \n Auto correcting Output Framerate to Input Framerate %f!\n",
                 in, out, i, in);
    // Both copies of the rate change together, because the bitrate check that follows reads
    // fFrameRate from the layer configuration.
    internal.fOutputFrameRate = in;
    param->sSpatialLayers[i].fFrameRate = in;
  }
  return true;
}

// Runs only with rate control on. It checks the total and each layer's bitrate, which may raise a
// layer's level, and then brings the QP range into order.
int32_t ValidateRateControl(SLogContext* log, SWelsSvcCodingParam* param) {
  if (param->iRCMode < RC_OFF_MODE || param->iRCMode > RC_TIMESTAMP_MODE) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidation(),Invalid iRCMode = %d", param->iRCMode);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  if (param->iTargetBitrate < 1) {
    WelsLogPrint(log, WELS_LOG_ERROR, "Invalid bitrate settings in total configure, bitrate= %d",
                 param->iTargetBitrate);
    return ENC_RETURN_INVALIDINPUT;
  }
  // 64 bits wide, so the sum of several large layer bitrates can't overflow before it is compared.
  int64_t layer_sum = 0;
  for (int32_t i = 0; i < param->iSpatialLayerNum; ++i) {
    if (WelsCheckLayerLevelBitrate(log, &param->sSpatialLayers[i], i) != ENC_RETURN_SUCCESS) {
      return ENC_RETURN_INVALIDINPUT;
    }
    layer_sum += param->sSpatialLayers[i].iSpatialBitrate;
  }
  // The layers may use the total exactly, and a total above their sum is accepted as well.
  if (layer_sum > param->iTargetBitrate) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "Invalid settings in bitrate. the sum of each layer bitrate(%d) is larger than total bitrate "
                 "setting(%d)",
                 static_cast<int32_t>(layer_sum), param->iTargetBitrate);
    return ENC_RETURN_INVALIDINPUT;
  }
  if (param->iRCMode != 2 && !param->bEnableFrameSkip) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "bEnableFrameSkip = %d,bitrate can't be controlled for RC_QUALITY_MODE,RC_BITRATE_MODE and "
                 "RC_TIMESTAMP_MODE without enabling skip frame.",
                 param->bEnableFrameSkip);
  }
  // One bound that is not positive discards both, so a valid minimum is lost when the maximum is
  // left at 0.
  if (param->iMaxQp <= 0 || param->iMinQp <= 0) {
    const int32_t old_min = param->iMinQp;
    const int32_t old_max = param->iMaxQp;
    if (IsScreen(*param)) {
      param->iMinQp = param->SCCOpt ? 8 : 26;
      param->iMaxQp = 35;
    } else {
      param->iMinQp = 12;
      param->iMaxQp = 42;
    }
    WelsLogPrint(log, WELS_LOG_WARNING, "Change QP Range from(%d,%d) to (%d,%d)", old_min, old_max, param->iMinQp,
                 param->iMaxQp);
  }
  // Applies to ranges given by the caller as well as to the defaults above. It depends on SCCOpt
  // alone and not on the usage type.
  const int32_t floor_qp = param->SCCOpt ? 8 : 12;
  // Clamps in which the lower bound wins.
  param->iMinQp = std::max(std::min(param->iMinQp, 51), floor_qp);
  // Uses the minimum that was just clamped. (5, 60) becomes (12, 51) without SCCOpt, and (30, 20)
  // becomes (30, 30), so the range is never empty.
  param->iMaxQp = std::max(std::min(param->iMaxQp, 51), param->iMinQp);
  return ENC_RETURN_SUCCESS;
}

}  // namespace

// Validates a complete record and expects uiGopSize and the per-layer rates to have been derived
// already. It returns at the first setting it can't correct, with the corrections made so far left
// in the record.
int32_t ParamValidationExt(SLogContext* log, SWelsSvcCodingParam* param) {
  if (param == nullptr) return ENC_RETURN_INVALIDINPUT;
  if (param->iUsageType > SCREEN_CONTENT_REAL_TIME) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(),Invalid usage type = %d", param->iUsageType);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  // Only reported. The long-term reference settings are kept as they are.
  if (IsScreen(*param) && !param->bIsLosslessLink && param->bEnableLongTermReference && !param->bEncInitiativeLTR) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidationExt(), setting lossy link for LTR under screen, which is used for error resilience "
                 "(to replace IDR request) !");
  }
  // The encoder can't take the initiative over long-term references that are switched off, so the
  // dependent option gives way.
  if (!param->bEnableLongTermReference && param->bEncInitiativeLTR) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidationExt(), setting bEncInitiativeLTR=true while bEnableLongTermReference=false, auto "
                 "disable bEncInitiativeLTR!");
    param->bEncInitiativeLTR = false;
  }
  // Has to come before any loop over the layers, because the count is used to index an array of
  // MAX_SPATIAL_LAYER_NUM entries.
  if (param->iSpatialLayerNum < 1 || param->iSpatialLayerNum > MAX_SPATIAL_LAYER_NUM) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(), monitor invalid pCodingParam->iSpatialLayerNum: %d!",
                 param->iSpatialLayerNum);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  if (param->iTemporalLayerNum < 1 || param->iTemporalLayerNum > MAX_TEMPORAL_LAYER_NUM) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(), monitor invalid pCodingParam->iTemporalLayerNum: %d!",
                 param->iTemporalLayerNum);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  if (param->uiGopSize < 1 || param->uiGopSize > 8) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidationExt(), monitor invalid pCodingParam->uiGopSize: %d!",
                 param->uiGopSize);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  // 0 skips both tests. Otherwise an intra picture has to fall on the start of a GOP.
  if (param->uiIntraPeriod != 0) {
    if (param->uiIntraPeriod < param->uiGopSize) {
      WelsLogPrint(log, WELS_LOG_ERROR,
                   "ParamValidationExt(), uiIntraPeriod(%d) should be not less than that of uiGopSize(%d) or -1 "
                   "specified!",
                   param->uiIntraPeriod, param->uiGopSize);
      return ENC_RETURN_UNSUPPORTED_PARA;
    }
    // The mask finds the remainder because uiGopSize is a power of two. With a GOP of 4, a period
    // of 30 leaves 2 and is refused, and 32 passes.
    if ((param->uiIntraPeriod & (param->uiGopSize - 1)) != 0) {
      WelsLogPrint(log, WELS_LOG_ERROR,
                   "ParamValidationExt(), uiIntraPeriod(%d) should be multiple of uiGopSize(%d) or -1 specified!",
                   param->uiIntraPeriod, param->uiGopSize);
      return ENC_RETURN_UNSUPPORTED_PARA;
    }
  }
  // Derived afresh on each validation, so a value set by the caller is overwritten.
  param->bThreadedDeblocking = param->iMultipleThreadIdc != 1;
  ValidateParameterSetStrategy(log, param);
  for (int32_t i = 0; i < param->iSpatialLayerNum; ++i) {
    const int32_t result = ValidateLayer(log, param, i);
    if (result != ENC_RETURN_SUCCESS) return result;
  }
  // Waits until all layers have passed WelsCodecSetProfile() and runs before ParamValidation(),
  // whose trellis test needs the entropy mode that may change here.
  FillProfiles(log, param);
  return ParamValidation(log, param);
}

// Checks the settings that concern the stream as a whole. The usage-specific step comes first
// because it can switch CABAC on or intra block copy off, and the trellis tests read both. A
// camera record with CABAC, trellis and intra block copy therefore loses the last and keeps
// trellis.
int32_t ParamValidation(SLogContext* log, SWelsSvcCodingParam* param) {
  if (param->iUsageType > 3) {
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidation(),Invalid usage type = %d", param->iUsageType);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  const int32_t result = IsScreen(*param) ? ValidateScreenTools(log, param) : ValidateCameraTools(log, param);
  if (result != ENC_RETURN_SUCCESS) return result;
  if (param->iTLWIdx != 0 && param->iTLWIdx != 1) {
    param->iTLWIdx = 0;
    WelsLogPrint(log, WELS_LOG_ERROR, "ParamValidation(), iTLWIdx!=0 && !=1, auto set to 0!");
  }
  if (param->iSubPelRefine < 1 || param->iSubPelRefine > 7) {
    param->iSubPelRefine = 1;
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidation(), iSubPelRefine range from [1, 7], change iSubPelRefine to 1");
  }
  // Runs after the range correction, so one message is logged for a value of 9 and two can't
  // follow each other for the same setting.
  if (param->iComplexityMode == LOW_COMPLEXITY && param->iSubPelRefine > 1) {
    param->iSubPelRefine = 1;
    WelsLogPrint(log, WELS_LOG_WARNING, "ParamValidation(), In LOW_COMPLEXITY Mode, iSubPelRefine set equal to 1");
  }
  // The two trellis tests together leave it on only with CABAC and without intra block copy.
  if (param->bTrellis && param->iEntropyCodingModeFlag == 0) {
    param->bTrellis = false;
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidation(), RDOQ only support cabac encoding mode, set bTrellis to false !!");
  }
  if (param->bTrellis && param->bEnableIBC) {
    param->bTrellis = false;
    WelsLogPrint(log, WELS_LOG_WARNING, "ParamValidation(), In Screen Content Coding mode, close bTrellis!!");
  }
  // A value out of range falls back to 0 and is not clamped to the nearest limit, so 13 becomes 0
  // and not 12.
  if (param->iChromaQpOffset < -12 || param->iChromaQpOffset > 12) {
    param->iChromaQpOffset = 0;
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidation(), chroma qp offset must be in range [-12, 12], change iChromaQpOffset to 0");
  }
  // Compares neighbours from the top down, which is enough to make both dimensions non-decreasing
  // over all layers. Equal sizes are allowed, and a single layer skips the loop.
  for (int32_t upper = param->iSpatialLayerNum - 1; upper > 0; --upper) {
    const SSpatialLayerConfig& high = param->sSpatialLayers[upper];
    const SSpatialLayerConfig& low = param->sSpatialLayers[upper - 1];
    if (low.iVideoWidth > high.iVideoWidth || low.iVideoHeight > high.iVideoHeight) {
      WelsLogPrint(log, WELS_LOG_ERROR,
                   "ParamValidation,Invalid resolution layer(%d) resolution(%d x %d) should be less than the upper "
                   "spatial layer resolution(%d x %d) ",
                   upper, low.iVideoWidth, low.iVideoHeight, high.iVideoWidth, high.iVideoHeight);
      return ENC_RETURN_UNSUPPORTED_PARA;
    }
  }
  // Out-of-range deblocking values are refused, unlike the chroma offset above, which is replaced.
  if (param->iLoopFilterDisableIdc < 0 || param->iLoopFilterDisableIdc > 2 ||
      param->iLoopFilterAlphaC0Offset < -6 || param->iLoopFilterAlphaC0Offset > 6 ||
      param->iLoopFilterBetaOffset < -6 || param->iLoopFilterBetaOffset > 6) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "ParamValidation, Invalid iLoopFilterDisableIdc(%d) or iLoopFilterAlphaC0Offset(%d) or "
                 "iLoopFilterBetaOffset(%d)!",
                 param->iLoopFilterDisableIdc, param->iLoopFilterAlphaC0Offset, param->iLoopFilterBetaOffset);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  // Goes before rate control so that the bitrate check uses the corrected frame rates.
  for (int32_t i = 0; i < param->iSpatialLayerNum; ++i) {
    if (!ValidateFrameRates(log, param, i)) return ENC_RETURN_INVALIDINPUT;
  }
  // With rate control off, the bitrates and the QP range are not checked, and no level is raised
  // for a bitrate.
  if (param->iRCMode != RC_OFF_MODE) {
    const int32_t rc_result = ValidateRateControl(log, param);
    if (rc_result != ENC_RETURN_SUCCESS) return rc_result;
  }
  // Fixes the reference counts last. As the function returns success in all cases, the branch
  // guards against a later change to it.
  if (WelsCheckRefFrameLimitation(log, param) != ENC_RETURN_SUCCESS) {
    WelsLogPrint(log, WELS_LOG_ERROR, "WelsCheckRefFrameLimitation failed");
    return ENC_RETURN_INVALIDINPUT;
  }
  return ENC_RETURN_SUCCESS;
}

// Settles the slice count and then the macroblocks of each slice. Without rate control the
// macroblocks are divided evenly, and with it in units of whole rows. Very small pictures and
// counts of one or less end as a single slice.
int32_t SliceArgumentValidationFixedSliceMode(SLogContext* log, SSliceArgument* argument, int32_t rc_mode,
                                              int32_t width, int32_t height) {
  const int32_t mb_cols = MbCount(width);
  const int32_t mb_rows = MbCount(height);
  const int32_t mbs = mb_cols * mb_rows;
  argument->uiSliceSizeConstraint = 0;
  // 0 asks for one slice per processor. The count comes from the CPU detection, or from the thread
  // library if the detection leaves it at 0.
  if (argument->uiSliceNum == 0) {
    int32_t cpus = 0;
    WelsCpuFeatureDetect(&cpus);
    if (cpus == 0) {
      WelsLogicalProcessInfo info = {0};
      WelsGetCpuCount(&info);
      cpus = info.ProcessorCount;
    }
    argument->uiSliceNum = cpus;
  }
  // Also catches a processor count that could not be found, so the code below can rely on at least
  // two slices.
  if (argument->uiSliceNum <= 1) {
    WelsLogPrint(log, WELS_LOG_INFO,
                 "SliceArgumentValidationFixedSliceMode(), uiSliceNum(%d) you set for SM_FIXEDSLCNUM_SLICE, now turn "
                 "to SM_SINGLE_SLICE type!",
                 argument->uiSliceNum);
    MakeSingleSlice(argument);
    return ENC_RETURN_SUCCESS;
  }
  if (mbs <= kMinMbsPerSlice) {
    WelsLogPrint(log, WELS_LOG_INFO,
                 "SliceArgumentValidationFixedSliceMode(), uiSliceNum(%d) you set for SM_FIXEDSLCNUM_SLICE, now turn "
                 "to SM_SINGLE_SLICE type as CountMbNum less than MIN_NUM_MB_PER_SLICE!",
                 argument->uiSliceNum);
    MakeSingleSlice(argument);
    return ENC_RETURN_SUCCESS;
  }
  // Clamped before the split functions run, since they fill in a count for each slice.
  if (argument->uiSliceNum > kMaxSlicesNum) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "SliceArgumentValidationFixedSliceMode(), uiSliceNum exceed MAX_SLICES_NUM! So setting slice num "
                 "eqaul to MAX_SLICES_NUM(%d)!",
                 kMaxSlicesNum);
    argument->uiSliceNum = kMaxSlicesNum;
  }
  if (rc_mode == RC_OFF_MODE) {
    // A failed split is no error in this mode: the layer becomes a single slice and validation
    // succeeds.
    if (!SplitMbsEvenly(mbs, argument)) {
      WelsLogPrint(log, WELS_LOG_ERROR,
                   "SliceArgumentValidationFixedSliceMode(), invalid uiSliceMbNum (%d) settings!,now turn to "
                   "SM_SINGLE_SLICE type",
                   argument->uiSliceMbNum[0]);
      MakeSingleSlice(argument);
    }
    return ENC_RETURN_SUCCESS;
  }
  // May lower uiSliceNum in place. The message reports the value after the change.
  if (!ReduceSliceNumForRows(mb_cols, mb_rows, &argument->uiSliceNum)) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "SliceArgumentValidationFixedSliceMode(), unsupported setting with Resolution and uiSliceNum "
                 "combination under RC on! So uiSliceNum is changed to %d!",
                 argument->uiSliceNum);
  }
  // A count reduced to one is refused here and not turned into a single slice, which differs from
  // the path without rate control.
  if (argument->uiSliceNum > 1 && SplitMbsByRowUnits(mb_cols, mb_rows, argument)) return ENC_RETURN_SUCCESS;
  WelsLogPrint(log, WELS_LOG_ERROR,
               "SliceArgumentValidationFixedSliceMode(), unsupported setting with Resolution and uiSliceNum (%d) "
               "combination  under RC on! Consider setting single slice with this resolution!",
               argument->uiSliceNum);
  return ENC_RETURN_UNSUPPORTED_PARA;
}

// Stores the profile and then corrects it for the layer's role. The base layer and simulcast
// layers take Baseline, Main or High, and anything else becomes open. Enhancement layers of a
// scalable stream take 83 or 86, and anything else, including 0, becomes 83.
void WelsCodecSetProfile(SLogContext* log, SWelsSvcCodingParam* param, int32_t layer, int32_t profile) {
  int32_t& stored = param->sSpatialLayers[layer].uiProfileIdc;
  stored = profile;
  const bool avc_profile = profile == PRO_BASELINE || profile == PRO_MAIN || profile == PRO_HIGH;
  if (param->bSimulcastAVC || layer == 0) {
    if (!avc_profile) {
      WelsLogPrint(log, WELS_LOG_WARNING, "layerId(%d) doesn't support profile(%d), change to UNSPECIFIC profile",
                   layer, profile);
      stored = PRO_UNKNOWN;
    }
    // Tests the requested profile and not the stored one, so Extended, just reset to 0 above,
    // still ends as High. A profile requested as 0 stays open, and FillProfiles() picks High for
    // it because of the transform.
    if (!param->bSimulcastAVC && param->bTransform8x8Mode &&
        (profile == PRO_BASELINE || profile == PRO_MAIN || profile == PRO_EXTENDED)) {
      WelsLogPrint(log, WELS_LOG_WARNING, "layerId(%d) using transform 8x8, change to high profile", layer);
      stored = PRO_HIGH;
    }
    return;
  }
  if (profile != PRO_SCALABLE_BASELINE && profile != PRO_SCALABLE_HIGH) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "layerId(%d) doesn't support profile(%d), change to scalable baseline profile", layer, profile);
    stored = PRO_SCALABLE_BASELINE;
  }
}

// An unknown level becomes 0, which means open: LevelRowOf() then applies the limits of level 5.2,
// and InitSeqParamSet() later raises it to the level the layer needs. The layer index is not
// checked here.
void WelsCodecSetLevel(SLogContext* /*log*/, SWelsSvcCodingParam* param, int32_t layer, int32_t level) {
  param->sSpatialLayers[layer].uiLevelIdc = IsDefinedLevel(level) ? level : 0;
}

// Brings a layer's maximum bitrate and level into agreement and then checks the target against the
// maximum. It may change iMaxSpatialBitrate or the level, but leaves iSpatialBitrate alone.
int32_t WelsCheckLayerLevelBitrate(SLogContext* log, SSpatialLayerConfig* layer, int32_t layer_index) {
  // A frame rate above the bitrate would leave less than one bit per frame.
  if (layer->iSpatialBitrate <= 0 || layer->fFrameRate > layer->iSpatialBitrate) {
    WelsLogPrint(log, WELS_LOG_ERROR, "Invalid bitrate settings in layer %d, bitrate= %d at FrameRate(%f)",
                 layer_index, layer->iSpatialBitrate, layer->fFrameRate);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  int32_t row = LevelRowOf(layer->uiLevelIdc);
  const int32_t level_bitrate = MaxBitrateOfRow(row);
  const int32_t highest_bitrate = MaxBitrateOfRow(kLevelRowCount - 1);
  // An unset or impossible maximum takes the limit of the configured level. If that limit is
  // 16,800,000 and the target 20,000,000, the layer is refused further down, because the level is
  // not raised in this branch.
  if (layer->iMaxSpatialBitrate == 0 || layer->iMaxSpatialBitrate > highest_bitrate) {
    layer->iMaxSpatialBitrate = level_bitrate;
    WelsLogPrint(log, WELS_LOG_INFO,
                 "Current MaxSpatialBitrate is invalid (UNSPECIFIED_BIT_RATE or larger than LEVEL5_2) but level "
                 "setting is valid, set iMaxSpatialBitrate to %d from level (%d)",
                 level_bitrate, layer->uiLevelIdc);
  } else if (layer->iMaxSpatialBitrate > level_bitrate) {
    // Kept for the message, as the call below overwrites the level. This branch trusts the
    // caller's maximum and moves the level up to fit it.
    const int32_t old_level = layer->uiLevelIdc;
    // Above level 5.2's limit was reset just above, and level 5.1's limit is
    // 5.2's: the walk ends at 5.1 at the latest, so its result is not read.
    WelsAdjustLevelForBitrate(layer, &g_ksWelsLevelLimits[row]);
    WelsLogPrint(log, WELS_LOG_INFO, "LevelIdc is changed from (%d) to (%d) according to the iMaxSpatialBitrate(%d)",
                 old_level, layer->uiLevelIdc, layer->iMaxSpatialBitrate);
  }
  // Equal values are legal and end here with a note, so the test below deals with a maximum that
  // is really too small.
  if (layer->iMaxSpatialBitrate == layer->iSpatialBitrate) {
    WelsLogPrint(log, WELS_LOG_INFO,
                 "Setting MaxSpatialBitrate (%d) the same at SpatialBitrate (%d) will make the actual bit rate lower "
                 "than SpatialBitrate",
                 layer->iMaxSpatialBitrate, layer->iSpatialBitrate);
    return ENC_RETURN_SUCCESS;
  }
  // A negative maximum also ends here: it passes the tests above unchanged and is less than the
  // positive target.
  if (layer->iMaxSpatialBitrate < layer->iSpatialBitrate) {
    WelsLogPrint(log, WELS_LOG_ERROR,
                 "MaxSpatialBitrate (%d) should be larger than SpatialBitrate (%d), considering it as error setting",
                 layer->iMaxSpatialBitrate, layer->iSpatialBitrate);
    return ENC_RETURN_UNSUPPORTED_PARA;
  }
  return ENC_RETURN_SUCCESS;
}

// Works out how many reference frames the GOP and the long-term references need and makes the
// record agree. Its corrections are logged or silent, and it has no failing case.
int32_t WelsCheckRefFrameLimitation(SLogContext* log, SWelsSvcCodingParam* param) {
  const bool screen = IsScreen(*param);
  // The long-term count is fixed by the mode, so a different request is replaced and not merely
  // limited.
  const int32_t supported_ltr = screen && param->bIsLosslessLink ? 4 : 2;
  if (param->bEnableLongTermReference) {
    if (param->iLTRRefNum != supported_ltr) {
      WelsLogPrint(log, WELS_LOG_WARNING, "iLTRRefNum(%d) does not equal to currently supported %d, will be reset",
                   param->iLTRRefNum, supported_ltr);
      param->iLTRRefNum = supported_ltr;
    }
  } else {
    param->iLTRRefNum = 0;
  }
  int32_t short_term = 0;
  // This mode needs log2 of the GOP size in short-term references, 3 for a GOP of 8. The other
  // modes need half the GOP size, which is 4.
  if (screen && param->bEnableLongTermReference && param->bIsLosslessLink && !param->bEncInitiativeLTR) {
    for (uint32_t gop = param->uiGopSize; gop > 1; gop >>= 1) ++short_term;
  } else {
    short_term = static_cast<int32_t>(param->uiGopSize / 2);
  }
  // A GOP of 1 gives 0 in both branches, but a P picture needs one reference.
  short_term = std::max(short_term, 1);
  int32_t required = 1;
  // With an intra period of 1 no picture is predicted from an earlier one, so one reference is
  // enough whatever the GOP.
  if (param->uiIntraPeriod != 1) {
    const int32_t most = screen && param->bIsLosslessLink ? 8 : 6;
    // A camera stream with a GOP of 8 and long-term references needs 4 + 2 = 6, exactly its cap.
    // Lossless screen content with encoder-initiated long-term references needs 4 + 4 = 8.
    required = std::min(std::max(short_term + param->iLTRRefNum, 1), most);
  }
  // -1 asks for the automatic count and is resolved first, so it doesn't trigger the warning
  // below.
  if (param->iNumRefFrame == -1) param->iNumRefFrame = required;
  if (param->iNumRefFrame < required) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "iNumRefFrame(%d) setting does not support the temporal and LTR setting, will be reset to %d",
                 param->iNumRefFrame, required);
    param->iNumRefFrame = required;
  }
  // Has to precede the next assignment, which lowers the count to what is needed. A request for 5
  // with 2 required leaves a maximum of 5 and a current count of 2. The maximum only grows when
  // the same record is validated again.
  param->iMaxNumRefFrame = std::max(param->iMaxNumRefFrame, param->iNumRefFrame);
  param->iNumRefFrame = required;
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
