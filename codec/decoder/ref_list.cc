/*
 * Keeps the decoder's short-term and long-term reference lists in the context and derives the
 * current slice's list 0 from them. WelsInitRefList joins the two lists into pRefList[0], and
 * WelsReorderRefList then moves the pictures named by the slice forward, so it has to run second.
 * Once a picture is decoded, MarkAsReference updates the lists by the IDR rule, the slice's
 * commands or the sliding window, and then enters pDec. The lists hold pointers only: dropping a
 * picture clears its reference fields and leaves its planes alone. Marking may still search
 * pRefList[0], so that list must belong to the picture being marked.
 */
#include "codec/decoder/ref_list.h"

#include <string.h>

#include "codec/common/expand_picture.h"
#include "codec/decoder/picture.h"

namespace wels {

namespace {

constexpr uint32_t kMmcoEnd = 0;
constexpr uint32_t kMmcoShortToUnused = 1;
constexpr uint32_t kMmcoLongToUnused = 2;
constexpr uint32_t kMmcoShortToLong = 3;
constexpr uint32_t kMmcoSetMaxLong = 4;
constexpr uint32_t kMmcoReset = 5;
constexpr uint32_t kMmcoLong = 6;
constexpr uint8_t kUnsetLayerId = 255;

const SSliceHeader& CurrentSlice(PWelsDecoderContext ctx) {
  return ctx->pCurDqLayer->sLayerSlice.sSliceHeaderExt.sSliceHeader;
}

bool IsIntraSlice(int32_t slice_type) { return slice_type == kSliceI || slice_type == kSliceSi; }

// The most references the lists hold at once: the SPS's count, at least 1.
int32_t RefLimit(PWelsDecoderContext ctx) {
  // A null SPS or a count of 0 gives 1, so empty lists never look full and the sliding window is
  // not asked to remove from nothing.
  return ctx->pSps != nullptr && ctx->pSps->iNumRefFrames > 1 ? ctx->pSps->iNumRefFrames : 1;
}

int32_t RefCount(PWelsDecoderContext ctx) { return ctx->uiShortRefCount[0] + ctx->uiLongRefCount[0]; }

// A power of two, so subtracting 1 gives a mask for wrapping frame numbers: a log2 of 4 gives 16
// and the mask 15. Unlike RefLimit, this needs pSps to be set.
uint32_t MaxFrameNum(PWelsDecoderContext ctx) { return 1u << ctx->pSps->uiLog2MaxFrameNum; }

// Clears the bookkeeping but not the samples. The frame number becomes -1, which no masked frame
// number can equal, so a stale pointer left in pRefList is not matched by RunMmco's search.
void UnmarkPicture(PPicture pic) {
  pic->bUsedAsRef = pic->bIsLongRef = false;
  pic->iFrameNum = pic->iLongTermIdx = -1;
  pic->uiTemporalId = pic->uiSpatialId = pic->uiQualityId = kUnsetLayerId;
  pic->iSpsId = -1;
  pic->bComplete = false;
}

// Takes entry i out of a list, closing the gap.
PPicture RemoveAt(PPicture* list, uint8_t* count, int32_t i) {
  PPicture pic = list[i];
  // Needs 0 <= i < *count. With three entries and i = 0, two pointers move down and slot 2 is
  // cleared; for the last entry nothing moves.
  memmove(list + i, list + i + 1, (*count - i - 1) * sizeof(PPicture));
  list[--*count] = nullptr;
  return pic;
}

// Returns a list position, not a picture number. The list has no gaps below its count, so entries
// are read without a null check.
int32_t FindShort(PWelsDecoderContext ctx, int32_t frame_num) {
  for (int32_t i = 0; i < ctx->uiShortRefCount[0]; ++i) {
    if (ctx->pShortRefList[0][i]->iFrameNum == frame_num) return i;
  }
  return -1;
}

int32_t FindLong(PWelsDecoderContext ctx, int32_t long_term_idx) {
  for (int32_t i = 0; i < ctx->uiLongRefCount[0]; ++i) {
    if (ctx->pLongRefList[0][i]->iLongTermIdx == long_term_idx) return i;
  }
  return -1;
}

// The short-term picture of frame_num leaves the list; with unmark it loses
// its reference state entirely, else only its reference flag. Null when none.
PPicture RemoveShort(PWelsDecoderContext ctx, int32_t frame_num, bool unmark) {
  const int32_t i = FindShort(ctx, frame_num);
  if (i < 0) return nullptr;
  PPicture pic = RemoveAt(ctx->pShortRefList[0], &ctx->uiShortRefCount[0], i);
  if (unmark) {
    UnmarkPicture(pic);
  } else {
    // iFrameNum stays intact because RunMmco looks the picture up again by that number in pRefList
    // before giving it a long-term index.
    pic->bUsedAsRef = false;
  }
  return pic;
}

PPicture RemoveLong(PWelsDecoderContext ctx, int32_t long_term_idx) {
  const int32_t i = FindLong(ctx, long_term_idx);
  if (i < 0) return nullptr;
  PPicture pic = RemoveAt(ctx->pLongRefList[0], &ctx->uiLongRefCount[0], i);
  UnmarkPicture(pic);
  return pic;
}

// Inserts in ascending order of long-term index, the order in which WelsInitRefList copies the
// list. With indices 0 and 2 held, a new 1 stops at slot 1 and pushes 2 to slot 2. Indices are not
// checked for duplicates here; RunMmco removes the previous holder first.
void MarkLongTerm(PWelsDecoderContext ctx, PPicture pic, int32_t long_term_idx) {
  pic->bUsedAsRef = pic->bIsLongRef = true;
  pic->iLongTermIdx = long_term_idx;
  PPicture* list = ctx->pLongRefList[0];
  uint8_t& count = ctx->uiLongRefCount[0];
  if (count >= kMaxRefPicCount) return;  // the callers keep room; never write past the list
  int32_t at = 0;
  while (at < count && list[at]->iLongTermIdx <= long_term_idx) ++at;
  memmove(list + at + 1, list + at, (count - at) * sizeof(PPicture));
  list[at] = pic;
  ++count;
}

// A new short-term reference, most recent first. A picture already holding
// its frame_num is replaced and un-marked at once, so repeated frame numbers
// cannot hold pictures out of the pool: 10005.
int32_t AddShortTerm(PWelsDecoderContext ctx, PPicture pic) {
  pic->bUsedAsRef = true;
  pic->bIsLongRef = false;
  pic->iLongTermIdx = -1;
  PPicture* list = ctx->pShortRefList[0];
  // The replacement takes the old picture's slot, so the count and the order stay as they were.
  // The result is nonzero even though pic is now in the list.
  const int32_t same = FindShort(ctx, pic->iFrameNum);
  if (same >= 0) {
    UnmarkPicture(list[same]);
    list[same] = pic;
    return kRefDuplicateFrameNum;
  }
  uint8_t& count = ctx->uiShortRefCount[0];
  if (count >= kMaxRefPicCount) return kRefListFull;
  // Opening slot 0 for the newcomer leaves the oldest entry last, which is where
  // SlideShortTermWindow takes it from.
  memmove(list + 1, list, count * sizeof(PPicture));
  list[0] = pic;
  ++count;
  return 0;
}

// A P slice without any reference (its IDR lost): a stand-in picture of the
// last decoded one's content (methods 3 to 7) or mid-grey.
int32_t AddConcealmentSubstitute(PWelsDecoderContext ctx) {
  PPicture pic = PrefetchPic(ctx->pPicBuf[0]);
  if (pic == nullptr) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "WelsInitRefList()::PrefetchPic for EC errors.");
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    return kRefNoPictureForConcealment;
  }
  pic->bComplete = false;
  pic->iSpsId = ctx->pSps != nullptr ? ctx->pSps->iSpsId : -1;
  pic->iPpsId = ctx->pPps != nullptr ? static_cast<int32_t>(ctx->pPps->iPpsId) : -1;
  ctx->iErrorCode |= DecodeStatusDataConcealed;
  const PPicture last = ctx->pLastDecodedPicture;
  // The copy below uses the new picture's strides and height for both pictures, so it is chosen
  // only when width and height agree.
  const bool copies = ctx->pParam->eErrorConMethod >= ERROR_CON_FRAME_COPY_CROSS_IDR && last != nullptr &&
                      last->iWidth == pic->iWidth && last->iHeight == pic->iHeight;
  // PrefetchPic may hand back the last decoded picture itself. Its content is then already in
  // place, and memcpy must not be given overlapping ranges.
  if (copies && last == pic) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "WelsInitRefList()::EC memcpy overlap.");
  } else if (copies) {
    memcpy(pic->pPlane[0], last->pPlane[0], pic->iStride[0] * pic->iHeight);
    // The chroma planes have half as many rows as luma, hence the division by 2.
    memcpy(pic->pPlane[1], last->pPlane[1], pic->iStride[1] * pic->iHeight / 2);
    memcpy(pic->pPlane[2], last->pPlane[2], pic->iStride[2] * pic->iHeight / 2);
  } else {
    memset(pic->pPlane[0], 128, pic->iStride[0] * pic->iHeight);
    memset(pic->pPlane[1], 128, pic->iStride[1] * pic->iHeight / 2);
    memset(pic->pPlane[2], 128, pic->iStride[2] * pic->iHeight / 2);
  }
  // The frame number has to be set before AddShortTerm, which compares it with those already
  // listed.
  pic->iFrameNum = 0;
  pic->iPoc = 0;
  pic->uiQualityId = 0;
  pic->uiTemporalId = 0;
  // Borders are made from the edge samples, so this must follow the copy or the grey fill.
  WelsExpandPicture(pic->pPlane, pic->iWidth, pic->iHeight, pic->iStride, ctx->sExpandPicFunc.pfExpandLumaBorder,
                    ctx->sExpandPicFunc.pfExpandChromaBorder);
  // The result can be ignored: WelsInitRefList comes here only with both lists empty, so there is
  // neither a duplicate nor a full list.
  AddShortTerm(ctx, pic);
  return 0;
}

