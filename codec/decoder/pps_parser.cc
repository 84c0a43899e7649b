/*
 * Parses the RBSP of a picture parameter set into an SPps, checking each bounded value before it
 * is stored or used as an index. Fields are read strictly in bitstream order, since each read
 * starts where the one before ended. Errors return at once with a composite result, and the record
 * may then be partly filled, so a caller must use it only after a result of 0. The SPS is needed
 * solely for scaling lists; other PPSs parse before their SPS arrives.
 */
#include <string.h>

#include "codec/common/trace.h"
#include "codec/decoder/bit_reads.h"
#include "codec/decoder/parameter_set_parser.h"

namespace wels {
namespace {

int32_t ReadChromaOffset(SLogContext* log, PBitStringAux bs, int32_t* offset) {
  WELS_READ_SE(bs, *offset);
  if (*offset >= -12 && *offset <= 12) return 0;
  WelsLogPrint(log, WELS_LOG_ERROR, "invalid syntax chroma_qp_index_offset %d", *offset);
  return ERR_CHROMA_QP_OFFSET;
}

// The picture size and cropping window a PPS carries for resolution changes.
int32_t ReadPictureSize(SLogContext* log, PBitStringAux bs, SPps* out) {
  uint32_t width = 0, height = 0;
  WELS_READ_UE(bs, width);
  WELS_READ_UE(bs, height);
  // Checked before one is added: 0xfffe + 1 = 65535 is the largest value the 16-bit fields hold.
  if (width > 0xfffe || height > 0xfffe) return ERR_PICTURE_SIZE;
  out->uiPicWidthInMbs = static_cast<uint16_t>(width + 1);
  out->uiPicHeightInMbs = static_cast<uint16_t>(height + 1);
  WELS_READ_FIELD(bs, 1, out->bFrameCroppingFlag);
  if (!out->bFrameCroppingFlag) return 0;
  uint32_t left = 0, right = 0, top = 0, bottom = 0;
  WELS_READ_UE(bs, left);
  WELS_READ_UE(bs, right);
  WELS_READ_UE(bs, top);
  WELS_READ_UE(bs, bottom);
  // Checked as a window in two-sample steps, whatever the SPS's chroma.
  const int32_t ret = CheckCropWindow(log, left, right, top, bottom, out->uiPicWidthInMbs, out->uiPicHeightInMbs, 2);
  if (ret != 0) return ret;
  // Stored as coded, in steps and not in samples. When the flag is 0 the function has returned
  // above and the offsets stay 0.
  out->iFrameCropLeftOffset = left;
  out->iFrameCropRightOffset = right;
  out->iFrameCropTopOffset = top;
  out->iFrameCropBottomOffset = bottom;
  return 0;
}

// More RBSP data than the stop bit (clause 7.2 more_rbsp_data()).
bool MoreRbspData(const SBitStringAux* bs) { return bs->iBits - BsGetConsumedBits(bs) > 1; }

}  // namespace

// The caller supplies sps_of_id with null for each id that has no SPS, and chooses with
// picture_size whether the extra size fields are expected. A wrong choice shifts every later
// field.
int32_t ParsePpsFields(SLogContext* log, PBitStringAux bs, const SSps* const sps_of_id[32], bool picture_size,
                       SPps* out) {
  uint32_t v = 0, pps_id = 0, sps_id = 0;
  WELS_READ_UE(bs, pps_id);
  if (pps_id > 255) return ERR_PPS_ID_OVERFLOW;
  WELS_READ_UE(bs, sps_id);
  if (sps_id > 31) return ERR_SPS_ID_OVERFLOW;
  // Comes after the id checks, so an id out of range leaves the caller's record untouched.
  memset(out, 0, sizeof(*out));
  out->iPpsId = pps_id;
  out->iSpsId = sps_id;
  WELS_READ_FIELD(bs, 1, out->bEntropyCodingModeFlag);
  WELS_READ_FIELD(bs, 1, out->bPicOrderPresentFlag);
  if (picture_size) {
    const int32_t ret = ReadPictureSize(log, bs, out);
    if (ret != 0) return ret;
  }
  WELS_READ_UE(bs, v);
  if (v > 7) return ERR_SLICE_GROUPS;
  out->uiNumSliceGroups = v + 1;
  if (out->uiNumSliceGroups > 1) {
    WELS_READ_UE(bs, out->uiSliceGroupMapType);
    if (out->uiSliceGroupMapType > 1) {
      WelsLogPrint(log, WELS_LOG_WARNING, "ParsePps(): slice_group_map_type (%d): support only 0,1.",
                   out->uiSliceGroupMapType);
      return ERR_SLICE_GROUP_MAP_TYPE;
    }
    // Type 1 has no further syntax, so only type 0 reads run lengths.
    if (out->uiSliceGroupMapType == 0) {
      for (uint32_t i = 0; i < out->uiNumSliceGroups; ++i) {
        WELS_READ_UE(bs, v);
        out->uiRunLength[i] = v + 1;
      }
    }
  }
  WELS_READ_UE(bs, v);
  if (v > 15) return ERR_REF_COUNT_OVERFLOW;
  out->uiNumRefIdxL0Active = v + 1;
  WELS_READ_UE(bs, v);
  if (v > 15) return ERR_REF_COUNT_OVERFLOW;
  out->uiNumRefIdxL1Active = v + 1;
  WELS_READ_FIELD(bs, 1, out->bWeightedPredFlag);
  WELS_READ_FIELD(bs, 2, out->uiWeightedBipredIdc);
  // The sums are printed in 64 bits: a hostile delta is any 32-bit value.
  int32_t delta = 0;
  WELS_READ_SE(bs, delta);
  // The bounds give 0 to 51 once 26 is added: -26 becomes 0 and 25 becomes 51.
  if (delta < -26 || delta > 25) {
    WelsLogPrint(log, WELS_LOG_ERROR, "invalid syntax pic_init_qp_minus26 + 26 %lld",
                 static_cast<long long>(delta) + 26);
    return ERR_PIC_INIT_QP;
  }
  out->iPicInitQp = delta + 26;
  WELS_READ_SE(bs, delta);
  if (delta < -26 || delta > 25) {
    WelsLogPrint(log, WELS_LOG_ERROR, "invalid syntax pic_init_qs_minus26 + 26 %lld",
                 static_cast<long long>(delta) + 26);
    return ERR_PIC_INIT_QS;
  }
  out->iPicInitQs = delta + 26;
  int32_t ret = ReadChromaOffset(log, bs, &out->iChromaQpIndexOffset[0]);
  if (ret != 0) return ret;
  // The default for a PPS without the optional tail; with one, the second offset is read below and
  // replaces it.
  out->iChromaQpIndexOffset[1] = out->iChromaQpIndexOffset[0];
  WELS_READ_FIELD(bs, 1, out->bDeblockingFilterControlPresentFlag);
  WELS_READ_FIELD(bs, 1, out->bConstainedIntraPredFlag);
  WELS_READ_FIELD(bs, 1, out->bRedundantPicCntPresentFlag);
  // Exactly one bit left is the stop bit alone, and the PPS ends here with the 8x8 transform off.
  if (MoreRbspData(bs)) {
    WELS_READ_FIELD(bs, 1, out->bTransform8x8ModeFlag);
    WELS_READ_FIELD(bs, 1, out->bPicScalingMatrixPresentFlag);
    if (out->bPicScalingMatrixPresentFlag) {
      // The list parser needs the SPS because lists missing from the PPS can fall back to those of
      // the SPS, and the chroma format sets how many 8x8 lists there are.
      const SSps* sps = sps_of_id[sps_id];
      if (sps == nullptr) {
        WelsLogPrint(log, WELS_LOG_WARNING,
                     "ParsePps(): sps_id (%d) does not exist for scaling_list. This PPS (%d) is marked as invalid.",
                     sps_id, pps_id);
        return ERR_PPS_SCALING_WITHOUT_SPS;
      }
      ret = ParseScalingLists(sps, bs, true, out->bTransform8x8ModeFlag, out->bPicScalingListPresentFlag,
                              out->iScalingList4x4, out->iScalingList8x8);
      if (ret != 0) return ret;
    }
    // Read whenever the tail is present, with or without scaling lists, as the last field of the
    // PPS.
    ret = ReadChromaOffset(log, bs, &out->iChromaQpIndexOffset[1]);
    if (ret != 0) return ret;
  }
  return 0;
}

}  // namespace wels
