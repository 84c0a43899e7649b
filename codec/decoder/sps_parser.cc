#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/bit_reads.h"
#include "codec/decoder/parameter_set_parser.h"

namespace wels {
namespace {

constexpr uint32_t kMaxMbsOfSide = 36864;  // MaxFS of level 5.2
constexpr int32_t kMaxRefFrames = 16;

bool Supported(uint32_t profile) {
  return profile == 66 || profile == 77 || profile == 83 || profile == 86 || profile == 88 || profile == 100;
}

// hrd_parameters() of clause E.1.2: read and not kept.
int32_t SkipHrd(PBitStringAux bs) {
  uint32_t count = 0, v = 0;
  WELS_READ_UE(bs, count);
  WELS_READ_BITS(bs, 8, v);  // bit_rate_scale, cpb_size_scale
  // Each entry takes at least three bits, so the loop ends with the data.
  for (uint64_t i = 0; i <= count; ++i) {
    WELS_READ_UE(bs, v);
    WELS_READ_UE(bs, v);
    WELS_READ_BITS(bs, 1, v);
  }
  WELS_READ_BITS(bs, 20, v);  // four delay and offset lengths of 5 bits
  return 0;
}

// vui_parameters() of clause E.1.1; out-of-range values are kept.
int32_t ParseVui(PBitStringAux bs, SVui* vui) {
  uint32_t v = 0;
  WELS_READ_FIELD(bs, 1, vui->bAspectRatioInfoPresentFlag);
  if (vui->bAspectRatioInfoPresentFlag) {
    WELS_READ_BITS(bs, 8, vui->uiAspectRatioIdc);
    if (vui->uiAspectRatioIdc == 255) {
      WELS_READ_BITS(bs, 16, vui->uiSarWidth);
      WELS_READ_BITS(bs, 16, vui->uiSarHeight);
    } else if (vui->uiAspectRatioIdc < 17) {
      vui->uiSarWidth = g_kuiSampleAspectRatio[vui->uiAspectRatioIdc][0];
      vui->uiSarHeight = g_kuiSampleAspectRatio[vui->uiAspectRatioIdc][1];
    }
  }
  WELS_READ_FIELD(bs, 1, vui->bOverscanInfoPresentFlag);
  if (vui->bOverscanInfoPresentFlag) {
    WELS_READ_FIELD(bs, 1, vui->bOverscanAppropriateFlag);
  }
  WELS_READ_FIELD(bs, 1, vui->bVideoSignalTypePresentFlag);
  if (vui->bVideoSignalTypePresentFlag) {
    WELS_READ_FIELD(bs, 3, vui->uiVideoFormat);
    WELS_READ_FIELD(bs, 1, vui->bVideoFullRangeFlag);
    WELS_READ_FIELD(bs, 1, vui->bColourDescriptionPresentFlag);
    if (vui->bColourDescriptionPresentFlag) {
      WELS_READ_FIELD(bs, 8, vui->uiColourPrimaries);
      WELS_READ_FIELD(bs, 8, vui->uiTransferCharacteristics);
      WELS_READ_FIELD(bs, 8, vui->uiMatrixCoefficients);
    }
  }
  WELS_READ_FIELD(bs, 1, vui->bChromaLocInfoPresentFlag);
  if (vui->bChromaLocInfoPresentFlag) {
    WELS_READ_UE(bs, vui->uiChromaSampleLocTypeTopField);
    WELS_READ_UE(bs, vui->uiChromaSampleLocTypeBottomField);
  }
  WELS_READ_FIELD(bs, 1, vui->bTimingInfoPresentFlag);
  if (vui->bTimingInfoPresentFlag) {
    WELS_READ_BITS(bs, 32, vui->uiNumUnitsInTick);
    WELS_READ_BITS(bs, 32, vui->uiTimeScale);
    WELS_READ_FIELD(bs, 1, vui->bFixedFrameRateFlag);
  }
  WELS_READ_FIELD(bs, 1, vui->bNalHrdParametersPresentFlag);
  if (vui->bNalHrdParametersPresentFlag) {
    const int32_t ret = SkipHrd(bs);
    if (ret != 0) return ret;
  }
  WELS_READ_FIELD(bs, 1, vui->bVclHrdParametersPresentFlag);
  if (vui->bVclHrdParametersPresentFlag) {
    const int32_t ret = SkipHrd(bs);
    if (ret != 0) return ret;
  }
  if (vui->bNalHrdParametersPresentFlag || vui->bVclHrdParametersPresentFlag) WELS_READ_BITS(bs, 1, v);
  WELS_READ_FIELD(bs, 1, vui->bPicStructPresentFlag);
  WELS_READ_FIELD(bs, 1, vui->bBitstreamRestrictionFlag);
  if (vui->bBitstreamRestrictionFlag) {
    WELS_READ_FIELD(bs, 1, vui->bMotionVectorsOverPicBoundariesFlag);
    WELS_READ_UE(bs, vui->uiMaxBytesPerPicDenom);
    WELS_READ_UE(bs, vui->uiMaxBitsPerMbDenom);
    WELS_READ_UE(bs, vui->uiLog2MaxMvLengthHorizontal);
    WELS_READ_UE(bs, vui->uiLog2MaxMvLengthVertical);
    WELS_READ_UE(bs, vui->uiMaxNumReorderFrames);
    WELS_READ_UE(bs, vui->uiMaxDecFrameBuffering);
  }
  return 0;
}

// seq_parameter_set_svc_extension() of clause G.7.3.2.1.4.
int32_t ParseSvcExtension(PBitStringAux bs, SSpsSvcExt* ext) {
  uint32_t v = 0;
  WELS_READ_FIELD(bs, 1, ext->bInterLayerDeblockingFilterCtrlPresentFlag);
  WELS_READ_BITS(bs, 2, v);
  if (v == 3) return ERR_ESS;
  ext->uiExtendedSpatialScalability = v;
  WELS_READ_BITS(bs, 1, v);
  ext->uiChromaPhaseXPlus1Flag = ext->uiSeqRefLayerChromaPhaseXPlus1Flag = v;
  WELS_READ_BITS(bs, 2, v);
  ext->uiChromaPhaseYPlus1 = ext->uiSeqRefLayerChromaPhaseYPlus1 = v;
  if (ext->uiExtendedSpatialScalability == 1) {
    WELS_READ_FIELD(bs, 1, ext->uiSeqRefLayerChromaPhaseXPlus1Flag);
    WELS_READ_FIELD(bs, 2, ext->uiSeqRefLayerChromaPhaseYPlus1);
    WELS_READ_SE(bs, ext->iSeqScaledRefLayerLeftOffset);
    WELS_READ_SE(bs, ext->iSeqScaledRefLayerTopOffset);
    WELS_READ_SE(bs, ext->iSeqScaledRefLayerRightOffset);
    WELS_READ_SE(bs, ext->iSeqScaledRefLayerBottomOffset);
  }
  WELS_READ_FIELD(bs, 1, ext->bSeqTCoeffLevelPredFlag);
  if (ext->bSeqTCoeffLevelPredFlag) {
    WELS_READ_FIELD(bs, 1, ext->bAdaptiveTCoeffLevelPredFlag);
  }
  WELS_READ_FIELD(bs, 1, ext->bSliceHeaderRestrictionFlag);
  return 0;
}

// The picture side in macroblocks: beyond 36864 (also the wrap of minus1 + 1)
// or, squared, beyond 8 x MaxFS of level 5.2 is refused.
int32_t CheckSide(uint32_t minus1, uint32_t* side) {
  if (minus1 >= kMaxMbsOfSide) return ERR_PICTURE_SIZE;
  *side = minus1 + 1;
  if (static_cast<uint64_t>(*side) * *side > 8ull * kMaxMbsOfSide) return ERR_PICTURE_SIZE;
  return 0;
}

}  // namespace

int32_t ParseSpsFields(PBitStringAux bs, bool subset, SSubsetSps* out, bool* supported) {
  uint32_t v = 0, profile = 0, level = 0, flags = 0, id = 0;
  *supported = false;
  WELS_READ_BITS(bs, 8, profile);
  if (!Supported(profile)) return 0;
  WELS_READ_BITS(bs, 8, flags);  // constraint_set0..5, two reserved bits
  WELS_READ_BITS(bs, 8, level);
  WELS_READ_UE(bs, id);
  if (id > 31) return ERR_SPS_ID_OVERFLOW;
  memset(out, 0, sizeof(*out));
  SSps* sps = &out->sSps;
  sps->iSpsId = id;
  sps->uiProfileIdc = profile;
  sps->uiLevelIdc = level;
  sps->bConstraintSet0Flag = (flags >> 7) & 1;
  sps->bConstraintSet1Flag = (flags >> 6) & 1;
  sps->bConstraintSet2Flag = (flags >> 5) & 1;
  sps->bConstraintSet3Flag = (flags >> 4) & 1;
  sps->pSLevelLimits = LevelLimitsOf(level, sps->bConstraintSet3Flag);
  if (sps->pSLevelLimits == nullptr) return ERR_UNSUPPORTED_FORMAT;
  sps->uiChromaFormatIdc = sps->uiChromaArrayType = 1;
  sps->uiBitDepthLuma = sps->uiBitDepthChroma = 8;
  memset(sps->iScalingList4x4, 16, sizeof(sps->iScalingList4x4));
  memset(sps->iScalingList8x8, 16, sizeof(sps->iScalingList8x8));
  if (profile == 83 || profile == 86 || profile == 100) {
    WELS_READ_UE(bs, v);
    if (v > 1) return ERR_UNSUPPORTED_FORMAT;
    sps->uiChromaFormatIdc = sps->uiChromaArrayType = v;
    WELS_READ_UE(bs, v);
    if (v != 0) return ERR_UNSUPPORTED_FORMAT;
    WELS_READ_UE(bs, v);
    if (v != 0) return ERR_UNSUPPORTED_FORMAT;
    WELS_READ_FIELD(bs, 1, sps->bQpPrimeYZeroTransfBypassFlag);
    WELS_READ_FIELD(bs, 1, sps->bSeqScalingMatrixPresentFlag);
    if (sps->bSeqScalingMatrixPresentFlag) {
      const int32_t ret = ParseScalingLists(sps, bs, false, false, sps->bSeqScalingListPresentFlag,
                                            sps->iScalingList4x4, sps->iScalingList8x8);
      if (ret != 0) return ret;
    }
  }
  WELS_READ_UE(bs, v);
  if (v > 12) return ERR_LOG2_MAX_FRAME_NUM;
  sps->uiLog2MaxFrameNum = v + 4;
  WELS_READ_UE(bs, sps->uiPocType);
  if (sps->uiPocType == 0) {
    WELS_READ_UE(bs, v);
    if (v > 12) return ERR_LOG2_MAX_POC_LSB;
    sps->iLog2MaxPocLsb = v + 4;
  } else if (sps->uiPocType == 1) {
    WELS_READ_FIELD(bs, 1, sps->bDeltaPicOrderAlwaysZeroFlag);
    WELS_READ_SE(bs, sps->iOffsetForNonRefPic);
    WELS_READ_SE(bs, sps->iOffsetForTopToBottomField);
    WELS_READ_UE(bs, v);
    if (v > 255) return ERR_POC_CYCLE;
    sps->iNumRefFramesInPocCycle = v;
    for (uint32_t i = 0; i < v; ++i) {
      int32_t offset = 0;
      WELS_READ_SE(bs, offset);
      sps->iOffsetForRefFrame[i] = static_cast<int8_t>(static_cast<uint32_t>(offset) & 0xff);
    }
  } else if (sps->uiPocType > 2) {
    return ERR_POC_TYPE;
  }
  uint32_t refs = 0;
  WELS_READ_UE(bs, refs);
  WELS_READ_FIELD(bs, 1, sps->bGapsInFrameNumValueAllowedFlag);
  WELS_READ_UE(bs, v);
  int32_t ret = CheckSide(v, &sps->iMbWidth);
  if (ret != 0) return ret;
  WELS_READ_UE(bs, v);
  ret = CheckSide(v, &sps->iMbHeight);
  if (ret != 0) return ret;
  const uint64_t total = static_cast<uint64_t>(sps->iMbWidth) * sps->iMbHeight;
  if (total > kMaxMbsOfSide) return ERR_PICTURE_SIZE;
  sps->uiTotalMbCount = static_cast<uint32_t>(total);
  // Beyond 16, or beyond what level 5.2's decoded picture buffer holds at this
  // size: the references alone could take hundreds of megabytes.
  const SLevelLimits* top = LevelLimitsOf(kLevel52, false);
  const uint32_t level_refs = top->uiMaxDPBMbs / sps->uiTotalMbCount;
  if (refs > static_cast<uint32_t>(kMaxRefFrames) || refs > level_refs) return ERR_MAX_NUM_REF_FRAMES;
  sps->iNumRefFrames = refs;
  WELS_READ_FIELD(bs, 1, sps->bFrameMbsOnlyFlag);
  if (!sps->bFrameMbsOnlyFlag) return ERR_INTERLACED;
  WELS_READ_FIELD(bs, 1, sps->bDirect8x8InferenceFlag);
  WELS_READ_FIELD(bs, 1, sps->bFrameCroppingFlag);
  if (sps->bFrameCroppingFlag) {
    uint32_t left = 0, right = 0, top_offset = 0, bottom = 0;
    WELS_READ_UE(bs, left);
    WELS_READ_UE(bs, right);
    WELS_READ_UE(bs, top_offset);
    WELS_READ_UE(bs, bottom);
    if (static_cast<uint64_t>(left) + right > 8ull * sps->iMbWidth ||
        static_cast<uint64_t>(top_offset) + bottom > 8ull * sps->iMbHeight) {
      return ERR_CROPPING_TOO_LARGE;
    }
    sps->iFrameCropLeftOffset = left;
    sps->iFrameCropRightOffset = right;
    sps->iFrameCropTopOffset = top_offset;
    sps->iFrameCropBottomOffset = bottom;
  }
  WELS_READ_FIELD(bs, 1, sps->bVuiParamPresentFlag);
  if (sps->bVuiParamPresentFlag) {
    ret = ParseVui(bs, &sps->sVui);
    if (ret != 0) return ret;
  }
  out->sSpsSvcExt.uiChromaPhaseYPlus1 = out->sSpsSvcExt.uiSeqRefLayerChromaPhaseYPlus1 = 1;
  if (subset && (profile == 83 || profile == 86)) {
    ret = ParseSvcExtension(bs, &out->sSpsSvcExt);
    if (ret != 0) return ret;
    WELS_READ_FIELD(bs, 1, out->sSpsSvcExt.bSvcVuiParamPresentFlag);
  }
  *supported = true;
  return 0;
}

}  // namespace wels
