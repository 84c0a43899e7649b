/*
 * Reads a sequence parameter set, or a subset one with its scalable extension, field by field into
 * an SSubsetSps. ParseSpsFields drives it: the profile decides whether anything more is parsed,
 * the level supplies the limits, and the checks of references and cropping use the picture size
 * settled before them. Helpers take the VUI, the scalable extension and the size checks. Values
 * the decoder does not support end the parse with an error code, while many that merely exceed the
 * signalled level or a stated range are logged and kept.
 */
#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/common/trace.h"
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
  // count is coded minus one, so the loop below runs count + 1 times. Its 64-bit index can pass
  // even a count of 4294967295, which a 32-bit one never could.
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
int32_t ParseVui(SLogContext* log, PBitStringAux bs, SVui* vui) {
  uint32_t v = 0;
  WELS_READ_FIELD(bs, 1, vui->bAspectRatioInfoPresentFlag);
  if (vui->bAspectRatioInfoPresentFlag) {
    WELS_READ_BITS(bs, 8, vui->uiAspectRatioIdc);
    // 255 means that the ratio is sent explicitly. Indexes below 17 come from the table, and 17 to
    // 254 leave width and height at the 0 that ParseSpsFields put there.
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
    if (vui->uiChromaSampleLocTypeTopField > 5) {
      WelsLogPrint(log, WELS_LOG_WARNING, "invalid syntax chroma_sample_loc_type_top_field %d",
                   vui->uiChromaSampleLocTypeTopField);
    }
    WELS_READ_UE(bs, vui->uiChromaSampleLocTypeBottomField);
    if (vui->uiChromaSampleLocTypeBottomField > 5) {
      WelsLogPrint(log, WELS_LOG_WARNING, "invalid syntax chroma_sample_loc_type_bottom_field %d",
                   vui->uiChromaSampleLocTypeBottomField);
    }
  }
  WELS_READ_FIELD(bs, 1, vui->bTimingInfoPresentFlag);
  if (vui->bTimingInfoPresentFlag) {
    // A zero here or in the time scale is logged but stored, so a frame rate computed from the two
    // has to test for it first.
    WELS_READ_BITS(bs, 32, vui->uiNumUnitsInTick);
    if (vui->uiNumUnitsInTick == 0) {
      WelsLogPrint(log, WELS_LOG_WARNING, "invalid syntax num_units_in_tick %d", vui->uiNumUnitsInTick);
    }
    WELS_READ_BITS(bs, 32, vui->uiTimeScale);
    if (vui->uiTimeScale == 0) WelsLogPrint(log, WELS_LOG_WARNING, "invalid syntax time_scale %d", vui->uiTimeScale);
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
  // One flag shared by both HRD blocks, in the stream when either is. It is not kept but must be
  // read, or the later fields would start one bit early.
  if (vui->bNalHrdParametersPresentFlag || vui->bVclHrdParametersPresentFlag) WELS_READ_BITS(bs, 1, v);
  WELS_READ_FIELD(bs, 1, vui->bPicStructPresentFlag);
  WELS_READ_FIELD(bs, 1, vui->bBitstreamRestrictionFlag);
  if (vui->bBitstreamRestrictionFlag) {
    WELS_READ_FIELD(bs, 1, vui->bMotionVectorsOverPicBoundariesFlag);
    // The rows are in bitstream order because the loop below reads as it goes; reordering them
    // would put values in the wrong fields. The limit of 16 is the same for all six.
    const struct {
      uint32_t* field;
      const char* text;
    } kRestrictions[] = {
        {&vui->uiMaxBytesPerPicDenom, "invalid syntax max_bytes_per_pic_denom %d"},
        {&vui->uiMaxBitsPerMbDenom, "invalid syntax max_bits_per_mb_denom %d"},
        {&vui->uiLog2MaxMvLengthHorizontal, "invalid syntax log2_max_mv_length_horizontal %d"},
        {&vui->uiLog2MaxMvLengthVertical, "invalid syntax log2_max_mv_length_vertical %d"},
        {&vui->uiMaxNumReorderFrames, "invalid syntax max_num_reorder_frames %d"},
        {&vui->uiMaxDecFrameBuffering, "invalid syntax max_dec_frame_buffering %d"},
    };
    for (const auto& restriction : kRestrictions) {
      WELS_READ_UE(bs, *restriction.field);
      if (*restriction.field > 16) WelsLogPrint(log, WELS_LOG_WARNING, restriction.text, *restriction.field);
    }
  }
  return 0;
}

// seq_parameter_set_svc_extension() of clause G.7.3.2.1.4.
int32_t ParseSvcExtension(SLogContext* log, PBitStringAux bs, SSpsSvcExt* ext) {
  uint32_t v = 0;
  WELS_READ_FIELD(bs, 1, ext->bInterLayerDeblockingFilterCtrlPresentFlag);
  WELS_READ_BITS(bs, 2, v);
  if (v == 3) {
    WelsLogPrint(log, WELS_LOG_WARNING, "DecodeSpsSvcExt():extended_spatial_scalability (%d) != 0, ESS not supported!",
                 v);
    return ERR_ESS;
  }
  ext->uiExtendedSpatialScalability = v;
  WELS_READ_BITS(bs, 1, v);
  // The reference layer's chroma phase defaults to the layer's own. Only mode 1 codes it
  // separately, and the reads below then overwrite the default.
  ext->uiChromaPhaseXPlus1Flag = ext->uiSeqRefLayerChromaPhaseXPlus1Flag = v;
  WELS_READ_BITS(bs, 2, v);
  ext->uiChromaPhaseYPlus1 = ext->uiSeqRefLayerChromaPhaseYPlus1 = v;
  if (ext->uiExtendedSpatialScalability == 1) {
    WELS_READ_FIELD(bs, 1, ext->uiSeqRefLayerChromaPhaseXPlus1Flag);
    WELS_READ_FIELD(bs, 2, ext->uiSeqRefLayerChromaPhaseYPlus1);
    const struct {
      int32_t* field;
      const char* text;
    } kOffsets[] = {
        {&ext->iSeqScaledRefLayerLeftOffset, "invalid syntax seq_scaled_ref_layer_left_offset %d"},
        {&ext->iSeqScaledRefLayerTopOffset, "invalid syntax seq_scaled_ref_layer_top_offset %d"},
        {&ext->iSeqScaledRefLayerRightOffset, "invalid syntax seq_scaled_ref_layer_right_offset %d"},
        {&ext->iSeqScaledRefLayerBottomOffset, "invalid syntax seq_scaled_ref_layer_bottom_offset %d"},
    };
    // Offsets outside signed 16 bits are logged and kept, so users of them cannot rely on that
    // range.
    for (const auto& offset : kOffsets) {
      WELS_READ_SE(bs, *offset.field);
      if (*offset.field < -32768 || *offset.field > 32767) {
        WelsLogPrint(log, WELS_LOG_WARNING, offset.text, *offset.field);
      }
    }
  }
  WELS_READ_FIELD(bs, 1, ext->bSeqTCoeffLevelPredFlag);
  if (ext->bSeqTCoeffLevelPredFlag) {
    WELS_READ_FIELD(bs, 1, ext->bAdaptiveTCoeffLevelPredFlag);
  }
  WELS_READ_FIELD(bs, 1, ext->bSliceHeaderRestrictionFlag);
  return 0;
}

// The picture side in macroblocks: beyond 36864 (also the wrap of minus1 + 1)
// or, squared, beyond 8 x MaxFS of level 5.2 is refused; beyond the signalled
// level only warned about.
int32_t CheckSide(SLogContext* log, uint32_t minus1, const SLevelLimits* level, const char* invalid_text,
                  const char* level_text, uint32_t* side) {
  // A minus1 of 4294967295 would otherwise give a side of 0, and with it a macroblock count of 0
  // to divide by.
  if (minus1 >= kMaxMbsOfSide) {
    WelsLogPrint(log, WELS_LOG_ERROR, invalid_text, minus1 + 1);
    return ERR_PICTURE_SIZE;
  }
  *side = minus1 + 1;
  const uint64_t square = static_cast<uint64_t>(*side) * *side;
  // With a MaxFS of 8192 the signalled limit is 65536, a side of 256, so 257 gets the warning. The
  // hard limit is 294912: a side of 543 (294849) passes and 544 (295936) does not.
  if (square > 8ull * level->uiMaxFS) {
    if (square > 8ull * kMaxMbsOfSide) {
      WelsLogPrint(log, WELS_LOG_ERROR, "%s", level_text);
      return ERR_PICTURE_SIZE;
    }
    WelsLogPrint(log, WELS_LOG_WARNING, "%s", level_text);
  }
  return 0;
}

}  // namespace

