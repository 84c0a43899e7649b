/*
 * Reads the rest of a slice header, from the reference counts to the end of the scalable
 * extension, in the order the stream codes it. ParseSliceHeaderTail drives the helpers and needs
 * the sets, slice type, IDR flag and frame number already in the header. The reference counts must
 * be settled first, since they bound the list-modification and weight-table readers. Base-layer
 * slices finish with inferred layer values, while extension slices read theirs. Each helper
 * returns 0 or an error code, which the driver hands back at once.
 */
#include "codec/decoder/slice_header_tail.h"

#include <stdint.h>

#include "codec/common/trace.h"
#include "codec/decoder/bit_reads.h"

namespace wels {

namespace {

constexpr int32_t kMaxSliceQp = 51;
constexpr int32_t kMaxDeblockIdc = 6;
// Applies to the doubled offset, so the coded value may run from -6 to 6.
constexpr int32_t kMaxDeblockOffset = 12;
constexpr int32_t kMaxCabacInitIdc = 2;
// Bounds the shift that makes the default weight: 1 << 7 is 128.
constexpr int32_t kMaxWeightDenom = 7;

// The range of coded weights and offsets. The default weight 128 lies outside it but is never
// passed through this check.
bool InByte(int32_t v) { return v >= -128 && v <= 127; }

// A deblocking offset read as its doubled value; 0 or the reader's result.
// Doubled in 64 bits and saturated: the range check that follows refuses
// what a hostile stream writes.
int32_t ReadDoubledOffset(PBitStringAux bs, int32_t* out) {
  int32_t v = 0;
  WELS_READ_SE(bs, v);
  // A coded 1500000000 would double to 3000000000, beyond 32 bits; it becomes INT32_MAX and then
  // fails the limit of 12.
  const int64_t doubled = 2 * static_cast<int64_t>(v);
  *out = static_cast<int32_t>(doubled > INT32_MAX ? INT32_MAX : (doubled < INT32_MIN ? INT32_MIN : doubled));
  return 0;
}

// disable_*_deblocking_filter_idc with its offsets, as the slice and the
// inter-layer syntax share them.
int32_t ReadDeblocking(PWelsDecoderContext ctx, PBitStringAux bs, int32_t* idc, int32_t* alpha, int32_t* beta,
                       const char* idc_text, const char* alpha_text, const char* beta_text) {
  uint32_t v = 0;
  WELS_READ_UE(bs, v);
  // Compared while still unsigned, so a huge value cannot turn negative and slip under the limit.
  if (v > kMaxDeblockIdc) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, idc_text, v);
    return ERR_SLICE_DEBLOCK_IDC;
  }
  *idc = static_cast<int32_t>(v);
  // 1 switches the filter off and no offsets follow in the stream. The outputs keep the zeros they
  // had before the call.
  if (v == 1) return 0;
  int32_t ret = ReadDoubledOffset(bs, alpha);
  if (ret != 0) return ret;
  // A coded 3 is stored as 6 and passes, while a coded 7 gives 14 and is refused. The refused
  // value has already been written to the output.
  if (*alpha < -kMaxDeblockOffset || *alpha > kMaxDeblockOffset) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, alpha_text, *alpha);
    return ERR_SLICE_ALPHA_OFFSET;
  }
  ret = ReadDoubledOffset(bs, beta);
  if (ret != 0) return ret;
  if (*beta < -kMaxDeblockOffset || *beta > kMaxDeblockOffset) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, beta_text, *beta);
    return ERR_SLICE_BETA_OFFSET;
  }
  return 0;
}

