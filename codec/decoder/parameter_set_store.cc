/*
 * Turns H.264 parameter-set NAL units into records in the tables of ctx->sParamSets, indexed by
 * set id. Control enters at ParseNonVclNal, which loads ctx->sBs and passes it to ParsePps or
 * ParseSps; these fill a local record, work out whether its slot is still needed and call
 * StoreSet. StoreSet either writes the slot at once or parks the record in a backup slot and
 * closes the queued access unit, so that queued slices keep the old set. In parse-only mode a byte
 * copy is saved as well, with a subset SPS re-encoded as a plain one. Failures are returned and
 * also gathered in ctx->iErrorCode.
 */
#include <string.h>

#include <vector>

#include "codec/common/trace.h"
#include "codec/decoder/nal_parsing.h"
#include "codec/decoder/parameter_set_parser.h"

namespace wels {
namespace {

constexpr int32_t ERR_PARSE_ONLY_SET_TOO_LARGE = 0x40001;
// The largest parameter set the parse-only output repeats.
constexpr int32_t kMaxParseOnlySetBytes = 123;

// In H.264, 83 is the Scalable Baseline profile and 86 the Scalable High profile.
bool IsScalable(uint8_t profile) { return profile == 83 || profile == 86; }

// Parse-only mode repeats each stored set: its NAL bytes without trailing
// zeros, a 3-byte start code widened to 4 bytes.
void SaveNal(const uint8_t* src_nal, int32_t src_len, int32_t id, SSavedNal* saved) {
  while (src_len > 0 && src_nal[src_len - 1] == 0) --src_len;
  int32_t out = 0;
  if (src_len >= 3 && src_nal[0] == 0 && src_nal[1] == 0 && src_nal[2] == 1) saved->pNalBs[out++] = 0;
  // The added zero uses up a byte of the buffer, so the limit for the copy is taken after it.
  const int32_t room = kMaxSavedNalBytes - out;
  const int32_t length = src_len < room ? src_len : room;
  memcpy(saved->pNalBs + out, src_nal, length);
  saved->iNalLen = out + length;
  saved->iId = id;
}

// The bits of a rewritten set, most significant first.
class BitWriter {
 public:
  void Bits(uint32_t value, int32_t count) {
    for (int32_t b = count - 1; b >= 0; --b) bits_.push_back((value >> b) & 1);
  }
  // Unsigned Exp-Golomb: value + 1 in binary, preceded by one zero fewer than it has digits. For 3
  // the code is 4, length becomes 2, and the bits are 00 then 100.
  void Ue(uint32_t value) {
    // 64 bits wide, so the largest uint32_t plus one does not wrap to 0.
    const uint64_t code = static_cast<uint64_t>(value) + 1;
    int32_t length = 0;
    while ((code >> (length + 1)) != 0) ++length;
    Bits(0, length);
    for (int32_t b = length; b >= 0; --b) bits_.push_back((code >> b) & 1);
  }
  // Signed values are interleaved onto unsigned ones: 0, 1, -1, 2, -2 become 0, 1, 2, 3, 4.
  void Se(int32_t value) {
    Ue(value > 0 ? 2u * static_cast<uint32_t>(value) - 1u : 2u * static_cast<uint32_t>(-static_cast<int64_t>(value)));
  }
  // The stop bit, then zeros to the byte boundary.
  std::vector<uint8_t> Finish() {
    // This changes bits_, so Finish is for one call per writer; a second would append another stop
    // bit. Ten bits become eleven here and are padded to sixteen, giving two bytes.
    bits_.push_back(1);
    while (bits_.size() % 8 != 0) bits_.push_back(0);
    std::vector<uint8_t> bytes(bits_.size() / 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i) bytes[i / 8] |= bits_[i] << (7 - i % 8);
    return bytes;
  }

