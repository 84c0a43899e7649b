/*
 * Turns the encoder's state for a picture into slice header values and then into bits.
 * InitSliceHeader runs first: it copies frame number, order count, QP and loop filter settings
 * into the slice's header, from which the two writers then take their values. Both writers share
 * the helpers for the start, the marking, the entropy fields and the deblocking offsets, and call
 * them in the order of the bitstream. A decoder finds these fields by position alone, so a moved
 * call or a changed condition shifts everything behind it.
 */
#include "codec/encoder/slice_header.h"

#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

constexpr int32_t kNalTypeIdr = 5;
constexpr int32_t kNalTypeScalable = 20;

// The scalable form finds its SPS inside the subset SPS, so pSubsetSps must be set for an
// extension slice and pSps for a plain one.
const SeqParamSet* HeaderSps(const SWelsSliceHeader& header, bool scalable) {
  return scalable ? &header.pSubsetSps->sSps : header.pSps;
}

// first_mb_in_slice through the reference list modification, the part both
// forms share.
void WriteHeaderStart(const SDqLayer* layer, const SWelsSliceHeader& header, bool scalable, SBsWriter* bs,
                      IWelsParametersetStrategy* strategy) {
  const SeqParamSet* sps = HeaderSps(header, scalable);
  const bool idr = IsIdrPicture(layer);
  BsWriteUE(bs, static_cast<uint32_t>(header.iFirstMbInSlice));
  BsWriteUE(bs, static_cast<uint32_t>(header.eSliceType));
  const int32_t pps_index = static_cast<int32_t>(header.pPps->iPpsId);
  // The strategy may shift the id, so the slice has to name the PPS by the same shifted id the PPS
  // was written with.
  BsWriteUE(bs, static_cast<uint32_t>(pps_index + strategy->PpsIdDelta(pps_index)));
  BsWriteBits(bs, static_cast<int32_t>(sps->uiLog2MaxFrameNum), header.iFrameNum);
  if (idr) BsWriteUE(bs, header.uiIdrPicId);
  BsWriteBits(bs, static_cast<int32_t>(sps->uiLog2MaxPocLsb), header.iPicOrderCntLsb);
  if (header.eSliceType == kSliceTypeP) {
    BsWriteOneBit(bs, header.bNumRefIdxActiveOverrideFlag);
    if (header.bNumRefIdxActiveOverrideFlag) {
      // Bounds the count to 1..17: a count of 0 would turn active - 1 into a huge unsigned value.
      // A count of 3 is written as 2.
      const int32_t active = header.uiNumRefIdxL0Active < 1    ? 1
                             : header.uiNumRefIdxL0Active > 17 ? 17
                                                               : header.uiNumRefIdxL0Active;
      BsWriteUE(bs, static_cast<uint32_t>(active - 1));
    }
  }
  if (!idr) WriteRefPicListModification(bs, &header);
}

// cabac_init_idc and slice_qp_delta.
void WriteEntropyAndQp(const SWelsSliceHeader& header, SBsWriter* bs) {
  if (header.pPps->bEntropyCodingModeFlag && header.eSliceType != kSliceTypeI) BsWriteUE(bs, header.iCabacInitIdc);
  BsWriteSE(bs, header.iSliceQpDelta);
}

void WriteDeblockingOffsets(const SWelsSliceHeader& header, SBsWriter* bs) {
  // Idc 1 turns the filter off and the syntax then has no offsets. Otherwise the stored offsets
  // are twice the coded ones: -4 is written as -2.
  if (header.uiDisableDeblockingFilterIdc == 1) return;
  BsWriteSE(bs, header.iSliceAlphaC0Offset >> 1);
  BsWriteSE(bs, header.iSliceBetaOffset >> 1);
}

}  // namespace

bool IsIdrPicture(const SDqLayer* layer) {
  return layer->iLayerNalType == kNalTypeIdr || (layer->iLayerNalType == kNalTypeScalable && layer->sNalHeader.bIdrFlag);
}