int32_t CheckCropWindow(SLogContext* log, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
                        uint32_t width_mbs, uint32_t height_mbs, int32_t unit) {
  // The window keeps one sample at least: offsets reaching the whole width or
  // height would output empty pictures.
  const auto refused = [unit](uint32_t a, uint32_t b, uint32_t mbs) {
    // Summed in 64 bits, because two large offsets could wrap to a small sum in 32.
    const uint64_t sum = static_cast<uint64_t>(a) + b;
    // For 2 macroblocks, 32 samples, and unit 2, a sum of 15 crops 30 and passes, while 16 crops
    // all 32 and is refused. With unit 1 the first test is the stricter one: 17 is refused
    // although 15 samples would remain.
    return sum > 8ull * mbs || sum * static_cast<uint64_t>(unit) >= 16ull * mbs;
  };
  if (refused(left, right, width_mbs)) {
    WelsLogPrint(log, WELS_LOG_ERROR, "frame_crop_left_offset + frame_crop_right_offset exceeds limits!");
    return ERR_CROPPING_TOO_LARGE;
  }
  if (refused(top, bottom, height_mbs)) {
    WelsLogPrint(log, WELS_LOG_ERROR, "frame_crop_top_offset + frame_crop_right_offset exceeds limits!");
    return ERR_CROPPING_TOO_LARGE;
  }
  return 0;
}