// The scalable extension's fields after the deblocking syntax.
int32_t ReadScalableExtension(PWelsDecoderContext ctx, PBitStringAux bs, PNalUnit unit) {
  // pSubsetSps must be set, which holds for extension slices; its sequence-level flags decide
  // which of the fields below are coded.
  SSliceHeaderExt* ext = &unit->sSliceHeaderExt;
  const SSliceHeader& header = ext->sSliceHeader;
  const SNalUnitHeaderExt& nal = unit->sNalHeaderExt;
  const SSpsSvcExt& svc = ext->pSubsetSps->sSpsSvcExt;
  uint32_t v = 0;
  // Without inter-layer prediction there is no reference layer to name, and the deblocking and
  // resampling fields are not coded either.
  if (nal.iNoInterLayerPredFlag) {
    ext->uiRefLayerDqId = 255;
  } else {
    WELS_READ_UE(bs, v);
    ext->uiRefLayerDqId = static_cast<uint8_t>(v);
    if (svc.bInterLayerDeblockingFilterCtrlPresentFlag) {
      // ReadDeblocking writes a signed value while the field is unsigned, so the result passes
      // through a local.
      int32_t idc = 0;
      const int32_t ret = ReadDeblocking(ctx, bs, &idc, &ext->iInterLayerSliceAlphaC0Offset,
                                         &ext->iInterLayerSliceBetaOffset,
                                         "disable_inter_layer_deblock_filter_idc (%d) out of range [0, 6]",
                                         "invalid syntax inter_layer_alpha_c0_offset_div2 * 2 %d",
                                         "invalid syntax inter_layer_slice_beta_offset_div2 * 2 %d");
      if (ret != 0) return ret;
      ext->uiDisableInterLayerDeblockingFilterIdc = idc;
    }
    WELS_READ_FIELD(bs, 1, ext->bConstrainedIntraResamplingFlag);
  }
  // Phases and offsets come from the sequence extension, not from the slice.
  ext->uiRefLayerChromaPhaseXPlus1Flag = svc.uiSeqRefLayerChromaPhaseXPlus1Flag;
  ext->uiRefLayerChromaPhaseYPlus1 = svc.uiSeqRefLayerChromaPhaseYPlus1;
  // With 40 macroblocks and offsets of 16 on each side, the width is 640 - 16 - 16 = 608 luma
  // samples. iMbWidth must already hold the final picture size.
  ext->iScaledRefLayerPicWidthInSampleLuma =
      header.iMbWidth * 16 - svc.iSeqScaledRefLayerLeftOffset - svc.iSeqScaledRefLayerRightOffset;
  ext->iScaledRefLayerPicHeightInSampleLuma =
      header.iMbHeight * 16 - svc.iSeqScaledRefLayerTopOffset - svc.iSeqScaledRefLayerBottomOffset;
  ext->bAdaptiveBaseModeFlag = ext->bDefaultBaseModeFlag = false;
  ext->bAdaptiveMotionPredFlag = ext->bDefaultMotionPredFlag = false;
  ext->bAdaptiveResidualPredFlag = ext->bDefaultResidualPredFlag = false;
  ext->bSliceSkipFlag = false;
  // Starts from the sequence's value; the last flag read in the block below replaces it when the
  // sequence lets slices choose.
  ext->bTCoeffLevelPredFlag = nal.iNoInterLayerPredFlag ? false : svc.bSeqTCoeffLevelPredFlag;
  if (!nal.iNoInterLayerPredFlag) {
    WELS_READ_FIELD(bs, 1, ext->bSliceSkipFlag);
    if (ext->bSliceSkipFlag) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "bSliceSkipFlag == 1 not supported.");
      return ERR_SLICE_SKIP;
    }
    WELS_READ_FIELD(bs, 1, ext->bAdaptiveBaseModeFlag);
    // The default is coded just when the adaptive flag is 0. Bits 0, 1 select base mode by default
    // and skip both motion flags. A first bit of 1 leaves the default false, so the motion flags
    // are read next.
    if (!ext->bAdaptiveBaseModeFlag) WELS_READ_FIELD(bs, 1, ext->bDefaultBaseModeFlag);
    if (!ext->bDefaultBaseModeFlag) {
      WELS_READ_FIELD(bs, 1, ext->bAdaptiveMotionPredFlag);
      if (!ext->bAdaptiveMotionPredFlag) WELS_READ_FIELD(bs, 1, ext->bDefaultMotionPredFlag);
    }
    // Read whatever the base-mode flags say, unlike the motion flags.
    WELS_READ_FIELD(bs, 1, ext->bAdaptiveResidualPredFlag);
    if (!ext->bAdaptiveResidualPredFlag) WELS_READ_FIELD(bs, 1, ext->bDefaultResidualPredFlag);
    if (svc.bAdaptiveTCoeffLevelPredFlag) WELS_READ_FIELD(bs, 1, ext->bTCoeffLevelPredFlag);
  }
  // A restricted header does not code the scan range, so the full range of 0 to 15 is inferred.
  if (svc.bSliceHeaderRestrictionFlag) {
    ext->uiScanIdxStart = 0;
    ext->uiScanIdxEnd = 15;
    return 0;
  }
  WELS_READ_FIELD(bs, 4, ext->uiScanIdxStart);
  WELS_READ_FIELD(bs, 4, ext->uiScanIdxEnd);
  // Both ends must give the full range; a slice that carries part of the coefficients is refused.
  if (ext->uiScanIdxStart != 0 || ext->uiScanIdxEnd != 15) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                 "uiScanIdxStart (%d) != 0 and uiScanIdxEnd (%d) !=15 not supported here", ext->uiScanIdxStart,
                 ext->uiScanIdxEnd);
    return ERR_SLICE_SCAN_INDEX;
  }
  return 0;
}

}  // namespace

