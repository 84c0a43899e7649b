#include <string.h>

#include "codec/decoder/bit_reads.h"
#include "codec/decoder/parameter_set_parser.h"

namespace wels {
namespace {

int32_t ReadChromaOffset(PBitStringAux bs, int32_t* offset) {
  WELS_READ_SE(bs, *offset);
  return *offset < -12 || *offset > 12 ? ERR_CHROMA_QP_OFFSET : 0;
}

// More RBSP data than the stop bit (clause 7.2 more_rbsp_data()).
bool MoreRbspData(const SBitStringAux* bs) { return bs->iBits - BsGetConsumedBits(bs) > 1; }

}  // namespace

int32_t ParsePpsFields(PBitStringAux bs, const SSps* const sps_of_id[32], SPps* out) {
  uint32_t v = 0, pps_id = 0, sps_id = 0;
  WELS_READ_UE(bs, pps_id);
  if (pps_id > 255) return ERR_PPS_ID_OVERFLOW;
  WELS_READ_UE(bs, sps_id);
  if (sps_id > 31) return ERR_SPS_ID_OVERFLOW;
  memset(out, 0, sizeof(*out));
  out->iPpsId = pps_id;
  out->iSpsId = sps_id;
  WELS_READ_FIELD(bs, 1, out->bEntropyCodingModeFlag);
  WELS_READ_FIELD(bs, 1, out->bPicOrderPresentFlag);
  WELS_READ_UE(bs, v);
  if (v > 7) return ERR_SLICE_GROUPS;
  out->uiNumSliceGroups = v + 1;
  if (out->uiNumSliceGroups > 1) {
    WELS_READ_UE(bs, out->uiSliceGroupMapType);
    if (out->uiSliceGroupMapType > 1) return ERR_SLICE_GROUP_MAP_TYPE;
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
  int32_t delta = 0;
  WELS_READ_SE(bs, delta);
  if (delta < -26 || delta > 25) return ERR_PIC_INIT_QP;
  out->iPicInitQp = delta + 26;
  WELS_READ_SE(bs, delta);
  if (delta < -26 || delta > 25) return ERR_PIC_INIT_QS;
  out->iPicInitQs = delta + 26;
  int32_t ret = ReadChromaOffset(bs, &out->iChromaQpIndexOffset[0]);
  if (ret != 0) return ret;
  out->iChromaQpIndexOffset[1] = out->iChromaQpIndexOffset[0];
  WELS_READ_FIELD(bs, 1, out->bDeblockingFilterControlPresentFlag);
  WELS_READ_FIELD(bs, 1, out->bConstainedIntraPredFlag);
  WELS_READ_FIELD(bs, 1, out->bRedundantPicCntPresentFlag);
  if (MoreRbspData(bs)) {
    WELS_READ_FIELD(bs, 1, out->bTransform8x8ModeFlag);
    WELS_READ_FIELD(bs, 1, out->bPicScalingMatrixPresentFlag);
    if (out->bPicScalingMatrixPresentFlag) {
      const SSps* sps = sps_of_id[sps_id];
      if (sps == nullptr) return ERR_PPS_SCALING_WITHOUT_SPS;
      ret = ParseScalingLists(sps, bs, true, out->bTransform8x8ModeFlag, out->bPicScalingListPresentFlag,
                              out->iScalingList4x4, out->iScalingList8x8);
      if (ret != 0) return ret;
    }
    ret = ReadChromaOffset(bs, &out->iChromaQpIndexOffset[1]);
    if (ret != 0) return ret;
  }
  return 0;
}

}  // namespace wels
