/*
 * Reads the leading fields of a slice header into the newest NAL unit record and resolves the
 * parameter sets it refers to. Slice type and PPS id come first, because the PPS names the SPS,
 * and the SPS gives the widths and presence of the fields after it. Unsupported or out-of-range
 * values end the parse at once with a nonzero code, leaving the record partly filled. In
 * resolution-change mode a new picture size in the PPS is also written into the stored SPS and the
 * context. ParseSliceHeaderTail then continues from the same bit position.
 */
#include <string.h>

#include "codec/common/trace.h"
#include "codec/decoder/bit_reads.h"
#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/nal_parsing.h"
#include "codec/decoder/slice_header_tail.h"

namespace wels {
namespace {

constexpr int32_t ERR_FIRST_MB = 0x503FD;
constexpr int32_t ERR_SLICE_TYPE = 0x50437;
constexpr int32_t ERR_B_SLICE = 0x5042C;
constexpr int32_t ERR_SLICE_PPS_ID = 0x503ED;
constexpr int32_t ERR_SLICE_PPS_MISSING = 0x5040F;
constexpr int32_t ERR_SLICE_SET_INVALID = 0x503EA;
constexpr int32_t ERR_SLICE_SPS_MISSING = 0x5040E;
constexpr int32_t ERR_SLICE_INTERLACED = 0x50427;
constexpr int32_t ERR_IDR_FRAME_NUM = 0x503F8;
constexpr int32_t ERR_IDR_PIC_ID = 0x503F9;
constexpr int32_t ERR_REDUNDANT_PIC_CNT = 0x503FA;

// A first bound that needs no SPS; the tighter check against the picture's own macroblock count
// follows once the SPS is known.
constexpr uint32_t kMaxFirstMb = 36863;

// A missing set logs once per run of references to the same missing id.
void ReportMissing(PWelsDecoderContext ctx, SErrorIgnored* pair, int32_t* report_count, int32_t id,
                   const char* text) {
  // Counted for every failed reference, including those whose log line is suppressed.
  ++*report_count;
  // With -1 stored at first, the ids 3, 3, 3, 5 log twice: at the first 3, and at 5, which reports
  // previous id 3 with two ignored errors.
  if (id == pair->iLastInvalidId) {
    ++pair->iIgnoredCount;
  } else {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, text, id, pair->iLastInvalidId, pair->iIgnoredCount);
    pair->iLastInvalidId = id;
    pair->iIgnoredCount = 0;
  }
  ctx->iErrorCode |= DecodeStatusNoParamSets;
}

// Resolution-change mode: a PPS carries a new picture size for its SPS; the
// references follow it.
void ApplyPpsPictureSize(PWelsDecoderContext ctx, SSps* sps, const SPps* pps, SSliceHeader* header) {
  // Writing the size into the stored SPS makes the next slice with the same sets compare equal, so
  // it does not rescale again. Header, context and SPS must change together.
  sps->iMbWidth = header->iMbWidth = ctx->sMb.iMbWidth = pps->uiPicWidthInMbs;
  sps->iMbHeight = header->iMbHeight = ctx->sMb.iMbHeight = pps->uiPicHeightInMbs;
  if (ctx->pCurDqLayer != nullptr) {
    ctx->pCurDqLayer->iMbWidth = sps->iMbWidth;
    ctx->pCurDqLayer->iMbHeight = sps->iMbHeight;
  }
  // Derived sizes must follow the new dimensions: 40 by 30 macroblocks give a count of 1200 and a
  // layer of 640 by 480 luma samples.
  sps->uiTotalMbCount = sps->iMbWidth * sps->iMbHeight;
  ctx->iLayerMemWidth = sps->iMbWidth * 16;
  ctx->iLayerMemHeight = sps->iMbHeight * 16;
  sps->bFrameCroppingFlag = pps->bFrameCroppingFlag;
  sps->iFrameCropLeftOffset = ctx->sOutputCrop.iLeft = pps->iFrameCropLeftOffset;
  sps->iFrameCropTopOffset = ctx->sOutputCrop.iTop = pps->iFrameCropTopOffset;
  sps->iFrameCropRightOffset = ctx->sOutputCrop.iRight = pps->iFrameCropRightOffset;
  sps->iFrameCropBottomOffset = ctx->sOutputCrop.iBottom = pps->iFrameCropBottomOffset;
  ctx->sOutputCrop.iUnit = CropUnit(sps);
  // Runs last because it receives just the context, which must carry the new size by then.
  RescaleRefPictures(ctx);
}

}  // namespace