int32_t ReadRefListModification(PBitStringAux bs, SSliceHeader* header) {
  if (header->eSliceType == kSliceI || header->eSliceType == kSliceSi) return 0;
  const int32_t lists = header->eSliceType == kSliceB ? 2 : 1;
  // For example, uiLog2MaxFrameNum 4 gives 16.
  const uint32_t max_frame_num = 1u << header->pSps->uiLog2MaxFrameNum;
  SRefPicListReorderSyn* reorder = &header->pRefPicListReordering;
  for (int32_t list = 0; list < lists; ++list) {
    WELS_READ_FIELD(bs, 1, reorder->bRefPicListReorderingFlag[list]);
    if (!reorder->bRefPicListReorderingFlag[list]) continue;
    // Has no bound of its own: it ends at the end mark or at a refusal, and the checks inside keep
    // i within the array.
    for (int32_t i = 0;; ++i) {
      uint32_t idc = 0;
      WELS_READ_UE(bs, idc);
      if (idc > 3) return ERR_SLICE_REORDERING;
      // Sixteen modifications of a full list end with a seventeenth entry,
      // the end mark, which is read but needs no room.
      if (idc == 3) {
        if (i < kMaxRefPicCount) reorder->sReorderingSyn[list][i].uiReorderingOfPicNumsIdc = 3;
        break;
      }
      // Checked before the entry is written. With two active references, entries 0 and 1 may be
      // modifications, and a third entry other than the end mark is refused.
      if (i >= kMaxRefPicCount || i >= header->uiRefCount[list]) return ERR_SLICE_REORDERING;
      reorder->sReorderingSyn[list][i].uiReorderingOfPicNumsIdc = static_cast<uint16_t>(idc);
      uint32_t v = 0;
      WELS_READ_UE(bs, v);
      if (idc == 2) {
        reorder->sReorderingSyn[list][i].uiLongTermPicNum = static_cast<uint16_t>(v);
      } else {
        if (v > max_frame_num) return ERR_SLICE_REORDERING;
        reorder->sReorderingSyn[list][i].uiAbsDiffPicNumMinus1 = v;
      }
    }
  }
  return 0;
}