// Returns the picture's long-term index rather than its list position. The -1 for no match equals
// none of the indices that RemainOneBufferInDpbForEC walks, so nothing is spared then.
int32_t FindLtrIndexOfFrame(PWelsDecoderContext ctx, int32_t frame_num) {
  for (int32_t i = 0; i < ctx->uiLongRefCount[0]; ++i) {
    if (ctx->pLongRefList[0][i]->iFrameNum == frame_num) return ctx->pLongRefList[0][i]->iLongTermIdx;
  }
  return -1;
}

int32_t RunMmco(PWelsDecoderContext ctx, uint32_t type, int32_t frame_num_diff, int32_t long_term_pic_num,
                int32_t long_term_frame_idx, int32_t max_long_term_frame_idx) {
  const SSliceHeader& slice = CurrentSlice(ctx);
  // Unsigned subtraction and the mask wrap below zero: frame 1 with a difference of 3 and 16 frame
  // numbers gives 14. The difference is used as given, with no 1 added, unlike the reordering
  // step.
  const int32_t frame_num =
      static_cast<int32_t>((static_cast<uint32_t>(slice.iFrameNum) - frame_num_diff) & (MaxFrameNum(ctx) - 1));
  switch (type) {
    case kMmcoShortToUnused:
      // An absent picture only causes a warning, so the remaining commands of the slice still run.
      if (RemoveShort(ctx, frame_num, true) == nullptr) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "MMCO_SHORT2UNUSED: delete an empty entry from short term list");
      }
      return 0;
    case kMmcoLongToUnused:
      if (RemoveLong(ctx, long_term_pic_num) == nullptr) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "MMCO_LONG2UNUSED: delete an empty entry from long term list");
      }
      return 0;
    case kMmcoShortToLong: {
      // Checked before either list is touched, so a refused command changes nothing. After an IDR
      // without the long-term flag the maximum is -1, and any index from 0 up is refused until
      // kMmcoSetMaxLong raises it.
      if (long_term_frame_idx > ctx->iMaxLongTermIdx) return kRefLongTermIdxAboveMax;
      if (RemoveShort(ctx, frame_num, false) == nullptr) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "MMCO_LONG2LONG: delete an empty entry from short term list");
      }
      // Whoever held this index gives it up first, so that an index names one picture.
      RemoveLong(ctx, long_term_frame_idx);
      ctx->bLtrMarkedInAu = true;
      ctx->iLtrMarkedFrameNum = frame_num;
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO, "ex_mark_avc():::MMCO_SHORT2LONG:::LTR marking....iFrameNum: %d",
                   frame_num);
      // The picture has already left the short-term list, so it is found through the slice's list
      // 0. The bIsLongRef test passes over a long-term picture that shares the frame number.
      for (int32_t i = 0; i < ctx->uiRefCount[0]; ++i) {
        PPicture pic = ctx->pRefList[0][i];
        if (pic != nullptr && pic->iFrameNum == frame_num && !pic->bIsLongRef) {
          MarkLongTerm(ctx, pic, long_term_frame_idx);
          break;
        }
      }
      return 0;
    }
    case kMmcoSetMaxLong:
      ctx->iMaxLongTermIdx = max_long_term_frame_idx;
      // Runs backwards because RemoveAt shifts later entries down; going forwards would skip the
      // one after each removal. Indices 0, 1, 2, 3 with a maximum of 0 lose 3, 2 and 1, and a
      // maximum of -1 empties the list.
      for (int32_t i = ctx->uiLongRefCount[0] - 1; i >= 0; --i) {
        if (ctx->pLongRefList[0][i]->iLongTermIdx > max_long_term_frame_idx) {
          UnmarkPicture(RemoveAt(ctx->pLongRefList[0], &ctx->uiLongRefCount[0], i));
        }
      }
      return 0;
    case kMmcoReset:
      ResetRefLists(ctx);
      // MarkAsReference reads this flag to renumber the current picture to 0.
      ctx->bLastHasMmco5 = true;
      return 0;
    case kMmcoLong:
      // Removal comes before the limit check so that an index can be reused in a full buffer: with
      // a limit of 4 and indices 0 to 3 held, reusing 3 drops the count to 3 and passes.
      RemoveLong(ctx, long_term_frame_idx);
      if (RefCount(ctx) >= RefLimit(ctx)) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                     "marking cur framenum %d as ltr failed, because the iNumRefFrames limit!", slice.iFrameNum);
        return kRefListFull;
      }
      ctx->bLtrMarkedInAu = true;
      ctx->iLtrMarkedFrameNum = slice.iFrameNum;
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO, "ex_mark_avc():::MMCO_LONG:::LTR marking....iFrameNum: %d",
                   slice.iFrameNum);
      MarkLongTerm(ctx, ctx->pDec, long_term_frame_idx);
      return 0;
    default:
      return kRefInvalidMmco;
  }
}