 private:
  // One element per bit, each 0 or 1, which lets Finish shift and OR them straight into place.
  std::vector<uint8_t> bits_;
};

// A subset SPS repeated as the plain Main-profile SPS of its base layer.
int32_t SaveSubsetSpsAsSps(PWelsDecoderContext ctx, const SSps& sps, SSavedNal* saved) {
  constexpr uint32_t kWorkBytes = kMaxSavedNalBytes + 4;
  uint8_t* work = static_cast<uint8_t*>(ctx->pAllocator->AllocAlignedZeroed(kWorkBytes, "Temp buffer for parse only usage."));
  if (work == nullptr) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "sps buffer alloc failed for parse only!");
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    return ctx->iErrorCode;
  }
  BitWriter w;
  // Profile 77 is Main. Its SPS syntax has no chroma format or scaling list fields, so the set id
  // follows directly after the level.
  w.Bits(77, 8);
  w.Bits(sps.bConstraintSet0Flag, 1);
  w.Bits(sps.bConstraintSet1Flag, 1);
  w.Bits(sps.bConstraintSet2Flag, 1);
  w.Bits(sps.bConstraintSet3Flag, 1);
  w.Bits(0, 4);
  w.Bits(sps.uiLevelIdc, 8);
  w.Ue(sps.iSpsId);
  // The syntax stores this logarithm minus 4, as it does for the picture order count below; the
  // fields hold the full value, so 4 is written as 0.
  w.Ue(sps.uiLog2MaxFrameNum - 4);
  w.Ue(sps.uiPocType);
  if (sps.uiPocType == 0) {
    w.Ue(sps.iLog2MaxPocLsb - 4);
  } else if (sps.uiPocType == 1) {
    w.Bits(sps.bDeltaPicOrderAlwaysZeroFlag, 1);
    w.Se(sps.iOffsetForNonRefPic);
    w.Se(sps.iOffsetForTopToBottomField);
    w.Ue(sps.iNumRefFramesInPocCycle);
    for (int32_t i = 0; i < sps.iNumRefFramesInPocCycle; ++i) w.Se(sps.iOffsetForRefFrame[i]);
  }
  w.Ue(sps.iNumRefFrames);
  w.Bits(sps.bGapsInFrameNumValueAllowedFlag, 1);
  w.Ue(sps.iMbWidth - 1);
  w.Ue(sps.iMbHeight - 1);
  w.Bits(sps.bFrameMbsOnlyFlag, 1);
  w.Bits(sps.bDirect8x8InferenceFlag, 1);
  w.Bits(sps.bFrameCroppingFlag, 1);
  if (sps.bFrameCroppingFlag) {
    w.Ue(sps.iFrameCropLeftOffset);
    w.Ue(sps.iFrameCropRightOffset);
    w.Ue(sps.iFrameCropTopOffset);
    w.Ue(sps.iFrameCropBottomOffset);
  }
  w.Bits(0, 1);  // no VUI
  const std::vector<uint8_t> rbsp = w.Finish();
  // Start code and header byte, then the payload with emulation prevention.
  uint32_t out = 0;
  // 0x67 is the NAL header: reference importance 3, unit type 7 (SPS).
  for (uint8_t byte : {0, 0, 0, 1, 0x67}) work[out++] = byte;
  int32_t zeros = 0;
  for (uint8_t byte : rbsp) {
    // One turn can write two bytes, the escape and the payload byte, so room for both is required
    // first.
    if (out + 2 > kWorkBytes) break;
    // A payload must not imitate a start code: 00 00 01 goes out as 00 00 03 01. The zero count
    // restarts after the inserted 3, so an escaped zero counts as the first of a new run.
    if (zeros == 2 && byte <= 3) {
      work[out++] = 3;
      zeros = 0;
    }
    work[out++] = byte;
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  const int32_t length = out < static_cast<uint32_t>(kMaxSavedNalBytes) ? out : kMaxSavedNalBytes;
  memcpy(saved->pNalBs, work, length);
  saved->iNalLen = length;
  saved->iId = sps.iSpsId;
  ctx->pAllocator->FreeAligned(work, "Temp buffer for parse only usage.");
  return 0;
}

// Whether a parse-only set fits its saved copy; a larger one is refused.
int32_t CheckParseOnlySize(PWelsDecoderContext ctx, int32_t src_len, const char* text) {
  if (src_len <= kMaxParseOnlySetBytes) return 0;
  // The text must be a format with two %d: the actual size, then 124, the smallest size refused.
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, text, src_len, kMaxParseOnlySetBytes + 1);
  ctx->iErrorCode |= DecodeStatusBitstreamError;
  return ERR_PARSE_ONLY_SET_TOO_LARGE;
}

// Queued NAL units still to be decoded with the old set: they are decoded
// first, as an access unit of their own.
void EndQueuedAccessUnit(PWelsDecoderContext ctx) {
  NalUnitList* list = ctx->pAccessUnitList;
  // An empty list has no last unit to mark, and subtracting one from a zero count would give no
  // valid index.
  if (list == nullptr || list->uiHandedOut == 0) return;
  list->uiLast = list->uiHandedOut - 1;
  ctx->bAccessUnitReady = true;
}

