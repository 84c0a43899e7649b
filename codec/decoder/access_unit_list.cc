/*
 * Settles which of the collected NAL units are decoded as one access unit, and clears them from
 * the list afterwards. PrepareAccessUnit runs UpdateAccessUnit, which closes the unit at uiLast
 * and looks for an IDR when one is needed; for layered streams SelectLayer then narrows
 * uiFirst..uiLast to one run. EndAccessUnit or DropAccessUnit later slides units already handed
 * out beyond it to the front. All of them work on the context's list, whose slot at uiLast must
 * hold a unit beforehand.
 */
#include "codec/decoder/access_unit.h"

#include <utility>

namespace wels {

namespace {

// Records [from, uiHandedOut) move to the front, keeping their memory.
uint32_t MoveTailToFront(NalUnitList* list, uint32_t from) {
  uint32_t moved = 0;
  // Swapping the pointers instead of overwriting them keeps each record in the list exactly once.
  // With from = 3 and five handed out, A B C D E becomes D E C A B and 2 is returned: the tail
  // keeps its order.
  for (uint32_t i = from; i < list->uiHandedOut; ++i, ++moved) std::swap(list->ppUnits[moved], list->ppUnits[i]);
  return moved;
}

const SNalUnitHeaderExt& Head(const NalUnitList* list, int32_t i) { return list->ppUnits[i]->sNalHeaderExt; }
const SSliceHeaderExt& Slice(const NalUnitList* list, int32_t i) { return list->ppUnits[i]->sSliceHeaderExt; }
bool IsBase(const NalUnitList* list, int32_t i) { return Head(list, i).iNoInterLayerPredFlag != 0; }

// The last base-layer unit in [from, to] searching down, -1 when none.
int32_t LastBaseAtOrBefore(const NalUnitList* list, int32_t to, int32_t from = 0) {
  for (int32_t i = to; i >= from; --i) {
    if (IsBase(list, i)) return i;
  }
  return -1;
}

// Earlier base units of the same picture and layer (other slices of it)
// move the start back.
int32_t RefineStart(const NalUnitList* list, int32_t k) {
  int32_t start = k;
  const SNalUnitHeaderExt& h = Head(list, k);
  const SSliceHeader& s = Slice(list, k).sSliceHeader;
  for (int32_t i = k - 1; i >= 0; --i) {
    // Units of other layers may lie between the slices and are stepped over; the first base unit
    // that differs ends the search.
    if (!IsBase(list, i)) continue;
    const SNalUnitHeaderExt& e = Head(list, i);
    const SSliceHeader& es = Slice(list, i).sSliceHeader;
    // Each candidate is compared with unit k, not with the start found so far. Base slices at
    // macroblocks 0 and 5 of one picture give start 0 for k = 1, while a repeated first macroblock
    // does not count as another slice.
    const bool same = e.uiDependencyId == h.uiDependencyId && e.uiQualityId == h.uiQualityId &&
                      e.uiTemporalId == h.uiTemporalId && es.iFrameNum == s.iFrameNum &&
                      es.iPicOrderCntLsb == s.iPicOrderCntLsb && es.iFirstMbInSlice != s.iFirstMbInSlice;
    if (!same) break;
    start = i;
  }
  return start;
}

// From the start up to limit: units of the same dependency layer, or of
// quality 0 predicting from the unit before them.
void SearchEnd(PWelsDecoderContext ctx, int32_t start, int32_t limit) {
  NalUnitList* list = ctx->pAccessUnitList;
  int32_t last = start;
  while (last < limit) {
    // Each unit is judged against its direct predecessor, so a chain may climb several layers. A
    // unit of dependency 1 whose uiRefLayerDqId is 0 follows a base unit whose uiLayerDqId is 0.
    const SNalUnitHeaderExt& cur = Head(list, last);
    const SNalUnitHeaderExt& next = Head(list, last + 1);
    const bool follows = next.uiDependencyId == cur.uiDependencyId ||
                         (next.uiQualityId == 0 && Slice(list, last + 1).uiRefLayerDqId == cur.uiLayerDqId);
    if (!follows) break;
    ++last;
  }
  list->uiLast = static_cast<uint32_t>(last);
  ctx->uiTargetLayerId = Head(list, last).uiLayerDqId;
}

// Every unit between the start and the last shares one POC lsb.
bool SamePoc(const NalUnitList* list) {
  const int32_t first = static_cast<int32_t>(list->uiFirst), last = static_cast<int32_t>(list->uiLast);
  if (first + 1 > last) return true;
  const int32_t poc = Slice(list, first + 1).sSliceHeader.iPicOrderCntLsb;
  if (Slice(list, first).sSliceHeader.iPicOrderCntLsb != poc) return false;
  for (int32_t i = first + 1; i < last; ++i) {
    if (Slice(list, i).sSliceHeader.iPicOrderCntLsb != poc) return false;
  }
  return true;
}

// Layered streams decode the layer chosen at the sequence's start: its run
// of units from their base-layer start. False when none can be found.
bool SelectLayer(PWelsDecoderContext ctx) {
  NalUnitList* list = ctx->pAccessUnitList;
  if (!list->bCompleted) return false;
  // Kept in a local because SearchEnd overwrites uiLast.
  const int32_t last = static_cast<int32_t>(list->uiLast);
  if (ctx->bNewSequence) {
    const int32_t base = LastBaseAtOrBefore(list, last);
    if (base < 0) return false;
    list->uiFirst = static_cast<uint32_t>(RefineStart(list, base));
    SearchEnd(ctx, static_cast<int32_t>(list->uiFirst), last);
    if (!SamePoc(list)) return false;
    const SNalUnit* target = list->ppUnits[list->uiLast];
    // Later access units of the sequence look for this dependency layer, so it is set only once
    // the run has passed the POC check.
    ctx->uiTargetDependencyId = target->sNalHeaderExt.uiDependencyId;
    ctx->iSeqMaxWidth = target->sSliceHeaderExt.sSliceHeader.iMbWidth * 16;
    return true;
  }
  int32_t t = -1;
  // Outside a sequence start the target layer stays fixed, and its last unit marks where the run
  // should end.
  for (int32_t i = last; i >= 0 && t < 0; --i) {
    if (Head(list, i).uiDependencyId == ctx->uiTargetDependencyId) t = i;
  }
  int32_t base = -1, limit = last;
  if (t >= 0) {
    base = LastBaseAtOrBefore(list, t);
    if (base >= 0) {
      limit = t;
    } else {
      // No base unit precedes the target, so the first one after it starts the run and the limit
      // stays at the end of the access unit.
      for (int32_t i = t; i <= last && base < 0; ++i) {
        if (IsBase(list, i)) base = i;
      }
    }
  } else {
    // The target layer is absent, as when the enhancement was lost: whatever can be built on the
    // last base unit is decoded instead.
    base = LastBaseAtOrBefore(list, last);
  }
  if (base < 0) return false;
  list->uiFirst = static_cast<uint32_t>(RefineStart(list, base));
  SearchEnd(ctx, static_cast<int32_t>(list->uiFirst), limit);
  return SamePoc(list);
}

}  // namespace

int32_t UpdateAccessUnit(PWelsDecoderContext ctx) {
  NalUnitList* list = ctx->pAccessUnitList;
  ctx->uiTargetLayerId = list->ppUnits[list->uiLast]->sNalHeaderExt.uiLayerDqId;
  // Taken before SelectLayer may lower uiLast, so ShiftAccessUnitList still discards the units
  // above the chosen run.
  list->uiUnitsInAu = list->uiLast + 1;
  list->bCompleted = true;
  if (!ctx->bParamSetsLost && !ctx->bNewSequence) return 0;
  // One IDR unit anywhere in the access unit is enough.
  for (uint32_t i = 0; i < list->uiUnitsInAu; ++i) {
    if (IsIdrNal(list->ppUnits[i])) return 0;
  }
  ++ctx->sDecoderStatistics.uiIDRLostNum;
  if (!ctx->bParamSetsLost) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                 "UpdateAccessUnit():::::Key frame lost.....CAN NOT find IDR from current AU.");
  }
  ctx->iErrorCode |= DecodeStatusRefLost;
  // With concealment on, the missing IDR is only recorded in iErrorCode and decoding goes on; with
  // it off, the access unit is refused.
  if (ctx->pParam->eErrorConMethod != ERROR_CON_DISABLE) return 0;
  ctx->iErrorCode |= DecodeStatusNoParamSets;
  return ERR_AU_MISSING_IDR;
}

