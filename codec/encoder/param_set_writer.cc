/*
 * Turns parameter set records into H.264 RBSP bits, field by field in the order the syntax
 * demands. A decoder finds each field only by having read those before it, so one field too many
 * or too few shifts all that follow. WriteSeqParamSetData is the body shared by the plain and the
 * subset SPS, and leaves it to them to add their tails and the trailing bits. SPS ids are shifted
 * by a table of offsets, while the PPS asks the strategy for both of its ids. The caller sets up
 * the bit writer beforehand; the writers here return 0 in every case.
 */
#include "codec/encoder/param_sets.h"
#include "codec/encoder/paraset_strategy.h"

namespace wels {
namespace {

// The profiles whose SPS carries the chroma format and bit depths.
bool HasChromaFormat(uint8_t profile) {
  // A decoder looks for the chroma and bit depth fields for these profiles alone. Profile 66 goes
  // straight from the SPS id to the frame number length; profile 100 has five more fields in
  // between.
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 144:
      return true;
    default:
      return false;
  }
}

// The offset of record index sps_id. Only indexes 0..3 carry one: a listed
// SPS above them is written with its own index.
int32_t IdDelta(const int32_t* id_delta, uint32_t sps_id) {
  // The table needs kIdDeltaCount entries. With an offset of 5 for index 2, that record is written
  // as 7, while index 4 stays 4.
  return sps_id < static_cast<uint32_t>(kIdDeltaCount) ? id_delta[sps_id] : 0;
}

// Four cropping offsets: left, right, top, bottom.
void WriteCropOffsets(SBsWriter* bs, int16_t left, int16_t right, int16_t top, int16_t bottom) {
  // The offsets must not be negative: the cast would turn -1 into a huge unsigned code.
  BsWriteUE(bs, static_cast<uint32_t>(left));
  BsWriteUE(bs, static_cast<uint32_t>(right));
  BsWriteUE(bs, static_cast<uint32_t>(top));
  BsWriteUE(bs, static_cast<uint32_t>(bottom));
}

}  // namespace

// Writes the body of the VUI; the flag announcing it comes from WriteSeqParamSetData. Each present
// flag decides whether its group follows, so a flag and its fields must be changed together.
int32_t WriteVuiParameters(const SeqParamSet* sps, SBsWriter* bs) {
  BsWriteOneBit(bs, sps->bAspectRatioPresent);
  if (sps->bAspectRatioPresent) {
    BsWriteBits(bs, 8, static_cast<uint32_t>(sps->iAspectRatioIdc) & 0xff);
    // 255 means an explicit sample aspect ratio. For other values the decoder takes the ratio from
    // a standard table and expects no width or height.
    if (sps->iAspectRatioIdc == 255) {
      BsWriteBits(bs, 16, sps->uiSarWidth);
      BsWriteBits(bs, 16, sps->uiSarHeight);
    }
  }
  BsWriteOneBit(bs, 0);  // overscan_info_present_flag
  BsWriteOneBit(bs, sps->bVideoSignalTypePresent);
  if (sps->bVideoSignalTypePresent) {
    BsWriteBits(bs, 3, sps->uiVideoFormat & 7);
    BsWriteOneBit(bs, sps->bFullRange);
    BsWriteOneBit(bs, sps->bColourDescriptionPresent);
    if (sps->bColourDescriptionPresent) {
      BsWriteBits(bs, 8, sps->uiColourPrimaries);
      BsWriteBits(bs, 8, sps->uiTransferCharacteristics);
      BsWriteBits(bs, 8, sps->uiMatrixCoefficients);
    }
  }
  // No chroma location, timing, HRD or picture structure information.
  BsWriteBits(bs, 5, 0);
  BsWriteOneBit(bs, 1);  // bitstream_restriction_flag
  BsWriteOneBit(bs, 1);  // motion_vectors_over_pic_boundaries_flag
  BsWriteUE(bs, 0);      // max_bytes_per_pic_denom
  BsWriteUE(bs, 0);      // max_bits_per_mb_denom
  BsWriteUE(bs, 16);     // log2_max_mv_length_horizontal
  BsWriteUE(bs, 16);     // log2_max_mv_length_vertical
  // With no reordering, a decoder can output pictures in decoding order without holding them back.
  // The buffering below may not be smaller than the SPS's reference frame count, so the same
  // number is written.
  BsWriteUE(bs, 0);      // max_num_reorder_frames
  BsWriteUE(bs, static_cast<uint32_t>(sps->iNumRefFrames));  // max_dec_frame_buffering
  return 0;
}

