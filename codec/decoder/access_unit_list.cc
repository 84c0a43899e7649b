#include "codec/decoder/access_unit.h"

#include <utility>

namespace wels {

namespace {

// Records [from, uiHandedOut) move to the front, keeping their memory.
uint32_t MoveTailToFront(NalUnitList* list, uint32_t from) {
  uint32_t moved = 0;
  for (uint32_t i = from; i < list->uiHandedOut; ++i, ++moved) std::swap(list->ppUnits[moved], list->ppUnits[i]);
  return moved;
}

}  // namespace

int32_t UpdateAccessUnit(PWelsDecoderContext ctx) {
  NalUnitList* list = ctx->pAccessUnitList;
  ctx->uiTargetLayerId = list->ppUnits[list->uiLast]->sNalHeaderExt.uiLayerDqId;
  list->uiUnitsInAu = list->uiLast + 1;
  list->bCompleted = true;
  if (!ctx->bParamSetsLost && !ctx->bNewSequence) return 0;
  for (uint32_t i = 0; i < list->uiUnitsInAu; ++i) {
    if (IsIdrNal(list->ppUnits[i])) return 0;
  }
  ++ctx->sDecoderStatistics.uiIDRLostNum;
  if (!ctx->bParamSetsLost) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                 "UpdateAccessUnit():::::Key frame lost.....CAN NOT find IDR from current AU.");
  }
  ctx->iErrorCode |= DecodeStatusRefLost;
  if (ctx->pParam->eErrorConMethod != ERROR_CON_DISABLE) return 0;
  ctx->iErrorCode |= DecodeStatusNoParamSets;
  return ERR_AU_MISSING_IDR;
}

int32_t PrepareAccessUnit(PWelsDecoderContext ctx) {
  const int32_t result = UpdateAccessUnit(ctx);
  if (result != 0) return result;
  ctx->pAccessUnitList->uiFirst = 0;
  if (ctx->bAvcBased) return 0;
  // Layered streams decode their base layer: the access unit is the run of
  // units from the last base-layer unit with its target dependency id.
  NalUnitList* list = ctx->pAccessUnitList;
  if (!list->bCompleted) {
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return 4;
  }
  int32_t base = -1;
  for (int32_t i = static_cast<int32_t>(list->uiLast); i >= 0; --i) {
    if (list->ppUnits[i]->sNalHeaderExt.iNoInterLayerPredFlag) {
      base = i;
      break;
    }
  }
  if (base < 0) {
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return 4;
  }
  list->uiFirst = static_cast<uint32_t>(base);
  const uint8_t dependency = list->ppUnits[base]->sNalHeaderExt.uiDependencyId;
  uint32_t last = static_cast<uint32_t>(base);
  while (last < list->uiLast && list->ppUnits[last + 1]->sNalHeaderExt.uiDependencyId == dependency) ++last;
  list->uiLast = last;
  ctx->uiTargetLayerId = list->ppUnits[last]->sNalHeaderExt.uiLayerDqId;
  return 0;
}

void ShiftAccessUnitList(NalUnitList* list) {
  list->uiFirst = list->uiLast = 0;
  list->bCompleted = false;
  if (list->uiUnitsInAu > 0) {
    const uint32_t moved = MoveTailToFront(list, list->uiUnitsInAu);
    list->uiHandedOut = list->uiUnitsInAu = moved;
  }
}

void EndAccessUnit(PWelsDecoderContext ctx) {
  NalUnitList* list = ctx->pAccessUnitList;
  const SNalUnit* last = list->ppUnits[list->uiLast];
  ctx->sLastNalHdrExt = last->sNalHeaderExt;
  ctx->sLastSliceHeader = last->sSliceHeaderExt.sSliceHeader;
  ShiftAccessUnitList(list);
}

void DropAccessUnit(NalUnitList* list) {
  const uint32_t after = list->uiLast + 1;
  MoveTailToFront(list, after);
  list->uiHandedOut = list->uiLast < list->uiHandedOut ? list->uiHandedOut - after : 0;
  list->uiUnitsInAu = list->uiFirst = list->uiLast = 0;
  list->bCompleted = false;
}

}  // namespace wels