bool AnyQueuedSliceUsesPps(const PWelsDecoderContext ctx, int32_t pps_id) {
  const NalUnitList* list = ctx->pAccessUnitList;
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < list->uiHandedOut; ++i) {
    if (list->ppUnits[i]->sSliceHeaderExt.sSliceHeader.iPpsId == pps_id) return true;
  }
  return false;
}

// A replacement of a set still in use waits in the backup slot.
template <typename Record>
void StoreSet(PWelsDecoderContext ctx, const Record& record, int32_t id, bool in_use, bool current, Record* table,
              int32_t backup_slot, bool* present, bool* seen_any, uint32_t overwrite_bit, int32_t* overwrite_id) {
  SParameterSetStore* sets = &ctx->sParamSets;
  // The dequantisation cache is keyed on the PPS id alone: a stored set may
  // bring other scaling lists under the same ids.
  ctx->bScaledDequantBuilt = false;
  // Nothing depends on the old content, so the slot may be overwritten directly and is marked
  // present.
  if (!in_use) {
    table[id] = record;
    present[id] = true;
    *seen_any = true;
    return;
  }
  // A set repeated unchanged must not cut the access unit short, so it stops here; the comparison
  // covers the whole record byte by byte.
  if (memcmp(&table[id], &record, sizeof(Record)) == 0) return;
  const bool queued = ctx->pAccessUnitList != nullptr && ctx->pAccessUnitList->uiHandedOut > 0;
  if (queued || current) {
    // The backup slot's index is the table's id count, one past the last valid id, so no ordinary
    // set can land there. The pending bit and the id record which slot the waiting set belongs to.
    table[backup_slot] = record;
    sets->uiPendingOverwrite |= overwrite_bit;
    *overwrite_id = id;
    EndQueuedAccessUnit(ctx);
    return;
  }
  // Reached when the slot counts as in use but no unit is queued and the set is not the current
  // one, so no decoding has to finish first.
  table[id] = record;
}

}  // namespace

// Plain and subset sets have separate tables, so the same id can be in use in one and free in the
// other; the flag selects which is examined.
bool IsSpsInUse(PWelsDecoderContext ctx, int32_t slot, bool subset) {
  SParameterSetStore* sets = &ctx->sParamSets;
  const SSps* sps = subset ? &sets->sSubsetSpsStore[slot].sSps : &sets->sSpsStore[slot];
  // The active entries point into the tables themselves, so comparing addresses identifies the
  // exact slot.
  for (const SSps* active : sets->pActiveSpsOfLayer) {
    if (active == sps) return true;
  }
  const bool present = subset ? sets->bSubsetSpsPresent[slot] : sets->bSpsPresent[slot];
  if (!present || sps->iMbWidth == 0 || sps->iMbHeight == 0) return false;
  // While this count is above zero, any present slot with non-zero dimensions is treated as in
  // use, whatever its id.
  if (ctx->iTotalNumMbRec > 0) return true;
  const NalUnitList* list = ctx->pAccessUnitList;
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < list->uiHandedOut; ++i) {
    const SNalUnit* unit = list->ppUnits[i];
    // Type 20 slices are the extension slices and refer to subset sets; other slices refer to
    // plain ones. Without this test a matching id in the wrong table would count.
    const bool extension = unit->sNalHeaderExt.sNalUnitHeader.eNalUnitType == 20;
    if (extension == subset && unit->sSliceHeaderExt.sSliceHeader.iSpsId == slot) return true;
  }
  return false;
}