// Leaves the bits open at the end: the caller may add an extension and must finish with the
// trailing bits.
int32_t WriteSeqParamSetData(const SeqParamSet* sps, SBsWriter* bs, const int32_t* id_delta, bool with_vui) {
  BsWriteBits(bs, 8, sps->uiProfileIdc);
  BsWriteOneBit(bs, sps->bConstraintSet0);
  BsWriteOneBit(bs, sps->bConstraintSet1);
  BsWriteOneBit(bs, sps->bConstraintSet2);
  BsWriteOneBit(bs, sps->bConstraintSet3);
  // Completes the constraint byte: with only sets 0 and 1 on, it reads 0xC0.
  BsWriteBits(bs, 4, 0);  // constraint_set4_flag, constraint_set5_flag, reserved_zero_2bits
  BsWriteBits(bs, 8, sps->uiLevelIdc);
  BsWriteUE(bs, sps->uiSpsId + static_cast<uint32_t>(IdDelta(id_delta, sps->uiSpsId)));
  if (HasChromaFormat(sps->uiProfileIdc)) {
    BsWriteUE(bs, 1);       // chroma_format_idc: 4:2:0
    BsWriteUE(bs, 0);       // bit_depth_luma_minus8
    BsWriteUE(bs, 0);       // bit_depth_chroma_minus8
    BsWriteOneBit(bs, 0);   // qpprime_y_zero_transform_bypass_flag
    BsWriteOneBit(bs, 0);   // seq_scaling_matrix_present_flag
  }
  // Both lengths are stored minus 4, so the record must hold at least 4. The 15 and 16 from
  // InitSeqParamSet are written as 11 and 12.
  BsWriteUE(bs, sps->uiLog2MaxFrameNum - 4);
  BsWriteUE(bs, 0);  // pic_order_cnt_type
  BsWriteUE(bs, sps->uiLog2MaxPocLsb - 4);
  BsWriteUE(bs, static_cast<uint32_t>(sps->iNumRefFrames));
  BsWriteOneBit(bs, sps->bGapsInFrameNumAllowed);
  // Sizes are stored minus one, so 40 macroblocks become 39, and a size of 0 would wrap round.
  BsWriteUE(bs, static_cast<uint32_t>(sps->iMbWidth - 1));
  BsWriteUE(bs, static_cast<uint32_t>(sps->iMbHeight - 1));
  // With frame macroblocks only, the height counts whole macroblock rows and no
  // macroblock-adaptive flag follows.
  BsWriteOneBit(bs, 1);  // frame_mbs_only_flag
  BsWriteOneBit(bs, 0);  // direct_8x8_inference_flag
  BsWriteOneBit(bs, sps->bFrameCropping);
  if (sps->bFrameCropping) WriteCropOffsets(bs, sps->iCropLeft, sps->iCropRight, sps->iCropTop, sps->iCropBottom);
  BsWriteOneBit(bs, with_vui);
  if (with_vui) WriteVuiParameters(sps, bs);
  return 0;
}

int32_t WriteSeqParamSetRbsp(const SeqParamSet* sps, SBsWriter* bs, const int32_t* id_delta) {
  WriteSeqParamSetData(sps, bs, id_delta, true);
  // Adds the stop bit and fills up the last byte, so it has to come last.
  BsRbspTrailingBits(bs);
  return 0;
}