// The slice's marking commands up to the end command.
int32_t RunMmcoList(PWelsDecoderContext ctx, const SRefPicMarking& marking) {
  for (int32_t i = 0; i < kMaxMmcoCount; ++i) {
    const auto& op = marking.sMmcoRef[i];
    if (op.uiMmcoType == kMmcoEnd) return 0;
    const int32_t result = RunMmco(ctx, op.uiMmcoType, op.iDiffOfPicNum, static_cast<int32_t>(op.uiLongTermPicNum),
                                   op.iLongTermFrameIdx, op.iMaxLongTermFrameIdx);
    // Commands before the failing one keep their effect; those after it are not run.
    if (result != 0) return result;
  }
  // Reached only when all kMaxMmcoCount entries were run without meeting an end command.
  return kRefTooManyMmco;
}

// A marking failure: with concealment on, room is made and decoding goes on.
int32_t RecoverMarking(PWelsDecoderContext ctx, int32_t result) {
  if (ctx->pParam->eErrorConMethod == ERROR_CON_DISABLE) return result;
  // The original result is dropped here: 0 means there is room for the picture, whatever went
  // wrong before.
  return RemainOneBufferInDpbForEC(ctx);
}

bool AccessUnitIsIdr(PWelsDecoderContext ctx) {
  const NalUnitList* list = ctx->pAccessUnitList;
  // uiLast is an inclusive index while uiHandedOut is a count, hence the different comparisons.
  // With no units handed out, nothing is read and the answer is false.
  for (uint32_t i = 0; i <= list->uiLast && i < list->uiHandedOut; ++i) {
    if (IsIdrNal(list->ppUnits[i])) return true;
  }
  return false;
}

}  // namespace