// Fills list 0, which is the one a P slice uses. It needs the final uiRefCount[0], because the
// stream holds one set of flags for each active reference.
int32_t ReadPredWeightTable(PBitStringAux bs, SSliceHeader* header) {
  SPredWeightTabSyn* table = &header->sPredWeightTable;
  uint32_t v = 0;
  WELS_READ_UE(bs, v);
  if (v > kMaxWeightDenom) return ERR_SLICE_LUMA_DENOM;
  table->uiLumaLog2WeightDenom = v;
  // Monochrome streams code neither a chroma denominator nor chroma flags, so reading them would
  // lose the position in the stream.
  const bool chroma = header->pSps->uiChromaArrayType != 0;
  if (chroma) {
    WELS_READ_UE(bs, v);
    if (v > kMaxWeightDenom) return ERR_SLICE_CHROMA_DENOM;
    table->uiChromaLog2WeightDenom = v;
  }
  auto& list = table->sPredList[0];
  for (int32_t i = 0; i < header->uiRefCount[0] && i < kMaxRefPicCount; ++i) {
    uint32_t flag = 0;
    WELS_READ_BITS(bs, 1, flag);
    if (flag) {
      WELS_READ_SE(bs, list.iLumaWeight[i]);
      if (!InByte(list.iLumaWeight[i])) return ERR_SLICE_LUMA_WEIGHT;
      WELS_READ_SE(bs, list.iLumaOffset[i]);
      if (!InByte(list.iLumaOffset[i])) return ERR_SLICE_LUMA_OFFSET;
    } else {
      // An uncoded weight means a factor of one: with denominator 5 it is 32, and 32 / 2^5 = 1.
      // Filling it in spares users of the table a special case.
      list.iLumaWeight[i] = 1 << table->uiLumaLog2WeightDenom;
      list.iLumaOffset[i] = 0;
    }
    // Collected over the loop, and before flag is reused for chroma below.
    list.bLumaWeightFlag = list.bLumaWeightFlag || flag;
    if (!chroma) continue;
    // One bit covers both chroma components, each of which then codes its own weight and offset.
    WELS_READ_BITS(bs, 1, flag);
    for (int32_t c = 0; c < 2; ++c) {
      if (flag) {
        WELS_READ_SE(bs, list.iChromaWeight[i][c]);
        if (!InByte(list.iChromaWeight[i][c])) return ERR_SLICE_CHROMA_WEIGHT;
        WELS_READ_SE(bs, list.iChromaOffset[i][c]);
        if (!InByte(list.iChromaOffset[i][c])) return ERR_SLICE_CHROMA_OFFSET;
      } else {
        list.iChromaWeight[i][c] = 1 << table->uiChromaLog2WeightDenom;
        list.iChromaOffset[i][c] = 0;
      }
    }
    list.bChromaWeightFlag = list.bChromaWeightFlag || flag;
  }
  return 0;
}

// IDR slices code two plain flags. Others code one flag, followed by a list of operations if it is
// set. Needs iFrameNum in the header, from which short-term frame numbers are derived.
int32_t ReadRefPicMarking(PBitStringAux bs, SSliceHeader* header, const SSps* sps, bool idr) {
  SRefPicMarking* marking = &header->sRefMarking;
  if (idr) {
    WELS_READ_FIELD(bs, 1, marking->bNoOutputOfPriorPicsFlag);
    WELS_READ_FIELD(bs, 1, marking->bLongTermRefFlag);
    return 0;
  }
  WELS_READ_FIELD(bs, 1, marking->bAdaptiveRefPicMarkingModeFlag);
  if (!marking->bAdaptiveRefPicMarkingModeFlag) return 0;
  // Frame numbers wrap at a power of two: uiLog2MaxFrameNum 4 gives the mask 15.
  const uint32_t frame_num_mask = (1u << sps->uiLog2MaxFrameNum) - 1;
  bool seen4 = false, seen5 = false, seen6 = false, forbid5 = false;
  for (int32_t i = 0; i < kMaxMmcoCount; ++i) {
    auto& op = marking->sMmcoRef[i];
    uint32_t type = 0, v = 0;
    WELS_READ_UE(bs, type);
    op.uiMmcoType = type;
    // The end mark is stored before returning, so a walk over the entries can stop at type 0.
    if (type == 0) return 0;
    if (type == 1 || type == 3) {
      WELS_READ_UE(bs, v);
      op.iDiffOfPicNum = static_cast<int32_t>((v + 1) & 0x7fffffff);
      // Unsigned arithmetic makes the wrap well defined. With frame number 2, a coded 4 and mask
      // 15, the difference is 5 and 2 - 5 wraps to frame number 13.
      op.iShortFrameNum = static_cast<int32_t>((static_cast<uint32_t>(header->iFrameNum) - (v + 1)) & frame_num_mask);
    } else if (type == 2) {
      WELS_READ_UE(bs, op.uiLongTermPicNum);
    }
    // A separate test rather than an else branch, because operation 3 codes two values: the
    // picture difference above, then the long-term index here.
    if (type == 3 || type == 6) {
      WELS_READ_UE(bs, v);
      op.iLongTermFrameIdx = static_cast<int32_t>(v);
    } else if (type == 4) {
      WELS_READ_UE(bs, v);
      // A coded 0 becomes -1 and a coded 1 becomes 0. The value is clamped before the subtraction
      // so the result fits in 32 bits.
      op.iMaxLongTermFrameIdx = static_cast<int32_t>((v > INT32_MAX ? INT32_MAX : static_cast<int64_t>(v)) - 1);
    }
    // Operations 4, 5 and 6 may each appear once, and 5 may not follow 1, 2 or 3; the sequence 1,
    // 5 is refused. The test runs before the flags are updated, or the first occurrence would
    // refuse itself.
    if ((type == 4 && seen4) || (type == 5 && (seen5 || forbid5)) || (type == 6 && seen6)) return ERR_SLICE_MARKING;
    seen4 = seen4 || type == 4;
    seen5 = seen5 || type == 5;
    seen6 = seen6 || type == 6;
    forbid5 = forbid5 || type == 1 || type == 2 || type == 3;
  }
  return 0;
}

