/*
 * Derives buffer sizes and motion-vector ranges from picture dimensions and coding settings,
 * keeping no state between calls. The byte count from LayerFrameBsSize can be passed to
 * LayerSliceBsBudget, and the range from MvSearchRange to MvdRange, as the unit tests do.
 * AcquireLayersNals stands apart: it walks the spatial layers, adds up their NAL units and is the
 * one function here that can refuse the settings.
 */
#include "codec/encoder/memory_sizes.h"

#include "codec/common/h264_tables.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice_segment.h"

namespace wels {

namespace {

constexpr int32_t kMaxNalUnitsInLayer = 128;
constexpr int32_t kUnsetLevelIdc = 52;

// Vertical vector range of a level in full samples.
int32_t LevelMvRange(int32_t level_idc) {
  // Level 0 means unset and is read as 52. LevelOrder makes the same choice, so the two have to
  // change together.
  if (level_idc == 0) level_idc = kUnsetLevelIdc;
  // The search ends at row 16 at the latest, so a level that is not in the table takes that row's
  // limits, and the table needs at least 17 rows.
  int32_t row = 0;
  while (row < 16 && g_kiLevelLimitRows[row][0] != level_idc) ++row;
  // Quarter samples become full ones, and the smaller side is returned so that a vector of that
  // length fits both limits. The division truncates: an upper limit of 255 gives 63.
  const int32_t low = -g_kiLevelLimitRows[row][6] / 4;
  const int32_t high = g_kiLevelLimitRows[row][7] / 4;
  return low < high ? low : high;
}

// Levels order by level_idc but for 1b (9), which lies between 1 and 1.1.
int32_t LevelOrder(int32_t level_idc) {
  if (level_idc == 0) return kUnsetLevelIdc * 10;
  // 105 sorts between 100 for level 10 and 110 for level 11.
  if (level_idc == 9) return 105;
  return level_idc * 10;
}

}  // namespace

int32_t LayerFrameBsSize(int32_t width, int32_t height) {
  // The product is taken in 64 bits so that it cannot overflow before the halving. For 640x480 it
  // is 460800 + 803 = 461603, and clearing the two low bits leaves 461600.
  const int64_t bytes = 3 * static_cast<int64_t>(width) * height / 2 + 803;
  return static_cast<int32_t>(bytes & ~int64_t{3});
}

int32_t LayerSliceBsBudget(int32_t frame_bytes, const SSliceArgument* argument, int32_t* slices) {
  if (argument->uiSliceMode == SM_SIZELIMITED_SLICE) {
    const int32_t constraint = argument->uiSliceSizeConstraint;
    // The constraint is the divisor and must not be 0. The added 1 covers the remainder: 461600
    // bytes at 200000 per slice give 3 slices.
    int32_t n = frame_bytes / constraint + 1;
    if (n > kMaxSlicesNum) n = kMaxSlicesNum;
    *slices = n;
    // Once the count is clamped, a slice's share can exceed the constraint, so the larger of the
    // two counts. 1383200 bytes at 1480 would want 935 slices; 35 slices get 39520 each, for a
    // budget of 79840.
    const int32_t share = frame_bytes / n;
    return 2 * (share > constraint ? share : constraint) + 800;
  }
  const int32_t n = argument->uiSliceNum < 1 ? 1 : argument->uiSliceNum;
  *slices = n;
  return 2 * frame_bytes / n + 800;
}

// The two outputs are written only on success; after a refusal they keep what the caller had in
// them.
int32_t AcquireLayersNals(SLogContext* log, const SWelsSvcCodingParam* param, int32_t paraset_nals, int32_t* layers,
                          int32_t* nals) {
  int32_t slice_nals = 0;
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
    const SSliceArgument& argument = param->sSpatialLayers[d].sSliceArgument;
    int32_t count;
    if (argument.uiSliceMode == SM_SIZELIMITED_SLICE) {
      // The slice count of size-limited slicing is not known beforehand, so the maximum is
      // reserved, doubled in the base layer for the prefix units.
      count = d == 0 ? 2 * kMaxSlicesNum : kMaxSlicesNum;
    } else {
      if (argument.uiSliceNum > kMaxSlicesNum) {
        WelsLogPrint(log, WELS_LOG_ERROR,
                     "AcquireLayersNals(), num_of_slice(%d) > MAX_SLICES_NUM(%d) per (iDid= %d, qid= %d) settings!",
                     argument.uiSliceNum, kMaxSlicesNum, d, 0);
        return ENC_RETURN_MEMALLOCERR;
      }
      // Each slice of the base layer has its prefix unit.
      count = d == 0 ? 2 * argument.uiSliceNum : argument.uiSliceNum;
    }
    if (count > kMaxNalUnitsInLayer) {
      WelsLogPrint(log, WELS_LOG_ERROR,
                   "AcquireLayersNals(), num_of_nals(%d) > MAX_NAL_UNITS_IN_LAYER(%d) per (iDid= %d, qid= %d) settings!",
                   count, kMaxNalUnitsInLayer, d, 0);
      return ENC_RETURN_MEMALLOCERR;
    }
    slice_nals += count;
  }
  *layers = param->iSpatialLayerNum;
  *nals = paraset_nals + slice_nals + 4 * param->iSpatialLayerNum + 1;
  return ENC_RETURN_SUCCESS;
}

int32_t MvSearchRange(const SWelsSvcCodingParam* param) {
  const bool screen = param->iUsageType == SCREEN_CONTENT_REAL_TIME;
  const int32_t base = screen ? 504 : 64;
  const int32_t layers = !screen && param->iSpatialLayerNum == 1 ? 1 : param->iSpatialLayerNum;
  int32_t lowest = param->sSpatialLayers[0].uiLevelIdc;
  for (int32_t d = 1; d < layers; ++d) {
    const int32_t level = param->sSpatialLayers[d].uiLevelIdc;
    // Levels are compared through LevelOrder because the raw value 9 would sort below 10.
    if (LevelOrder(level) < LevelOrder(lowest)) lowest = level;
  }
  const int32_t level_range = LevelMvRange(lowest);
  return base < level_range ? base : level_range;
}

int32_t MvdRange(const SWelsSvcCodingParam* param, int32_t search_range) {
  const int32_t cap = param->iUsageType == SCREEN_CONTENT_REAL_TIME ? 1010 : param->iSpatialLayerNum == 1 ? 162 : 243;
  // A search range of 63 gives 128; the screen content range of 504 gives 1010, which just meets
  // its cap.
  const int32_t range = 2 * search_range + 2;
  return range < cap ? range : cap;
}

}  // namespace wels