int32_t ParseSps(PWelsDecoderContext ctx, PBitStringAux bs, int32_t* width, int32_t* height, uint8_t* src_nal,
                 int32_t src_len) {
  const bool subset = ctx->sCurNalHead.eNalUnitType == 15;
  SSubsetSps record;
  bool supported = false;
  int32_t ret = ParseSpsFields(&ctx->sLogCtx, bs, subset, &record, &supported);
  // An unsupported set leaves with ret still 0: it is not stored and the caller sees no error.
  if (ret != 0 || !supported) return ret;
  const SSps& sps = record.sSps;
  const int32_t id = sps.iSpsId;
  if (ctx->pParam->bParseOnly) {
    // The size check and the saved copy come before StoreSet, so a refused SPS leaves the tables
    // untouched.
    ret = CheckParseOnlySize(ctx, src_len, "sps payload size (%d) too large for parse only (%d), not supported!");
    if (ret != 0) return ret;
    if (subset) {
      ret = SaveSubsetSpsAsSps(ctx, sps, &ctx->sSubsetSpsBsInfo[id]);
      if (ret != 0) return ret;
    } else {
      SaveNal(src_nal, src_len, id, &ctx->sSpsBsInfo[id]);
    }
  }
  if (IsScalable(sps.uiProfileIdc)) ctx->bAvcBased = false;
  // Macroblocks are 16 pixels wide, so 120 of them give 1920; cropping is not subtracted. Either
  // pointer may be null, as in the call from ParseNonVclNal.
  if (width != nullptr) *width = sps.iMbWidth * 16;
  if (height != nullptr) *height = sps.iMbHeight * 16;
  SParameterSetStore* sets = &ctx->sParamSets;
  const bool in_use = IsSpsInUse(ctx, id, subset);
  const bool current = ctx->pSps != nullptr && ctx->pSps->iSpsId == id;
  if (subset) {
    StoreSet(ctx, record, id, in_use, current, sets->sSubsetSpsStore, kMaxSpsCount, sets->bSubsetSpsPresent,
             &sets->bAnySubsetSpsSeen, kOverwriteSubsetSps, &sets->iOverwriteSubsetSpsId);
  } else {
    StoreSet(ctx, sps, id, in_use, current, sets->sSpsStore, kMaxSpsCount, sets->bSpsPresent, &sets->bAnySpsSeen,
             kOverwriteSps,
             &sets->iOverwriteSpsId);
  }
  return 0;
}

int32_t ParsePps(PWelsDecoderContext ctx, PBitStringAux bs, uint8_t* src_nal, int32_t src_len) {
  SParameterSetStore* sets = &ctx->sParamSets;
  const SSps* sps_of_id[kMaxSpsCount];
  // Ids with no stored plain SPS become null, so the parser can tell them from stored ones.
  for (int32_t i = 0; i < kMaxSpsCount; ++i) sps_of_id[i] = sets->bSpsPresent[i] ? &sets->sSpsStore[i] : nullptr;
  SPps record;
  int32_t ret = ParsePpsFields(&ctx->sLogCtx, bs, sps_of_id, ctx->pParam->bResolutionChangeMode, &record);
  if (ret != 0) return ret;
  const int32_t id = record.iPpsId;
  // A slot that queued slices use waits like the current PPS: replaced at
  // once it would change their set in the middle of an access unit.
  const bool current = ctx->pPps != nullptr && ctx->pPps->iPpsId == record.iPpsId;
  const bool in_use = current || AnyQueuedSliceUsesPps(ctx, id);
  StoreSet(ctx, record, id, in_use && sets->bPpsPresent[id], current, sets->sPpsStore, kMaxPpsCount,
           sets->bPpsPresent,
           &sets->bAnyPpsSeen, kOverwritePps, &sets->iOverwritePpsId);
  if (ctx->pParam->bParseOnly) {
    ret = CheckParseOnlySize(ctx, src_len, "pps payload size (%d) too large for parse only (%d), not supported!");
    if (ret != 0) return ret;
    SaveNal(src_nal, src_len, id, &ctx->sPpsBsInfo[id]);
  }
  return 0;
}

int32_t ParseNonVclNal(PWelsDecoderContext ctx, uint8_t* rbsp, int32_t rbsp_len, uint8_t* src_nal,
                       int32_t src_len) {
  // The last byte is read next, so an empty payload has to leave here.
  if (rbsp_len <= 0) return 0;
  const int32_t bits = 8 * rbsp_len - BsGetTrailingBits(rbsp[rbsp_len - 1]);
  const int32_t type = ctx->sCurNalHead.eNalUnitType;
  // 7 is an SPS, 8 a PPS and 15 a subset SPS; other types are ignored without an error.
  if (type != 7 && type != 8 && type != 15) return 0;
  int32_t ret = DecInitBits(&ctx->sBs, rbsp, bits);
  if (ret == 0) {
    if (type == 8) {
      ret = ParsePps(ctx, &ctx->sBs, src_nal, src_len);
      if (ret == 0) ctx->sParamSets.bAnyPpsSeen = true;
    } else {
      ret = ParseSps(ctx, &ctx->sBs, nullptr, nullptr, src_nal, src_len);
    }
  }
  if (ret == 0) return 0;
  // The bit is added to those already set, and its choice depends on whether error concealment is
  // enabled.
  ctx->iErrorCode |=
      ctx->pParam->eErrorConMethod != ERROR_CON_DISABLE ? DecodeStatusBitstreamError : DecodeStatusNoParamSets;
  return ret;
}

}  // namespace wels