// Gives a slice without scalable syntax the values that an extension slice would read, so users of
// the record need not tell them apart. Needs iMbWidth and iMbHeight set. Returns false on a null
// argument and then changes nothing.
bool SetDefaultLayerSliceHeader(SSliceHeaderExt* ext, const SNalUnitHeaderExt* nal) {
  if (ext == nullptr || nal == nullptr) return false;
  const SSliceHeader& header = ext->sSliceHeader;
  ext->bBasePredWeightTableFlag = !nal->iNoInterLayerPredFlag && nal->uiQualityId == 0;
  ext->uiRefLayerDqId = 255;
  ext->uiDisableInterLayerDeblockingFilterIdc = 0;
  ext->iInterLayerSliceAlphaC0Offset = ext->iInterLayerSliceBetaOffset = 0;
  ext->bConstrainedIntraResamplingFlag = false;
  ext->uiRefLayerChromaPhaseXPlus1Flag = 0;
  // Stored plus one, so 1 stands for phase 0.
  ext->uiRefLayerChromaPhaseYPlus1 = 1;
  ext->iScaledRefLayerPicWidthInSampleLuma = header.iMbWidth * 16;
  ext->iScaledRefLayerPicHeightInSampleLuma = header.iMbHeight * 16;
  ext->bSliceSkipFlag = false;
  ext->bAdaptiveBaseModeFlag = ext->bDefaultBaseModeFlag = false;
  ext->bAdaptiveMotionPredFlag = ext->bDefaultMotionPredFlag = false;
  ext->bAdaptiveResidualPredFlag = ext->bDefaultResidualPredFlag = false;
  ext->bTCoeffLevelPredFlag = false;
  ext->uiScanIdxStart = 0;
  ext->uiScanIdxEnd = 15;
  return true;
}