void ResetRefLists(PWelsDecoderContext ctx) {
  // Unmarking has to precede the clearing below, which discards the only pointers these lists
  // hold; otherwise the pictures would stay flagged as references.
  for (int32_t i = 0; i < ctx->uiShortRefCount[0]; ++i) UnmarkPicture(ctx->pShortRefList[0][i]);
  for (int32_t i = 0; i < ctx->uiLongRefCount[0]; ++i) UnmarkPicture(ctx->pLongRefList[0][i]);
  memset(ctx->pShortRefList, 0, sizeof(ctx->pShortRefList));
  memset(ctx->pLongRefList, 0, sizeof(ctx->pLongRefList));
  memset(ctx->uiShortRefCount, 0, sizeof(ctx->uiShortRefCount));
  memset(ctx->uiLongRefCount, 0, sizeof(ctx->uiLongRefCount));
}

int32_t WelsInitRefList(PWelsDecoderContext ctx) {
  // The substitute is added before list 0 is built, so it becomes that list's single entry.
  if (RefCount(ctx) == 0 && !IsIntraSlice(CurrentSlice(ctx).eSliceType) &&
      ctx->pParam->eErrorConMethod != ERROR_CON_DISABLE) {
    const int32_t result = AddConcealmentSubstitute(ctx);
    if (result != 0) return result;
  }
  // Slots past the count must be null, because WelsReorderRefList finds the list's end by the
  // first null.
  memset(ctx->pRefList[0], 0, sizeof(ctx->pRefList[0]));
  memcpy(ctx->pRefList[0], ctx->pShortRefList[0], ctx->uiShortRefCount[0] * sizeof(PPicture));
  memcpy(ctx->pRefList[0] + ctx->uiShortRefCount[0], ctx->pLongRefList[0],
         ctx->uiLongRefCount[0] * sizeof(PPicture));
  ctx->uiRefCount[0] = static_cast<uint8_t>(RefCount(ctx));
  return 0;
}