int32_t PrepareAccessUnit(PWelsDecoderContext ctx) {
  const int32_t result = UpdateAccessUnit(ctx);
  if (result != 0) return result;
  // Without layers the run is everything from slot 0 to uiLast.
  ctx->pAccessUnitList->uiFirst = 0;
  if (ctx->bAvcBased) return 0;
  if (!SelectLayer(ctx)) {
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return 4;
  }
  return 0;
}

void ShiftAccessUnitList(NalUnitList* list) {
  list->uiFirst = list->uiLast = 0;
  list->bCompleted = false;
  // With no closed access unit there is nothing to discard, and the handed-out count stays as it
  // is.
  if (list->uiUnitsInAu > 0) {
    const uint32_t moved = MoveTailToFront(list, list->uiUnitsInAu);
    list->uiHandedOut = list->uiUnitsInAu = moved;
  }
}

void EndAccessUnit(PWelsDecoderContext ctx) {
  NalUnitList* list = ctx->pAccessUnitList;
  // Must be read before the shift, which resets uiLast and may put another unit into its slot.
  const SNalUnit* last = list->ppUnits[list->uiLast];
  ctx->sLastNalHdrExt = last->sNalHeaderExt;
  ctx->sLastSliceHeader = last->sSliceHeaderExt.sSliceHeader;
  ShiftAccessUnitList(list);
}

void DropAccessUnit(NalUnitList* list) {
  const uint32_t after = list->uiLast + 1;
  MoveTailToFront(list, after);
  // Computed after the move, which still needs the old count, and before uiLast is cleared. With
  // uiLast 2 and five handed out, 2 remain; a uiLast at or past the count gives 0 instead of
  // wrapping around.
  list->uiHandedOut = list->uiLast < list->uiHandedOut ? list->uiHandedOut - after : 0;
  list->uiUnitsInAu = list->uiFirst = list->uiLast = 0;
  list->bCompleted = false;
}

}  // namespace wels