// Works on the last unit handed out by the access unit list and returns 1 if there is none. The
// unit's NAL header must already be filled in, since IDR state and layer ids are taken from it.
// The extension argument selects the subset SPS store and the scalable syntax. Returns 0 on
// success.
int32_t ParseSliceHeaderSyntaxs(PWelsDecoderContext ctx, PBitStringAux bs, bool extension) {
  NalUnitList* list = ctx->pAccessUnitList;
  if (list == nullptr || list->uiHandedOut == 0) return 1;
  PNalUnit unit = list->ppUnits[list->uiHandedOut - 1];
  SSliceHeaderExt* header_ext = &unit->sSliceHeaderExt;
  SSliceHeader* header = &header_ext->sSliceHeader;
  const SNalUnitHeaderExt& nal = unit->sNalHeaderExt;
  SParameterSetStore* sets = &ctx->sParamSets;

  // These two belong to the prefix NAL unit and are not coded again for a base-layer slice. They
  // are copied by value because the memset below would wipe them.
  const SRefBasePicMarking base_marking = header_ext->sRefBasePicMarking;
  const bool store_base = header_ext->bStoreRefBasePicFlag;
  memset(header_ext, 0, sizeof(*header_ext));
  header_ext->sRefBasePicMarking = base_marking;
  header_ext->bStoreRefBasePicFlag = store_base;
  unit->bSliceHeaderExtFlag = extension;

  uint32_t first_mb = 0, slice_type = 0, pps_id = 0;
  WELS_READ_UE(bs, first_mb);
  if (first_mb > kMaxFirstMb) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "invalid syntax first_mb_in_slice %d", first_mb);
    return ERR_FIRST_MB;
  }
  header->iFirstMbInSlice = first_mb;
  WELS_READ_UE(bs, slice_type);
  if (slice_type > 9) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "slice type too large (%d) at first_mb(%d)", slice_type, first_mb);
    return ERR_SLICE_TYPE;
  }
  if (slice_type > 4) slice_type -= 5;
  if (slice_type == kSliceB) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "ParseSliceHeaderSyntaxs(): B slice not supported.");
    return ERR_B_SLICE;
  }
  if (nal.sNalUnitHeader.eNalUnitType == 5 && slice_type != kSliceI) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "Invalid slice type(%d) in IDR picture. ", slice_type);
    return ERR_SLICE_TYPE;
  }
  // Base-layer SP and SI slices pass here and are refused later, in ParseSliceHeaderTail.
  if (extension && (slice_type == kSliceSp || slice_type == kSliceSi)) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "Invalid slice type(%d).", slice_type);
    return ERR_SLICE_TYPE;
  }
  header->eSliceType = slice_type;

  WELS_READ_UE(bs, pps_id);
  // Must come before the id indexes bPpsPresent and sPpsStore.
  if (pps_id >= static_cast<uint32_t>(kMaxPpsCount)) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "invalid syntax iPpsId out of range %d", pps_id);
    return ERR_SLICE_PPS_ID;
  }
  if (!sets->bPpsPresent[pps_id]) {
    ReportMissing(ctx, &sets->sPpsErrorIgnored, &ctx->sDecoderStatistics.iPpsReportErrorNum, pps_id,
                  "PPS id (%d) is invalid, previous id (%d) error ignored (%d)!");
    return ERR_SLICE_PPS_MISSING;
  }
  // A good reference ends the run, so the same id is logged again if it goes missing later.
  sets->sPpsErrorIgnored.iLastInvalidId = -1;
  SPps* pps = &sets->sPpsStore[pps_id];
  // A PPS has at least one slice group, so 0 marks an entry without usable content.
  if (pps->uiNumSliceGroups == 0) {
    ctx->iErrorCode |= DecodeStatusNoParamSets;
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "Invalid PPS referenced");
    return ERR_SLICE_SET_INVALID;
  }
  const uint32_t sps_id = pps->iSpsId;
  SSps* sps = nullptr;
  // The same SPS id names different entries in the two stores. Pointing sps at the SPS inside the
  // subset SPS lets all the code below serve both cases.
  if (!extension) {
    if (!sets->bSpsPresent[sps_id]) {
      ReportMissing(ctx, &sets->sSpsErrorIgnored, &ctx->sDecoderStatistics.iSpsReportErrorNum, sps_id,
                    "SPS id (%d) is invalid, previous id (%d) error ignored (%d)!");
      return ERR_SLICE_SPS_MISSING;
    }
    sets->sSpsErrorIgnored.iLastInvalidId = -1;
    sps = &sets->sSpsStore[sps_id];
  } else {
    if (!sets->bSubsetSpsPresent[sps_id]) {
      ReportMissing(ctx, &sets->sSubsetSpsErrorIgnored, &ctx->sDecoderStatistics.iSubSpsReportErrorNum, sps_id,
                    "Sub SPS id (%d) is invalid, previous id (%d) error ignored (%d)!");
      return ERR_SLICE_SPS_MISSING;
    }
    sets->sSubsetSpsErrorIgnored.iLastInvalidId = -1;
    header_ext->pSubsetSps = &sets->sSubsetSpsStore[sps_id];
    sps = &header_ext->pSubsetSps->sSps;
  }
  // ParseSliceHeaderTail takes both sets from these header pointers, so they must be set before it
  // runs.
  header->iPpsId = pps_id;
  header->pPps = pps;
  header->iSpsId = sps_id;
  header->pSps = sps;
  // P and SP slices predict from reference frames, which this SPS says do not exist.
  if ((slice_type == kSliceP || slice_type == kSliceSp) && sps->iNumRefFrames == 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "slice_type (%d) not supported for num_ref_frames = 0.",
                 slice_type);
    return ERR_SLICE_TYPE;
  }
  // An extension slice has its own IDR flag in the NAL header extension; otherwise NAL type 5
  // decides.
  header->bIdrFlag = extension ? nal.bIdrFlag : nal.sNalUnitHeader.eNalUnitType == 5;
  if (sps->uiLog2MaxFrameNum == 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "non existing SPS referenced");
    return ERR_SLICE_SET_INVALID;
  }
  // Macroblock addresses start at 0, so with 1200 macroblocks the last one accepted is 1199.
  if (first_mb >= sps->uiTotalMbCount) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "invalid syntax first_mb_in_slice %d", first_mb);
    return ERR_FIRST_MB;
  }
  uint32_t v = 0;
  WELS_READ_BITS(bs, sps->uiLog2MaxFrameNum, v);
  header->iFrameNum = v;
  // An interlaced SPS would put a field flag next in the stream. Going on without reading it would
  // shift all later fields.
  if (!sps->bFrameMbsOnlyFlag) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                 "ParseSliceHeaderSyntaxs(): frame_mbs_only_flag = %d not supported. ", sps->bFrameMbsOnlyFlag);
    return ERR_SLICE_INTERLACED;
  }
  header->iMbWidth = sps->iMbWidth;
  header->iMbHeight = sps->iMbHeight;
  if (header->bIdrFlag) {
    if (header->iFrameNum != 0) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                   "ParseSliceHeaderSyntaxs(), invaild frame number: %d due to IDR frame introduced!",
                   header->iFrameNum);
      return ERR_IDR_FRAME_NUM;
    }
    WELS_READ_UE(bs, v);
    // Keeps the value within the 16 bits of uiIdrPicId.
    if (v > 65535) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "invalid syntax idr_pic_id %d", v);
      return ERR_IDR_PIC_ID;
    }
    header->uiIdrPicId = static_cast<uint16_t>(v);
    ctx->uiCurIdrPicId = header->uiIdrPicId;
  }
  // Type 0 codes the low bits of the order count, type 1 codes deltas unless the SPS fixes them at
  // zero, and type 2 codes nothing here.
  if (sps->uiPocType == 0) {
    WELS_READ_BITS(bs, sps->iLog2MaxPocLsb, v);
    header->iPicOrderCntLsb = v;
    if (pps->bPicOrderPresentFlag) WELS_READ_SE(bs, header->iDeltaPicOrderCntBottom);
  } else if (sps->uiPocType == 1 && !sps->bDeltaPicOrderAlwaysZeroFlag) {
    WELS_READ_SE(bs, header->iDeltaPicOrderCnt[0]);
    if (pps->bPicOrderPresentFlag) WELS_READ_SE(bs, header->iDeltaPicOrderCnt[1]);
  }
  // Must follow the copy of the SPS size into the header, because ApplyPpsPictureSize overwrites
  // it. Without a picture buffer the SPS size stands.
  if (ctx->pParam->bResolutionChangeMode && ctx->pPicBuf[0] != nullptr &&
      (pps->uiPicWidthInMbs != sps->iMbWidth || pps->uiPicHeightInMbs != sps->iMbHeight)) {
    ApplyPpsPictureSize(ctx, sps, pps, header);
  }
  if (pps->bRedundantPicCntPresentFlag) {
    WELS_READ_UE(bs, v);
    if (v > 127) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "invalid syntax redundant_pic_cnt %d", v);
      return ERR_REDUNDANT_PIC_CNT;
    }
    header->iRedundantPicCnt = v;
    // Values 1 to 127 are legal syntax but mark a redundant copy, so accepted headers hold 0.
    if (v != 0) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "Redundant picture not supported!");
      return ERR_REDUNDANT_PIC_CNT;
    }
  }
  return ParseSliceHeaderTail(ctx, bs, unit, extension);
}

}  // namespace wels