// Returns 0 both for a parsed set and for a profile that is not supported, so the caller has to
// look at *supported as well, which becomes true only at the very end. out is not touched before
// the id has been checked; an error after that leaves it partly filled.
int32_t ParseSpsFields(SLogContext* log, PBitStringAux bs, bool subset, SSubsetSps* out, bool* supported) {
  uint32_t v = 0, profile = 0, level = 0, flags = 0, id = 0;
  *supported = false;
  WELS_READ_BITS(bs, 8, profile);
  if (!Supported(profile)) {
    WelsLogPrint(log, WELS_LOG_WARNING, "SPS ID can not be supported!\n");
    return 0;
  }
  WELS_READ_BITS(bs, 8, flags);  // constraint_set0..5, two reserved bits
  WELS_READ_BITS(bs, 8, level);
  WELS_READ_UE(bs, id);
  if (id > 31) {
    WelsLogPrint(log, WELS_LOG_WARNING, " iSpsId is out of range! \n");
    return ERR_SPS_ID_OVERFLOW;
  }
  // Zeroes the fields whose syntax may be absent, such as crop offsets, VUI and the scalable
  // extension, so nothing of an earlier set stays in them. It has to come before the first store.
  memset(out, 0, sizeof(*out));
  SSps* sps = &out->sSps;
  sps->iSpsId = id;
  sps->uiProfileIdc = profile;
  sps->uiLevelIdc = level;
  // The first flag sent is the top bit: flags of 0xC0 set constraint sets 0 and 1.
  sps->bConstraintSet0Flag = (flags >> 7) & 1;
  sps->bConstraintSet1Flag = (flags >> 6) & 1;
  sps->bConstraintSet2Flag = (flags >> 5) & 1;
  sps->bConstraintSet3Flag = (flags >> 4) & 1;
  // In the standard level_idc 11 can mean level 1.1 or 1b depending on constraint_set3_flag, hence
  // the second argument.
  sps->pSLevelLimits = LevelLimitsOf(level, sps->bConstraintSet3Flag);
  // The size and reference checks below dereference the limits, so an unknown level has to end
  // here.
  if (sps->pSLevelLimits == nullptr) {
    WelsLogPrint(log, WELS_LOG_WARNING, "ParseSps(): level_idx (%d).\n", level);
    return ERR_UNSUPPORTED_FORMAT;
  }
  // What the standard infers for profiles that do not send these fields: 4:2:0 chroma and 8 bits.
  sps->uiChromaFormatIdc = sps->uiChromaArrayType = 1;
  sps->uiBitDepthLuma = sps->uiBitDepthChroma = 8;
  // A flat matrix of 16 is the neutral scaling for sets that send no lists. memset writes bytes,
  // so this works only for entries one byte wide.
  memset(sps->iScalingList4x4, 16, sizeof(sps->iScalingList4x4));
  memset(sps->iScalingList8x8, 16, sizeof(sps->iScalingList8x8));
  if (profile == 83 || profile == 86 || profile == 100) {
    WELS_READ_UE(bs, v);
    if (v > 1) {
      WelsLogPrint(log, WELS_LOG_WARNING, "ParseSps(): chroma_format_idc (%d) <=1 supported.", v);
      return ERR_UNSUPPORTED_FORMAT;
    }
    sps->uiChromaFormatIdc = sps->uiChromaArrayType = v;
    WELS_READ_UE(bs, v);
    if (v != 0) {
      WelsLogPrint(log, WELS_LOG_WARNING, "ParseSps(): bit_depth_luma (%d) Only 8 bit supported.", 8 + v);
      return ERR_UNSUPPORTED_FORMAT;
    }
    WELS_READ_UE(bs, v);
    if (v != 0) {
      WelsLogPrint(log, WELS_LOG_WARNING, "ParseSps(): bit_depth_chroma (%d). Only 8 bit supported.", 8 + v);
      return ERR_UNSUPPORTED_FORMAT;
    }
    WELS_READ_FIELD(bs, 1, sps->bQpPrimeYZeroTransfBypassFlag);
    WELS_READ_FIELD(bs, 1, sps->bSeqScalingMatrixPresentFlag);
    if (sps->bSeqScalingMatrixPresentFlag) {
      const int32_t ret = ParseScalingLists(sps, bs, false, false, sps->bSeqScalingListPresentFlag,
                                            sps->iScalingList4x4, sps->iScalingList8x8);
      if (ret != 0) return ret;
    }
  }
  WELS_READ_UE(bs, v);
  // Coded minus 4: 0 gives 4 bits and 16 frame numbers, 12 the largest width of 16 bits.
  if (v > 12) {
    WelsLogPrint(log, WELS_LOG_ERROR, "invalid syntax log2_max_frame_num_minus4 %d", v);
    return ERR_LOG2_MAX_FRAME_NUM;
  }
  sps->uiLog2MaxFrameNum = v + 4;
  // Type 2 has no fields of its own, so it passes the branches below without a read.
  WELS_READ_UE(bs, sps->uiPocType);
  if (sps->uiPocType == 0) {
    WELS_READ_UE(bs, v);
    if (v > 12) {
      WelsLogPrint(log, WELS_LOG_ERROR, "invalid syntax log2_max_pic_order_cnt_lsb_minus4 %d", v);
      return ERR_LOG2_MAX_POC_LSB;
    }
    sps->iLog2MaxPocLsb = v + 4;
  } else if (sps->uiPocType == 1) {
    WELS_READ_FIELD(bs, 1, sps->bDeltaPicOrderAlwaysZeroFlag);
    WELS_READ_SE(bs, sps->iOffsetForNonRefPic);
    WELS_READ_SE(bs, sps->iOffsetForTopToBottomField);
    WELS_READ_UE(bs, v);
    if (v > 255) {
      WelsLogPrint(log, WELS_LOG_ERROR, "invalid syntax num_ref_frames_in_pic_order_cnt_cycle %d", v);
      return ERR_POC_CYCLE;
    }
    sps->iNumRefFramesInPocCycle = v;
    for (uint32_t i = 0; i < v; ++i) {
      int32_t offset = 0;
      WELS_READ_SE(bs, offset);
      sps->iOffsetForRefFrame[i] = static_cast<int8_t>(static_cast<uint32_t>(offset) & 0xff);
    }
  } else if (sps->uiPocType > 2) {
    WelsLogPrint(log, WELS_LOG_WARNING, " illegal pic_order_cnt_type: %d ! ", sps->uiPocType);
    return ERR_POC_TYPE;
  }
  // Read here because the syntax has it before the size, but checked only further down, where the
  // macroblock count is known.
  uint32_t refs = 0;
  WELS_READ_UE(bs, refs);
  WELS_READ_FIELD(bs, 1, sps->bGapsInFrameNumValueAllowedFlag);
  const SLevelLimits* level_limits = sps->pSLevelLimits;
  WELS_READ_UE(bs, v);
  int32_t ret = CheckSide(log, v, level_limits, "pic_width_in_mbs(%d) invalid!",
                          "the pic_width_in_mbs exceeds the level limits!", &sps->iMbWidth);
  if (ret != 0) return ret;
  WELS_READ_UE(bs, v);
  ret = CheckSide(log, v, level_limits, "pic_height_in_mbs(%d) invalid!",
                  "the pic_height_in_mbs exceeds the level limits!", &sps->iMbHeight);
  if (ret != 0) return ret;
  const uint64_t total = static_cast<uint64_t>(sps->iMbWidth) * sps->iMbHeight;
  // Both sides can pass CheckSide and the picture still be too large: 543 x 543 is 294849
  // macroblocks, far above 36864.
  if (total > level_limits->uiMaxFS) {
    if (total > kMaxMbsOfSide) {
      WelsLogPrint(log, WELS_LOG_ERROR, "the total count of mb exceeds the level limits!");
      return ERR_PICTURE_SIZE;
    }
    WelsLogPrint(log, WELS_LOG_WARNING, "the total count of mb exceeds the level limits!");
  }
  // Never 0, since CheckSide leaves each side at 1 or more; the divisions below rely on it.
  sps->uiTotalMbCount = static_cast<uint32_t>(total);
  if (refs > static_cast<uint32_t>(kMaxRefFrames)) {
    WelsLogPrint(log, WELS_LOG_ERROR, "invalid syntax max_num_ref_frames %d", refs);
    return ERR_MAX_NUM_REF_FRAMES;
  }
  // Beyond what level 5.2's decoded picture buffer holds at this size the
  // references alone could take hundreds of megabytes: refused, where beyond
  // the signalled level is only warned about.
  const SLevelLimits* top = LevelLimitsOf(kLevel52, false);
  // With level 5.2's 184320 macroblocks, a picture of 36864 may have 184320 / 36864 = 5
  // references. One of 8160 would get 22, so there the limit of 16 above decides.
  if (refs > top->uiMaxDPBMbs / sps->uiTotalMbCount) {
    WelsLogPrint(log, WELS_LOG_ERROR, " max_num_ref_frames exceeds level limits!");
    return ERR_MAX_NUM_REF_FRAMES;
  }
  if (refs > level_limits->uiMaxDPBMbs / sps->uiTotalMbCount) {
    WelsLogPrint(log, WELS_LOG_WARNING, " max_num_ref_frames exceeds level limits!");
  }
  sps->iNumRefFrames = refs;
  WELS_READ_FIELD(bs, 1, sps->bFrameMbsOnlyFlag);
  // Field coding is refused, so the mb_adaptive_frame_field_flag that follows a 0 in the syntax is
  // never read.
  if (!sps->bFrameMbsOnlyFlag) {
    WelsLogPrint(log, WELS_LOG_WARNING, "ParseSps(): frame_mbs_only_flag (%d) not supported.", 0);
    return ERR_INTERLACED;
  }
  WELS_READ_FIELD(bs, 1, sps->bDirect8x8InferenceFlag);
  WELS_READ_FIELD(bs, 1, sps->bFrameCroppingFlag);
  if (sps->bFrameCroppingFlag) {
    uint32_t left = 0, right = 0, top_offset = 0, bottom = 0;
    WELS_READ_UE(bs, left);
    WELS_READ_UE(bs, right);
    WELS_READ_UE(bs, top_offset);
    WELS_READ_UE(bs, bottom);
    // One unit serves both directions: with frames only and chroma format 0 or 1, the standard's
    // horizontal and vertical crop units are equal. The offsets are stored only once the window
    // has passed.
    ret = CheckCropWindow(log, left, right, top_offset, bottom, sps->iMbWidth, sps->iMbHeight, CropUnit(sps));
    if (ret != 0) return ret;
    sps->iFrameCropLeftOffset = left;
    sps->iFrameCropRightOffset = right;
    sps->iFrameCropTopOffset = top_offset;
    sps->iFrameCropBottomOffset = bottom;
  }
  WELS_READ_FIELD(bs, 1, sps->bVuiParamPresentFlag);
  if (sps->bVuiParamPresentFlag) {
    ret = ParseVui(log, bs, &sps->sVui);
    if (ret != 0) return ret;
  }
  // Default for sets without the extension. It has to precede ParseSvcExtension, which overwrites
  // both fields with what the stream says.
  out->sSpsSvcExt.uiChromaPhaseYPlus1 = out->sSpsSvcExt.uiSeqRefLayerChromaPhaseYPlus1 = 1;
  // Both conditions are needed: a plain set of profile 83 or 86 has no extension after its VUI.
  if (subset && (profile == 83 || profile == 86)) {
    ret = ParseSvcExtension(log, bs, &out->sSpsSvcExt);
    if (ret != 0) return ret;
    WELS_READ_FIELD(bs, 1, out->sSpsSvcExt.bSvcVuiParamPresentFlag);
  }
  *supported = true;
  return 0;
}

}  // namespace wels