int32_t WriteSubsetSeqParamSetRbsp(const SubsetSeqParamSet* subset, SBsWriter* bs, const int32_t* id_delta) {
  const SeqParamSet* sps = &subset->sSps;
  // Without VUI here; the flag for the SVC extension's own VUI is written as 0 further down.
  WriteSeqParamSetData(sps, bs, id_delta, false);
  // Only the two scalable profiles carry the SVC extension. For others the closing flag follows
  // the SPS data directly.
  if (sps->uiProfileIdc == 83 || sps->uiProfileIdc == 86) {
    BsWriteOneBit(bs, 1);  // inter_layer_deblocking_filter_control_present_flag
    BsWriteBits(bs, 2, subset->uiExtendedSpatialScalabilityIdc & 3);
    BsWriteOneBit(bs, 0);   // chroma_phase_x_plus1_flag
    BsWriteBits(bs, 2, 1);  // chroma_phase_y_plus1
    // The reference layer's phase and offsets exist only for idc 1. Records from
    // InitSubsetSeqParamSet hold 0 and skip them.
    if (subset->uiExtendedSpatialScalabilityIdc == 1) {
      BsWriteOneBit(bs, 0);   // seq_ref_layer_chroma_phase_x_plus1_flag
      BsWriteBits(bs, 2, 1);  // seq_ref_layer_chroma_phase_y_plus1
      for (int32_t i = 0; i < 4; ++i) BsWriteSE(bs, 0);  // seq_scaled_ref_layer offsets
    }
    BsWriteOneBit(bs, subset->bSeqTcoeffLevelPredFlag);
    // The adaptive flag is in the syntax only when level prediction is on.
    if (subset->bSeqTcoeffLevelPredFlag) BsWriteOneBit(bs, subset->bAdaptiveTcoeffLevelPredFlag);
    BsWriteOneBit(bs, subset->bSliceHeaderRestrictionFlag);
    BsWriteOneBit(bs, 0);  // svc_vui_parameters_present_flag
  }
  BsWriteOneBit(bs, 0);  // additional_extension2_flag
  BsRbspTrailingBits(bs);
  return 0;
}

int32_t WritePicParamSetRbsp(const PicParamSet* pps, SBsWriter* bs, IWelsParametersetStrategy* strategy) {
  const int32_t pps_index = static_cast<int32_t>(pps->iPpsId);
  const int32_t sps_index = static_cast<int32_t>(pps->iSpsId);
  // The offset here and the one applied to the SPS itself must agree, or the PPS names an SPS the
  // decoder has not received. With offsets of 2, records 0 and 0 are written as PPS 2 referring to
  // SPS 2.
  BsWriteUE(bs, static_cast<uint32_t>(pps_index + strategy->PpsIdDelta(pps_index)));
  BsWriteUE(bs, static_cast<uint32_t>(sps_index + strategy->SpsIdDelta(pps_index, sps_index)));
  BsWriteOneBit(bs, pps->bEntropyCodingModeFlag);
  BsWriteOneBit(bs, 0);  // bottom_field_pic_order_in_frame_present_flag
  if (pps->bPicSizeInPps) {
    // The picture size for a resolution change without a new SPS; decoders
    // read it only when told out of band that the stream carries it.
    BsWriteUE(bs, static_cast<uint32_t>(pps->iPicMbWidth - 1));
    BsWriteUE(bs, static_cast<uint32_t>(pps->iPicMbHeight - 1));
    BsWriteOneBit(bs, pps->bPpsCropping);
    if (pps->bPpsCropping)
      WriteCropOffsets(bs, pps->iPpsCropLeft, pps->iPpsCropRight, pps->iPpsCropTop, pps->iPpsCropBottom);
  }
  // Zero means one slice group, so no slice group map follows.
  BsWriteUE(bs, 0);       // num_slice_groups_minus1
  BsWriteUE(bs, 0);       // num_ref_idx_l0_default_active_minus1
  BsWriteUE(bs, 0);       // num_ref_idx_l1_default_active_minus1
  BsWriteOneBit(bs, 0);   // weighted_pred_flag
  BsWriteBits(bs, 2, 0);  // weighted_bipred_idc
  // QPs are stored relative to 26, so the 26 set by InitPicParamSet costs a single bit.
  BsWriteSE(bs, pps->iPicInitQp - 26);
  BsWriteSE(bs, pps->iPicInitQs - 26);
  BsWriteSE(bs, pps->iChromaQpIndexOffset);
  BsWriteOneBit(bs, pps->bDeblockingFilterControlPresent);
  BsWriteOneBit(bs, 0);  // constrained_intra_pred_flag
  BsWriteOneBit(bs, 0);  // redundant_pic_cnt_present_flag
  // This tail is optional: a decoder notices it by finding data left before the trailing bits.
  // When it is absent, the 8x8 transform is off and the second chroma offset equals the first. It
  // must therefore stay the last group.
  if (pps->bTransform8x8Mode) {
    BsWriteOneBit(bs, 1);  // transform_8x8_mode_flag
    BsWriteOneBit(bs, 0);  // pic_scaling_matrix_present_flag
    BsWriteSE(bs, pps->iChromaQpIndexOffset);  // second_chroma_qp_index_offset
  }
  BsRbspTrailingBits(bs);
  return 0;
}

}  // namespace wels
