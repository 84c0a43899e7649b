/*
 * Fills the SPS, subset SPS and PPS records from a layer's configuration, ready for the syntax
 * writers. The SPS derives its macroblock size, cropping, profile and level, and the level it
 * settles on also goes back into the layer configuration. The subset SPS runs the same derivation
 * and then sets its own fields on top. A PPS copies the id of the SPS it refers to, so that id
 * must be final before the PPS is set up.
 */
#include "codec/encoder/param_sets.h"

#include <string.h>

#include "codec/common/level_limits.h"

namespace wels {
namespace {

constexpr uint32_t kLevel1bIdc = 9;

// The first level whose limits hold the layer: frame size, macroblock rate,
// picture dimensions, decoded-picture buffer and (when given) bitrate. None
// fits: null, and the caller signals level 5.1.
const SWelsLevelLimit* FittingLevel(const SeqParamSet* sps, float frame_rate, int32_t bitrate) {
  const uint32_t width = static_cast<uint32_t>(sps->iMbWidth);
  const uint32_t height = static_cast<uint32_t>(sps->iMbHeight);
  const uint32_t mbs = width * height;
  // 40x30 macroblocks at 30 frames per second give 1200 * 30 = 36000; a fraction is cut off.
  const uint32_t mb_rate = static_cast<uint32_t>(static_cast<float>(mbs) * frame_rate);
  // The first match wins, so the table's order decides which level is signalled.
  for (const SWelsLevelLimit& level : g_ksWelsLevelLimits) {
    if (level.uiMaxMbRate < mb_rate || level.uiMaxFrameMbs < mbs) continue;
    // Bounds each side as well as the area, which rules out very long, narrow pictures: a width of
    // 40 needs 8 times the frame limit to reach 1600.
    if (level.uiMaxFrameMbs * 8 < width * width || level.uiMaxFrameMbs * 8 < height * height) continue;
    if (level.uiMaxDpbSizeMbs < static_cast<uint32_t>(sps->iNumRefFrames) * mbs) continue;
    // A bitrate of 0 skips this check. The product is formed in 64 bits.
    if (bitrate != 0 && static_cast<int64_t>(level.uiMaxBitrate) * 1200 < bitrate) continue;
    return &level;
  }
  return nullptr;
}

}  // namespace

int32_t InitSeqParamSet(SeqParamSet* sps, SSpatialLayerConfig* layer, const SSpatialLayerInternal* internal,
                        int32_t num_ref_frames, uint32_t sps_id, bool enable_cropping, int32_t spatial_layers,
                        bool scalable_base) {
  // Flags not set below, such as the cropping flag and constraint set 3, rely on this clearing.
  memset(sps, 0, sizeof(*sps));
  sps->uiSpsId = sps_id;
  // Rounds up to whole macroblocks: 640 gives 40, while 360 gives 23, which is 368 lines.
  sps->iMbWidth = static_cast<int16_t>((layer->iVideoWidth + 15) >> 4);
  sps->iMbHeight = static_cast<int16_t>((layer->iVideoHeight + 15) >> 4);
  sps->uiLog2MaxFrameNum = 15;
  sps->uiLog2MaxPocLsb = 16;
  sps->iNumRefFrames = static_cast<int16_t>(num_ref_frames);

  // Cropping in units of two samples from the coded size down to the
  // layer's own size, rounded down to even.
  const int32_t actual_width = internal->iActualWidth & ~1;
  const int32_t actual_height = internal->iActualHeight & ~1;
  if (enable_cropping && layer->iVideoWidth >= internal->iActualWidth &&
      layer->iVideoHeight >= internal->iActualHeight) {
    // For example, a coded height of 368 and an actual height of 359, rounded down to 358, give
    // (368 - 358) / 2 = 5. If the coded size is smaller than the actual one, cropping stays off.
    sps->iCropRight = static_cast<int16_t>((layer->iVideoWidth - actual_width) / 2);
    sps->iCropBottom = static_cast<int16_t>((layer->iVideoHeight - actual_height) / 2);
    sps->bFrameCropping = actual_width < layer->iVideoWidth || actual_height < layer->iVideoHeight;
  }

  // A profile left open is Baseline; the constraint flags follow the
  // configured value.
  sps->uiProfileIdc = static_cast<uint8_t>(layer->uiProfileIdc != 0 ? layer->uiProfileIdc : 66);
  sps->bConstraintSet0 = layer->uiProfileIdc == 66;
  sps->bConstraintSet1 = layer->uiProfileIdc < 78;
  // Marks the base layer of a stream with several spatial layers; InitSubsetSeqParamSet passes
  // false for scalable_base.
  sps->bConstraintSet2 = spatial_layers > 1 && scalable_base;

  // Needs the macroblock size and the reference frame count, so it has to run after they are set.
  const SWelsLevelLimit* level = FittingLevel(sps, internal->fOutputFrameRate, layer->iSpatialBitrate);
  uint32_t level_idc = level != nullptr ? level->uiLevelIdc : 51;
  // These profiles signal level 1b as level 11 together with constraint set 3. Other profiles keep
  // the value 9.
  if (level_idc == kLevel1bIdc && (sps->uiProfileIdc == 66 || sps->uiProfileIdc == 77 || sps->uiProfileIdc == 88)) {
    sps->bConstraintSet3 = true;
    level_idc = 11;
  }
  // A configured level at least as high as the one needed is kept.
  if (layer->uiLevelIdc <= 0 || layer->uiLevelIdc < static_cast<int>(level_idc))
    layer->uiLevelIdc = static_cast<int>(level_idc);
  // The layer keeps the result: with level 31 needed, a configured 30 becomes 31 and a configured
  // 40 stays. A later call for the same layer starts from that value.
  sps->uiLevelIdc = static_cast<uint8_t>(layer->uiLevelIdc);

  // Off only for a single spatial layer with a single reference frame.
  sps->bGapsInFrameNumAllowed = !(spatial_layers == 1 && num_ref_frames == 1);

  sps->bAspectRatioPresent = layer->bAspectRatioPresent;
  sps->iAspectRatioIdc = layer->eAspectRatio;
  sps->uiSarWidth = layer->sAspectRatioExtWidth;
  sps->uiSarHeight = layer->sAspectRatioExtHeight;
  sps->bVideoSignalTypePresent = layer->bVideoSignalTypePresent;
  sps->uiVideoFormat = layer->uiVideoFormat;
  sps->bFullRange = layer->bFullRange;
  sps->bColourDescriptionPresent = layer->bColorDescriptionPresent;
  sps->uiColourPrimaries = layer->uiColorPrimaries;
  sps->uiTransferCharacteristics = layer->uiTransferCharacteristics;
  sps->uiMatrixCoefficients = layer->uiColorMatrix;
  return 0;
}

int32_t InitSubsetSeqParamSet(SubsetSeqParamSet* subset, SSpatialLayerConfig* layer,
                              const SSpatialLayerInternal* internal, int32_t num_ref_frames, uint32_t sps_id,
                              bool enable_cropping, int32_t spatial_layers) {
  memset(subset, 0, sizeof(*subset));
  InitSeqParamSet(&subset->sSps, layer, internal, num_ref_frames, sps_id, enable_cropping, spatial_layers, false);
  subset->uiExtendedSpatialScalabilityIdc = 0;
  subset->bSeqTcoeffLevelPredFlag = false;
  subset->bAdaptiveTcoeffLevelPredFlag = false;
  subset->bSliceHeaderRestrictionFlag = true;
  // Has to follow InitSeqParamSet, which stores its own choice of profile; here the configured
  // value replaces it.
  subset->sSps.uiProfileIdc = static_cast<uint8_t>(layer->uiProfileIdc);
  return 0;
}

int32_t InitPicParamSet(PicParamSet* pps, const uint32_t* sps_id, const uint32_t* subset_sps_id, uint32_t pps_id,
                        bool deblocking_control, bool use_subset, bool cabac, bool transform_8x8,
                        int32_t chroma_qp_offset) {
  // Only the chosen pointer has to be valid; the other may be null. If the chosen one or the
  // record is null, the result is 1 and nothing is written.
  const uint32_t* reference = use_subset ? subset_sps_id : sps_id;
  if (pps == nullptr || reference == nullptr) return 1;
  // The record is not cleared first, so fields not assigned here, such as bPicSizeInPps, keep what
  // the caller left in them.
  pps->iSpsId = *reference;
  pps->iPpsId = pps_id;
  pps->iPicInitQp = 26;
  pps->iPicInitQs = 26;
  pps->iChromaQpIndexOffset = static_cast<int8_t>(chroma_qp_offset);
  pps->bEntropyCodingModeFlag = cabac;
  pps->bDeblockingFilterControlPresent = deblocking_control;
  pps->bTransform8x8Mode = transform_8x8;
  return 0;
}

}  // namespace wels
