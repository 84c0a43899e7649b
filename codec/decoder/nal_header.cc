#include <string.h>

#include "codec/common/trace.h"
#include "codec/decoder/bit_reads.h"
#include "codec/decoder/nal_parsing.h"

namespace wels {
namespace {

bool ConcealmentOff(const PWelsDecoderContext ctx) { return ctx->pParam->eErrorConMethod == ERROR_CON_DISABLE; }

// The size in bits of an RBSP of len bytes, its stop bit included.
int32_t RbspBits(const uint8_t* rbsp, int32_t len) {
  return len <= 0 ? 0 : 8 * len - BsGetTrailingBits(rbsp[len - 1]);
}

// The 3 bytes of the scalable header extension.
void ReadHeaderExtension(const uint8_t* p, SNalUnitHeaderExt* ext) {
  ext->bIdrFlag = (p[0] >> 6) & 1;
  ext->uiPriorityId = p[0] & 0x3f;
  ext->iNoInterLayerPredFlag = p[1] >> 7;
  ext->uiDependencyId = (p[1] >> 4) & 7;
  ext->uiQualityId = p[1] & 0x0f;
  ext->uiTemporalId = p[2] >> 5;
  ext->bUseRefBasePicFlag = (p[2] >> 4) & 1;
  ext->bDiscardableFlag = (p[2] >> 3) & 1;
  ext->bOutputFlag = (p[2] >> 2) & 1;
  ext->uiReservedThree2Bits = p[2] & 3;
  ext->uiLayerDqId = (ext->uiDependencyId << 4) + ext->uiQualityId;
}

// The units before the current one form an access unit of their own, ready
// at once only with concealment off (else the next boundary completes it).
void EndAccessUnitBefore(PWelsDecoderContext ctx, uint32_t last) {
  ctx->pAccessUnitList->uiLast = last;
  if (ConcealmentOff(ctx)) ctx->bAccessUnitReady = true;
}

// A broken slice never stays in the list.
void GiveBackSlice(PWelsDecoderContext ctx) {
  NalUnitList* list = ctx->pAccessUnitList;
  const uint32_t n = list->uiHandedOut;
  --list->uiHandedOut;
  if (n > 1) EndAccessUnitBefore(ctx, n - 2);
  ctx->iErrorCode |= DecodeStatusBitstreamError;
}

// The prefix NAL unit's payload: the base-picture marking.
int32_t ParsePrefixPayload(PBitStringAux bs, SPrefixNalUnit* prefix) {
  const SNalUnitHeaderExt& ext = prefix->sNalHeaderExt;
  if (ext.sNalUnitHeader.uiNalRefIdc == 0) return 0;
  uint32_t v = 0;
  WELS_READ_FIELD(bs, 1, prefix->bStoreRefBasePicFlag);
  if ((ext.bUseRefBasePicFlag || prefix->bStoreRefBasePicFlag) && !ext.bIdrFlag) {
    SRefBasePicMarking* marking = &prefix->sRefPicBaseMarking;
    WELS_READ_FIELD(bs, 1, marking->bAdaptiveRefBasePicMarkingModeFlag);
    if (marking->bAdaptiveRefBasePicMarkingModeFlag) {
      for (int32_t i = 0; i < kMaxMmcoCount; ++i) {
        WELS_READ_UE(bs, marking->mmco_base[i].uiMmcoType);
        if (marking->mmco_base[i].uiMmcoType == 0) break;
        if (marking->mmco_base[i].uiMmcoType == 1) {
          WELS_READ_UE(bs, v);
          marking->mmco_base[i].uiDiffOfPicNums = v + 1;
        } else if (marking->mmco_base[i].uiMmcoType == 2) {
          WELS_READ_UE(bs, marking->mmco_base[i].uiLongTermPicNum);
        }
      }
    }
  }
  WELS_READ_FIELD(bs, 1, prefix->bPrefixNalUnitAdditionalExtFlag);
  if (prefix->bPrefixNalUnitAdditionalExtFlag) WELS_READ_FIELD(bs, 1, prefix->bPrefixNalUnitExtFlag);
  return 0;
}

// Missing parameter sets: the warning is printed only while frame errors are
// traced and nothing was skipped since the last unit that passed the test.
bool RefuseWithoutParameterSets(PWelsDecoderContext ctx, int32_t* skips, int32_t* missing_count,
                                const char* text, int32_t type) {
  if (ctx->bTraceFrameErrors && *skips == 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, text, type);
  } else {
    ++*skips;
  }
  ++*missing_count;
  ctx->iErrorCode = DecodeStatusNoParamSets;
  return true;
}

uint8_t* ParsePrefixNal(PWelsDecoderContext ctx, const SNalUnitHeader& head, uint8_t* payload, int32_t payload_len,
                        int32_t* consumed) {
  SPrefixNalUnit* prefix = &ctx->sPrefixNal;
  prefix->iTimeStamp = static_cast<int64_t>(ctx->uiTimeStamp);
  SNalUnitHeaderExt ext = {};
  bool refused = payload_len < 3;
  if (!refused) {
    ReadHeaderExtension(payload, &ext);
    if (ext.uiQualityId != 0 || ext.bUseRefBasePicFlag) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                   "ParseNalHeader() in Prefix Nal Unit:uiQualityId (%d) != 0, bUseRefBasePicFlag (%d) != 0, not "
                   "supported!",
                   ext.uiQualityId, ext.bUseRefBasePicFlag);
      refused = true;
    }
  }
  if (refused) {
    const uint32_t n = ctx->pAccessUnitList->uiHandedOut;
    if (n > 0) EndAccessUnitBefore(ctx, n - 1);
    prefix->bPrefixValid = false;
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return nullptr;
  }
  *consumed += 3;
  ext.sNalUnitHeader = head;
  prefix->sNalHeaderExt = ext;
  if (head.uiNalRefIdc != 0) {
    if (DecInitBits(&ctx->sBs, payload + 3, RbspBits(payload + 3, payload_len - 3)) != 0) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "NAL_UNIT_PREFIX: DecInitBits() fail due invalid access.");
      ctx->iErrorCode |= DecodeStatusBitstreamError;
      return nullptr;
    }
    ParsePrefixPayload(&ctx->sBs, prefix);
  }
  prefix->bPrefixValid = true;
  return payload + 3;
}