void InitSliceHeader(sWelsEncCtx* context, const SDqLayer* layer, SSlice* slice, const SWelsSvcCodingParam* param) {
  SWelsSliceHeaderExt* ext = &slice->sSliceHeaderExt;
  SWelsSliceHeader* header = &ext->sSliceHeader;
  const SSpatialLayerInternal& internal = param->sLayerInternals[context->uiDependencyId];
  ext->bStoreRefBasePicFlag = 0;
  header->eSliceType = context->eSliceType;
  header->iFrameNum = static_cast<uint32_t>(internal.iFrameNum);
  header->uiIdrPicId = internal.uiIdrPicId;
  header->iPicOrderCntLsb = static_cast<uint32_t>(context->pEncPic->iPoc);

  if (header->eSliceType == kSliceTypeP || (header->eSliceType == kSliceTypeI && param->bEnableIBC)) {
    const SeqParamSet* sps = HeaderSps(*header, slice->bSliceHeaderExtFlag);
    header->uiNumRefIdxL0Active = 1;
    // An override is signalled only for a request above 0 and below the SPS's reference frames.
    // With 4 frames, a request of 3 gives flag 1 and count 3, while 0, 4 and 5 give flag 0 and
    // count 1.
    if (header->uiRefCount > 0 && header->uiRefCount < sps->iNumRefFrames) {
      header->bNumRefIdxActiveOverrideFlag = 1;
      header->uiNumRefIdxL0Active = header->uiRefCount;
    } else {
      header->bNumRefIdxActiveOverrideFlag = 0;
    }
  }

  const int32_t qp_delta = context->iGlobalQp - header->pPps->iPicInitQp;
  header->iSliceQpDelta = static_cast<int8_t>(qp_delta);
  // Tests the full-width delta, as int8_t could fold a large one back into range. The QP bound
  // catches what the delta misses: initial QP 30 and QP 52 give 22, which is in range. The error
  // is only logged; the header keeps the value and is written with it.
  if (qp_delta < -26 || qp_delta > 25 || context->iGlobalQp > 51) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "pEncCtx->iGlobalQp = %d, pCurSliceHeader->iSliceQpDelta = %d, slice_qp_delta must be in range "
                 "[-26, 25]\n",
                 context->iGlobalQp, header->iSliceQpDelta);
  }

  header->uiDisableDeblockingFilterIdc = static_cast<uint8_t>(layer->iLoopFilterDisableIdc);
  header->iSliceAlphaC0Offset = static_cast<int8_t>(layer->iLoopFilterAlphaC0Offset);
  header->iSliceBetaOffset = static_cast<int8_t>(layer->iLoopFilterBetaOffset);

  // Nothing writes the inter-layer flags; each form clears its own share.
  const int32_t first_cleared = slice->bSliceHeaderExtFlag ? 0 : 1;
  // The plain form clears flags 1 to 6, the extension form of a layer other than 0 clears 0 to 6,
  // and the extension form of layer 0 clears flag 0 alone.
  const int32_t last_cleared = !slice->bSliceHeaderExtFlag || context->uiDependencyId != 0 ? 7 : 1;
  for (int32_t i = first_cleared; i < last_cleared; ++i) ext->uiInterLayerFlags[i] = 0;
}

void WriteSliceHeaderAvc(sWelsEncCtx* context, SBsWriter* bs, const SDqLayer* layer, SSlice* slice,
                         IWelsParametersetStrategy* strategy) {
  const SWelsSliceHeader& header = slice->sSliceHeaderExt.sSliceHeader;
  // The writer may already hold bits, so lengths are differences from this mark: a start at 5 and
  // a position of 46 before the marking give 41.
  slice->iHeaderStartBit = BsGetBitsPos(bs);
  WriteHeaderStart(layer, header, false, bs, strategy);
  slice->iHeaderBitsBeforeMarking = BsGetBitsPos(bs) - slice->iHeaderStartBit;
  if (layer->uiNalRefIdc != 0) WriteDecRefPicMarking(bs, &header, IsIdrPicture(layer));
  WriteEntropyAndQp(header, bs);
  if (header.pPps->bDeblockingFilterControlPresent) {
    // The plain form knows only idc 0..2: the scalable values 3..6 fall back
    // to the filtering they extend.
    static constexpr uint8_t kAvcIdc[7] = {0, 1, 2, 0, 0, 2, 0};
    // Keeps the index inside the seven-entry table, where a stored 5 gives 2 and a stored 3 gives
    // 0.
    if (header.uiDisableDeblockingFilterIdc > 6) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "Invalid uiDisableDeblockingFilterIdc %d",
                   header.uiDisableDeblockingFilterIdc);
    } else {
      BsWriteUE(bs, kAvcIdc[header.uiDisableDeblockingFilterIdc]);
    }
    WriteDeblockingOffsets(header, bs);
  }
  // The whole length is recorded under CABAC only; under CAVLC iHeaderBits keeps its former value.
  if (header.pPps->bEntropyCodingModeFlag) slice->iHeaderBits = BsGetBitsPos(bs) - slice->iHeaderStartBit;
}