int32_t WelsReorderRefList(PWelsDecoderContext ctx) {
  const SSliceHeader& slice = CurrentSlice(ctx);
  if (IsIntraSlice(slice.eSliceType)) return 0;
  if (ctx->uiRefCount[0] == 0) {
    // OR-ed: a pending out-of-memory bit must still reset the decoder.
    ctx->iErrorCode |= DecodeStatusNoParamSets;
    return kRefPictureLost;
  }
  const SRefPicListReorderSyn& reorder = slice.pRefPicListReordering;
  if (!reorder.bRefPicListReorderingFlag[0]) return 0;
  // The modifications fill every active index, which may exceed the SPS's
  // reference count (duplicates name one picture twice); the shifts cover the
  // larger of the active count and the list's length.
  const int32_t active = slice.uiRefCount[0] < kMaxRefPicCount ? slice.uiRefCount[0] : kMaxRefPicCount;
  // With two references and four active indices the span is 4. Slot list[span] takes the entry
  // pushed out by an insertion, so the array needs span + 1 slots.
  const int32_t span = active > ctx->uiRefCount[0] ? active : ctx->uiRefCount[0];
  PPicture* list = ctx->pRefList[0];
  const uint32_t max_frame_num_mask = MaxFrameNum(ctx) - 1;
  // The prediction carries over from entry to entry: the first step counts from the current frame,
  // later ones from the picture number reached before. Long-term entries leave it unchanged.
  uint32_t pred = static_cast<uint32_t>(slice.iFrameNum);
  int32_t index = 0;
  for (int32_t n = 0; n < kMaxRefPicCount && index < active; ++n) {
    const auto& entry = reorder.sReorderingSyn[0][n];
    const uint32_t idc = entry.uiReorderingOfPicNumsIdc;
    if (idc == 3) break;
    PPicture pic = nullptr;
    if (idc == 0 || idc == 1) {
      const uint32_t step = entry.uiAbsDiffPicNumMinus1 + 1;
      // From frame 3, idc 0 with a coded 0 is a step of 1 and gives 2; from 1, a step of 3 wraps
      // to 14 when there are 16 frame numbers.
      pred = (idc == 0 ? pred - step : pred + step) & max_frame_num_mask;
      const int32_t at = FindShort(ctx, static_cast<int32_t>(pred));
      if (at >= 0) pic = ctx->pShortRefList[0][at];
    } else if (idc == 2) {
      const int32_t at = FindLong(ctx, entry.uiLongTermPicNum);
      if (at >= 0) pic = ctx->pLongRefList[0][at];
    }
    // An idc above 3 also ends here, since neither branch looked up a picture.
    if (pic == nullptr) return kRefPictureLost;
    const uint8_t quality_id = ctx->pCurDqLayer->sLayerInfo.uiQualityId;
    if (pic->uiQualityId == quality_id && pic->iSpsId != slice.iSpsId) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "WelsReorderRefList()::::BASE LAYER::::iSpsId:%d, ref_sps_id:%d",
                   slice.iSpsId, pic->iSpsId);
      ctx->iErrorCode |= DecodeStatusNoParamSets;
      return kRefPictureLost;
    }
    // Insert at index; a later copy of the picture leaves the list.
    memmove(list + index + 1, list + index, (span - index) * sizeof(PPicture));
    list[index++] = pic;
    // Slots before index are not searched, which lets a picture appear twice. For A, B, C with C
    // named first, the shift and store give C, A, B, C; the loop drops the second C and the last
    // slot becomes null.
    int32_t kept = index;
    for (int32_t i = index; i <= span; ++i) {
      if (list[i] != pic) list[kept++] = list[i];
    }
    for (; kept <= span; ++kept) list[kept] = nullptr;
  }
  // Repeated pictures count too, so the result can exceed the number of distinct references: two
  // pictures named alternately over four indices give 4.
  int32_t filled = 0;
  while (filled < span && list[filled] != nullptr) ++filled;
  ctx->uiRefCount[0] = static_cast<uint8_t>(filled);
  return 0;
}