uint8_t* ParseSliceNal(PWelsDecoderContext ctx, const SNalUnitHeader& head, uint8_t* payload, int32_t payload_len,
                       int32_t* consumed) {
  PNalUnit unit = NextNalUnit(&ctx->pAccessUnitList, ctx->pAllocator);
  if (unit == nullptr) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "MemGetNextNal() fail due out of memory.");
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    return nullptr;
  }
  NalUnitList* list = ctx->pAccessUnitList;
  const uint32_t n = list->uiHandedOut;
  unit->iTimeStamp = static_cast<int64_t>(ctx->uiTimeStamp);
  SNalUnitHeaderExt* ext = &unit->sNalHeaderExt;
  const bool extension = head.eNalUnitType == 20;
  if (extension) {
    if (payload_len < 3) {
      GiveBackSlice(ctx);
      return nullptr;
    }
    ReadHeaderExtension(payload, ext);
    if (ext->uiQualityId != 0 || ext->bUseRefBasePicFlag) {
      if (ext->uiQualityId != 0) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "ParseNalHeader():uiQualityId (%d) != 0, MGS not supported!",
                     ext->uiQualityId);
      }
      if (ext->bUseRefBasePicFlag) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                     "ParseNalHeader():bUseRefBasePicFlag (%d) != 0, MGS not supported!", ext->bUseRefBasePicFlag);
      }
      GiveBackSlice(ctx);
      return nullptr;
    }
    *consumed += 3;
    payload += 3;
    payload_len -= 3;
  } else {
    const SPrefixNalUnit& prefix = ctx->sPrefixNal;
    if (prefix.sNalHeaderExt.sNalUnitHeader.eNalUnitType == 14 && prefix.bPrefixValid) {
      *ext = prefix.sNalHeaderExt;
      unit->sSliceHeaderExt.sRefBasePicMarking = prefix.sRefPicBaseMarking;
      unit->sSliceHeaderExt.bStoreRefBasePicFlag = prefix.bStoreRefBasePicFlag;
    }
    ext->bIdrFlag = head.eNalUnitType == 5;
    ext->iNoInterLayerPredFlag = 1;
  }
  ext->sNalUnitHeader = head;

  if (DecInitBits(&unit->sSliceBitsRead, payload, RbspBits(payload, payload_len)) != 0) {
    GiveBackSlice(ctx);
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "NAL_UNIT_CODED_SLICE: DecInitBits() fail due invalid access.");
    return nullptr;
  }
  const SSps* sps = nullptr;
  if (ParseSliceHeaderSyntaxs(ctx, &unit->sSliceBitsRead, extension) == 0) {
    sps = unit->sSliceHeaderExt.sSliceHeader.pSps;
  } else if (n == 1 && ext->bIdrFlag && ctx->iTotalNumMbRec == 0) {
    // The next slice starts a new sequence.
    memset(ctx->sParamSets.pActiveSpsOfLayer, 0, sizeof(ctx->sParamSets.pActiveSpsOfLayer));
  }
  // A picture needs no more slices than it has macroblocks: more records
  // would only grow the list without bound.
  if (sps == nullptr || n > sps->uiTotalMbCount + 1) {
    GiveBackSlice(ctx);
    return nullptr;
  }
  if (n == 1) {
    if (StartsNewSequence(ctx, unit, sps) && ctx->iTotalNumMbRec == 0) {
      memset(ctx->sParamSets.pActiveSpsOfLayer, 0, sizeof(ctx->sParamSets.pActiveSpsOfLayer));
    }
  } else if (IsNewAccessUnit(ctx, unit, list->ppUnits[n - 2], sps)) {
    list->uiLast = n - 2;
    ctx->bAccessUnitReady = true;
    ctx->bNextAuNewSeq = StartsNewSequence(ctx, unit, sps);
  }
  return payload;
}

}  // namespace