void WriteSliceHeaderSvc(sWelsEncCtx* context, SBsWriter* bs, const SDqLayer* layer, SSlice* slice,
                         IWelsParametersetStrategy* strategy) {
  (void)context;
  const SWelsSliceHeaderExt& ext = slice->sSliceHeaderExt;
  const SWelsSliceHeader& header = ext.sSliceHeader;
  const bool restricted = header.pSubsetSps->bSliceHeaderRestrictionFlag;
  WriteHeaderStart(layer, header, true, bs, strategy);
  if (layer->uiNalRefIdc != 0) {
    WriteDecRefPicMarking(bs, &header, IsIdrPicture(layer));
    // Like the scan range at the end, this bit is left out when the subset SPS restricts the
    // header. A decoder decides by the same flag, so it must not change between writing the subset
    // SPS and the slice.
    if (!restricted) BsWriteOneBit(bs, ext.bStoreRefBasePicFlag);
  }
  WriteEntropyAndQp(header, bs);
  if (header.pPps->bDeblockingFilterControlPresent) {
    // Written unmapped, since this form knows the values 3 to 6 as well.
    BsWriteUE(bs, header.uiDisableDeblockingFilterIdc);
    WriteDeblockingOffsets(header, bs);
  }
  if (!restricted) {
    BsWriteBits(bs, 4, 0);   // scan_idx_start
    BsWriteBits(bs, 4, 15);  // scan_idx_end
  }
}

// A const table at namespace scope would be local to this unit; the extern declaration in the
// included header gives it external linkage.
const PWelsSliceHeaderWriteFunc kSliceHeaderWriters[2] = {WriteSliceHeaderAvc, WriteSliceHeaderSvc};

void WriteRefPicListModification(SBsWriter* bs, const SWelsSliceHeader* header) {
  // Types 5 to 9 repeat 0 to 4, and the remainder folds the two ranges. 2 and 4 are the intra
  // types, which have no list to modify.
  const int32_t kind = header->eSliceType % 5;
  if (kind == 2 || kind == 4) return;
  // The flag is 1 even when nothing is reordered, so the list needs its end entry. In a zeroed
  // list each entry has idc 0 and would be written as a modification.
  BsWriteOneBit(bs, 1);  // ref_pic_list_modification_flag_l0
  // The entries end with idc 3; a list without one ends with the array.
  for (const auto& entry : header->sRefReordering.SReorderingSyntax) {
    BsWriteUE(bs, entry.uiReorderingOfPicNumsIdc);
    if (entry.uiReorderingOfPicNumsIdc == 0 || entry.uiReorderingOfPicNumsIdc == 1) {
      BsWriteUE(bs, entry.uiAbsDiffPicNumMinus1);
    } else if (entry.uiReorderingOfPicNumsIdc == 2) {
      BsWriteUE(bs, entry.iLongTermPicNum);
    } else if (entry.uiReorderingOfPicNumsIdc == 3) {
      break;
    }
  }
}

void WriteDecRefPicMarking(SBsWriter* bs, const SWelsSliceHeader* header, bool idr) {
  const SWelsRefPicMarking& marking = header->sRefMarking;
  if (idr) {
    BsWriteOneBit(bs, marking.bNoOutputOfPriorPicsFlag);
    BsWriteOneBit(bs, marking.bLongTermRefFlag);
    return;
  }
  BsWriteOneBit(bs, marking.bAdaptiveRefPicMarkingModeFlag);
  if (!marking.bAdaptiveRefPicMarkingModeFlag) return;
  // The operations end with 0; a list without one ends with the array.
  for (const auto& mmco : marking.SMmcoRef) {
    BsWriteUE(bs, mmco.iMmcoType);
    switch (mmco.iMmcoType) {
      case 1:
        // Differences are coded less one, so iDiffOfPicNum must be at least 1; 3 is written as 2.
        BsWriteUE(bs, mmco.iDiffOfPicNum - 1);
        break;
      case 2:
        BsWriteUE(bs, mmco.iLongTermPicNum);
        break;
      case 3:
        BsWriteUE(bs, mmco.iDiffOfPicNum - 1);
        BsWriteUE(bs, mmco.iLongTermFrameIdx);
        break;
      case 4:
        BsWriteUE(bs, mmco.iMaxLongTermFrameIdx + 1);
        break;
      case 6:
        BsWriteUE(bs, mmco.iLongTermFrameIdx);
        break;
      default:
        break;
    }
    // Tested after the write because the closing 0 is itself part of the syntax. Operation 5 has
    // no operand and passes through the default case.
    if (mmco.iMmcoType == 0) break;
  }
}

}  // namespace wels