int32_t SlideShortTermWindow(PWelsDecoderContext ctx) {
  // Long-term pictures count towards the limit, but only short-term ones slide out.
  if (RefCount(ctx) < RefLimit(ctx)) return 0;
  if (ctx->uiShortRefCount[0] == 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "No reference picture in short term list when sliding window");
    return kRefEmptySlidingWindow;
  }
  // The last entry is the oldest in marking order, not the one with the lowest frame number, so a
  // frame number wrap does no harm.
  const int32_t oldest = ctx->pShortRefList[0][ctx->uiShortRefCount[0] - 1]->iFrameNum;
  return RemoveShort(ctx, oldest, true) != nullptr ? 0 : kRefListFull;
}

int32_t RemainOneBufferInDpbForEC(PWelsDecoderContext ctx) {
  const int32_t limit = RefLimit(ctx);
  if (RefCount(ctx) < limit) return 0;
  int32_t result = 0;
  if (ctx->uiShortRefCount[0] > 0) {
    result = SlideShortTermWindow(ctx);
  } else {
    // The picture most recently reported as marked long-term is spared, even if that leaves no
    // room.
    const int32_t kept = FindLtrIndexOfFrame(ctx, ctx->iLtrMarkedFrameNum);
    // Gives up the lowest indices first and stops once the count is under the limit.
    for (int32_t idx = 0; idx <= ctx->iMaxLongTermIdx && ctx->uiLongRefCount[0] >= limit; ++idx) {
      if (idx != kept) RemoveLong(ctx, idx);
    }
  }
  if (RefCount(ctx) >= limit) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "RemainOneBufferInDpbForEC(): empty one DPB failed for EC!");
    return kRefNoPictureForConcealment;
  }
  return result;
}