uint8_t* ParseNalHeader(PWelsDecoderContext ctx, SNalUnitHeader* header, uint8_t* rbsp, int32_t rbsp_len,
                        uint8_t* /*src_nal*/, int32_t /*src_len*/, int32_t* consumed) {
  header->eNalUnitType = 0;
  if (rbsp_len <= 0) {
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return nullptr;
  }
  // Trailing zero bytes belong to no unit; the header byte stays readable.
  while (rbsp_len > 1 && rbsp[rbsp_len - 1] == 0) {
    --rbsp_len;
    ++*consumed;
  }
  header->uiForbiddenZeroBit = rbsp[0] >> 7;
  if (header->uiForbiddenZeroBit) {
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return nullptr;
  }
  header->uiNalRefIdc = (rbsp[0] >> 5) & 3;
  header->eNalUnitType = rbsp[0] & 0x1f;
  if (ctx->pParam->bResolutionChangeMode && header->eNalUnitType == 22) header->eNalUnitType = 1;
  ++*consumed;
  uint8_t* payload = rbsp + 1;
  const int32_t payload_len = rbsp_len - 1;
  const int32_t type = header->eNalUnitType;
  SParameterSetStore* sets = &ctx->sParamSets;

  if (type != 6 && type != 7 && type != 9 && !sets->bAnySpsSeen) {
    RefuseWithoutParameterSets(
        ctx, &ctx->iSpsMissingLogSkips, &ctx->sDecoderStatistics.iSpsNoExistNalNum,
        "parse_nal(), no exist Sequence Parameter Sets ahead of sequence when try to decode NAL(type:%d).", type);
    return nullptr;
  }
  ctx->iSpsMissingLogSkips = 0;
  if (type != 6 && type != 7 && type != 8 && type != 9 && type != 15 && !sets->bAnyPpsSeen) {
    RefuseWithoutParameterSets(
        ctx, &ctx->iPpsMissingLogSkips, &ctx->sDecoderStatistics.iPpsNoExistNalNum,
        "parse_nal(), no exist Picture Parameter Sets ahead of sequence when try to decode NAL(type:%d).", type);
    return nullptr;
  }
  ctx->iPpsMissingLogSkips = 0;

  switch (type) {
    case 6:
    case 9: {
      const uint32_t n = ctx->pAccessUnitList->uiHandedOut;
      if (n > 0) {
        ctx->pAccessUnitList->uiLast = n - 1;
        ctx->bAccessUnitReady = true;
      }
      return payload;
    }
    case 14:
      return ParsePrefixNal(ctx, *header, payload, payload_len, consumed);
    case 1:
    case 5:
    case 20:
      return ParseSliceNal(ctx, *header, payload, payload_len, consumed);
    default:
      // Parameter sets are the caller's; everything else is ignored.
      return payload;
  }
}