// Expects the stream just after redundant_pic_cnt and a header whose pPps, pSps, eSliceType,
// bIdrFlag, iFrameNum and picture size are set. Returns 0, or the first error met, with the record
// partly filled.
int32_t ParseSliceHeaderTail(PWelsDecoderContext ctx, PBitStringAux bs, PNalUnit unit, bool extension) {
  SSliceHeaderExt* ext = &unit->sSliceHeaderExt;
  SSliceHeader* header = &ext->sSliceHeader;
  const SNalUnitHeaderExt& nal = unit->sNalHeaderExt;
  const SPps* pps = header->pPps;
  const int32_t type = header->eSliceType;
  uint32_t v = 0;

  // The PPS counts are defaults. A P slice may override list 0; list 1 keeps its count.
  header->uiRefCount[0] = static_cast<int32_t>(pps->uiNumRefIdxL0Active);
  header->uiRefCount[1] = static_cast<int32_t>(pps->uiNumRefIdxL1Active);
  if (type == kSliceP && (!extension || nal.uiQualityId == 0)) {
    WELS_READ_FIELD(bs, 1, header->bNumRefIdxActiveOverrideFlag);
    if (header->bNumRefIdxActiveOverrideFlag) {
      WELS_READ_UE(bs, v);
      // The count is coded minus one, so 15 is the largest value and gives 16 references.
      if (v > kMaxRefPicCount - 1) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "invalid syntax num_ref_idx_l0_active_minus1 %d", v);
        return ERR_SLICE_REF_COUNT;
      }
      header->uiRefCount[0] = static_cast<int32_t>(v + 1);
    }
  }
  // An override is already in range, so this catches counts taken from the PPS before they bound
  // loops over sixteen entries.
  if (header->uiRefCount[0] > kMaxRefPicCount || header->uiRefCount[1] > kMaxRefPicCount) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "reference overflow");
    return ERR_SLICE_REF_OVERFLOW;
  }
  int32_t ret = ReadRefListModification(bs, header);
  if (ret != 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "invalid ref pPic list reordering syntaxs!");
    return ret;
  }
  if (pps->bWeightedPredFlag && type == kSliceP) {
    ret = ReadPredWeightTable(bs, header);
    if (ret != 0) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "invalid weighted prediction syntaxs!");
      return ret;
    }
  }
  // Base-layer slices get the same value from SetDefaultLayerSliceHeader.
  if (extension) ext->bBasePredWeightTableFlag = !nal.iNoInterLayerPredFlag && nal.uiQualityId == 0;
  // A picture that is not used for reference carries no marking syntax.
  if (nal.sNalUnitHeader.uiNalRefIdc != 0) {
    ret = ReadRefPicMarking(bs, header, header->pSps, header->bIdrFlag);
    if (ret != 0) return ret;
    if (extension && !ext->pSubsetSps->sSpsSvcExt.bSliceHeaderRestrictionFlag) {
      WELS_READ_FIELD(bs, 1, ext->bStoreRefBasePicFlag);
      // The store flag is tolerated on an IDR slice and refused on others.
      if ((nal.bUseRefBasePicFlag || ext->bStoreRefBasePicFlag) && !header->bIdrFlag) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                     "ParseSliceHeaderSyntaxs(): bUseRefBasePicFlag or bStoreRefBasePicFlag = 1 not supported.");
        return ERR_SLICE_REF_BASE_PIC;
      }
    }
  }
  if (pps->bEntropyCodingModeFlag) {
    if (type == kSliceI || type == kSliceSi) {
      header->iCabacInitIdc = 0;
    } else {
      WELS_READ_UE(bs, v);
      if (v > kMaxCabacInitIdc) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "invalid syntax cabac_init_idc %d", v);
        return ERR_SLICE_CABAC_INIT_IDC;
      }
      header->iCabacInitIdc = static_cast<int32_t>(v);
    }
  }
  WELS_READ_SE(bs, header->iSliceQpDelta);
  // Summed in 64 bits because the delta may be any 32-bit value. With an initial QP of 26, a delta
  // of 10 gives 36, and a delta of -30 gives -4, which is refused.
  const int64_t qp = static_cast<int64_t>(pps->iPicInitQp) + header->iSliceQpDelta;
  if (qp < 0 || qp > kMaxSliceQp) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "QP %lld out of range", static_cast<long long>(qp));
    return ERR_SLICE_QP;
  }
  header->iSliceQp = static_cast<int32_t>(qp);
  // SP and SI slices code further fields at this point, which are not read, so parsing stops here.
  // For extension slices ParseSliceHeaderSyntaxs has refused these types already.
  if (!extension && (type == kSliceSp || type == kSliceSi)) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "SP/SI not supported");
    return ERR_SLICE_SP_SI;
  }
  // The values that hold when the PPS says no deblocking fields are coded: filter on, with zero
  // offsets.
  header->uiDisableDeblockingFilterIdc = 0;
  header->iSliceAlphaC0Offset = header->iSliceBetaOffset = 0;
  if (pps->bDeblockingFilterControlPresentFlag) {
    ret = ReadDeblocking(ctx, bs, &header->uiDisableDeblockingFilterIdc, &header->iSliceAlphaC0Offset,
                         &header->iSliceBetaOffset, "disable_deblock_filter_idc (%d) out of range [0, 6]",
                         "invalid syntax slice_alpha_c0_offset_div2 * 2 %d",
                         "invalid syntax slice_beta_offset_div2 * 2 %d");
    if (ret != 0) return ret;
  }
  if (!extension) {
    // Runs after the header is complete, because the reference-layer size is computed from it.
    SetDefaultLayerSliceHeader(ext, &nal);
    return 0;
  }
  return ReadScalableExtension(ctx, bs, unit);
}

}  // namespace wels