int32_t MarkAsReference(PWelsDecoderContext ctx) {
  PPicture pic = ctx->pDec;
  const SSliceHeader& slice = CurrentSlice(ctx);
  const SNalUnitHeaderExt& layer = ctx->pCurDqLayer->sLayerInfo;
  pic->uiQualityId = layer.uiQualityId;
  pic->uiTemporalId = layer.uiTemporalId;
  // Stored with the picture because WelsReorderRefList later compares its SPS and quality ids with
  // the slice's.
  pic->iSpsId = ctx->pSps != nullptr ? ctx->pSps->iSpsId : -1;
  pic->iPpsId = ctx->pPps != nullptr ? static_cast<int32_t>(ctx->pPps->iPpsId) : -1;
  const SRefPicMarking& marking = slice.sRefMarking;
  if (AccessUnitIsIdr(ctx)) {
    if (marking.bLongTermRefFlag) {
      // A long-term IDR picture takes index 0, so 0 is the highest index allowed; otherwise -1
      // means none is.
      ctx->iMaxLongTermIdx = 0;
      MarkLongTerm(ctx, pic, 0);
    } else {
      ctx->iMaxLongTermIdx = -1;
    }
  } else if (marking.bAdaptiveRefPicMarkingModeFlag) {
    const int32_t result = RunMmcoList(ctx, marking);
    if (result != 0) {
      const int32_t recovered = RecoverMarking(ctx, result);
      if (ctx->pParam->eErrorConMethod == ERROR_CON_DISABLE || recovered != 0) return recovered;
    }
    // Renumbering must come before AddShortTerm, so that the duplicate check and later lookups see
    // frame 0.
    if (ctx->bLastHasMmco5) pic->iFrameNum = pic->iPoc = 0;
  } else {
    const int32_t result = SlideShortTermWindow(ctx);
    if (result != 0) {
      const int32_t recovered = RecoverMarking(ctx, result);
      if (ctx->pParam->eErrorConMethod == ERROR_CON_DISABLE || recovered != 0) return recovered;
    }
  }
  // A long-term IDR or kMmcoLong has already entered the picture; going on would list it a second
  // time as short-term.
  if (pic->bIsLongRef) return 0;
  // Commands need not free a place: with a limit of 2 and two pictures held, a lone
  // kMmcoSetMaxLong can leave both.
  if (RefCount(ctx) >= RefLimit(ctx)) {
    if (ctx->pParam->eErrorConMethod == ERROR_CON_DISABLE) return kRefListFull;
    const int32_t result = RemainOneBufferInDpbForEC(ctx);
    if (result != 0) return result;
  }
  return AddShortTerm(ctx, pic);
}

}  // namespace wels