bool IsNewAccessUnit(PWelsDecoderContext ctx, const SNalUnit* cur, const SNalUnit* prev, const SSps* sps) {
  const SNalUnitHeaderExt& c = cur->sNalHeaderExt;
  const SNalUnitHeaderExt& p = prev->sNalHeaderExt;
  const SSliceHeader& cs = cur->sSliceHeaderExt.sSliceHeader;
  const SSliceHeader& ps = prev->sSliceHeaderExt.sSliceHeader;
  const SSps* active = ctx->sParamSets.pActiveSpsOfLayer[c.uiDependencyId];
  if (active != nullptr && active != sps) return true;
  if (c.uiTemporalId != p.uiTemporalId) return true;
  if (cs.iFrameNum != ps.iFrameNum) return true;
  if (ps.iRedundantPicCnt > cs.iRedundantPicCnt) return true;
  if (c.uiDependencyId < p.uiDependencyId) return true;
  if (c.uiDependencyId == p.uiDependencyId && cs.iPpsId != ps.iPpsId) return true;
  if (cs.bFieldPicFlag != ps.bFieldPicFlag || cs.bBottomFiledFlag != ps.bBottomFiledFlag) return true;
  if ((c.sNalUnitHeader.uiNalRefIdc == 0) != (p.sNalUnitHeader.uiNalRefIdc == 0)) return true;
  if (c.bIdrFlag != p.bIdrFlag || (c.bIdrFlag && cs.uiIdrPicId != ps.uiIdrPicId)) return true;
  if (sps->uiPocType == 0) {
    return cs.iPicOrderCntLsb != ps.iPicOrderCntLsb || cs.iDeltaPicOrderCntBottom != ps.iDeltaPicOrderCntBottom;
  }
  if (sps->uiPocType == 1) {
    return cs.iDeltaPicOrderCnt[0] != ps.iDeltaPicOrderCnt[0] || cs.iDeltaPicOrderCnt[1] != ps.iDeltaPicOrderCnt[1];
  }
  return false;
}

bool IsNewAccessUnitVsSaved(const SNalUnitHeaderExt* prev_nal, const SNalUnitHeaderExt* cur_nal,
                            const SSliceHeader* prev_slice, const SSliceHeader* cur_slice) {
  const SNalUnitHeaderExt& c = *cur_nal;
  const SNalUnitHeaderExt& p = *prev_nal;
  const SSliceHeader& cs = *cur_slice;
  const SSliceHeader& ps = *prev_slice;
  if (c.uiTemporalId != p.uiTemporalId) return true;
  if (ps.iRedundantPicCnt > cs.iRedundantPicCnt) return true;
  if (p.uiDependencyId > c.uiDependencyId) return true;
  if (p.uiQualityId > c.uiQualityId) return true;
  if (cs.iFrameNum != ps.iFrameNum) return true;
  if (cs.iPpsId != ps.iPpsId) return true;
  if (cs.iSpsId != ps.iSpsId) return true;
  if (cs.bFieldPicFlag != ps.bFieldPicFlag || cs.bBottomFiledFlag != ps.bBottomFiledFlag) return true;
  if ((c.sNalUnitHeader.uiNalRefIdc == 0) != (p.sNalUnitHeader.uiNalRefIdc == 0)) return true;
  if (c.bIdrFlag != p.bIdrFlag || (c.bIdrFlag && cs.uiIdrPicId != ps.uiIdrPicId)) return true;
  const SSps* sps = cs.pSps;
  if (sps != nullptr && sps->uiPocType == 0 &&
      (cs.iPicOrderCntLsb != ps.iPicOrderCntLsb || cs.iDeltaPicOrderCntBottom != ps.iDeltaPicOrderCntBottom)) {
    return true;
  }
  if (sps != nullptr && sps->uiPocType == 1 &&
      (cs.iDeltaPicOrderCnt[0] != ps.iDeltaPicOrderCnt[0] || cs.iDeltaPicOrderCnt[1] != ps.iDeltaPicOrderCnt[1])) {
    return true;
  }
  if (cs.pPps != nullptr && ps.pPps != nullptr && memcmp(cs.pPps, ps.pPps, sizeof(SPps)) != 0) return true;
  if (cs.pSps != nullptr && ps.pSps != nullptr && memcmp(cs.pSps, ps.pSps, sizeof(SSps)) != 0) return true;
  return false;
}

bool StartsNewSequence(PWelsDecoderContext ctx, const SNalUnit* nal, const SSps* sps) {
  const SSps* active = ctx->sParamSets.pActiveSpsOfLayer[nal->sNalHeaderExt.uiDependencyId];
  return (active != nullptr && active != sps) || nal->sNalHeaderExt.bIdrFlag;
}

}  // namespace wels
