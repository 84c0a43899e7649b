/*
 * Keeps the per-layer reference lists up to date around the coding of a picture. WelsBuildRefList
 * picks the reference before coding; afterwards one of the two update functions prepares the
 * reconstruction in pDecPic, files it in the short or long list and calls select_next for the next
 * buffer. Pictures stay in the pool throughout: bUsedAsRef tells whether one is taken, and
 * releasing it only clears its identity. The lists and the pool point to the same pictures, so a
 * picture is released when it leaves a list.
 */
#include "codec/encoder/ref_list.h"

#include <string.h>

#include "codec/common/expand_picture.h"
#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {

namespace {


SRefList* CurrentList(sWelsEncCtx* context) { return context->ppRefPicListExt[context->uiDependencyId]; }

// Clamped to 0..16, because the pool loops run up to and including this number and the pool has 17
// entries. A value of 4 gives entries 0 to 4, one more than the reference count.
int32_t NumRefFrame(const sWelsEncCtx* context) {
  const int32_t n = context->pSvcParam->iNumRefFrame;
  return n < 0 ? 0 : n >= kRefListSize ? kRefListSize - 1 : n;
}

// The reconstruction's borders and, for references later pictures refine
// against, its half-sample planes.
void PrepareReference(sWelsEncCtx* context, SPicture* picture) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const int32_t highest = param.sLayerInternals[context->uiDependencyId].iHighestTemporalId;
  // With several temporal layers the highest one is not referenced: for a highest id of 2, ids 0
  // and 1 are prepared and id 2 is not. With a single layer each picture counts as referenced.
  const bool referenced_later = highest == 0 || context->uiTemporalId < highest;
  if (param.bEnableReconDump || referenced_later) {
    WelsExpandPicture(picture->pData, picture->iWidthInPixel, picture->iHeightInPixel, picture->iLineSize,
                      context->pFuncList->sExpandPicFunc.pfExpandLumaBorder,
                      context->pFuncList->sExpandPicFunc.pfExpandChromaBorder);
  }
  // This has to follow the border expansion, since the half-sample area starts 8 samples outside
  // the picture and is computed from those borders.
  if (param.iSubPelRefine > 1 && referenced_later) {
    BuildHalfPelPlanes(context, picture);
    picture->bSubPelPlanesReady = true;
  }
}

void SetIdentity(sWelsEncCtx* context, SPicture* picture) {
  picture->uiTemporalId = context->uiTemporalId;
  picture->uiSpatialId = context->uiDependencyId;
  picture->iFrameNum = context->iFrameNum;
  picture->iPoc = context->iPOC;
  // Marks the pool entry as taken, so SelectNextBufferPlain passes over it until it is released.
  picture->bUsedAsRef = true;
}

// The reference is also its own entry of the layer's reference sources.
void AppendRef(sWelsEncCtx* context, SPicture* reference) {
  // Both arrays use the same index, so the count may only be raised after the second store.
  context->pCurDqLayer->pRefOri[context->iNumRef0] = reference;
  context->pRefList0[context->iNumRef0++] = reference;
  context->pCurDqLayer->pRefPic = reference;
}

}  // namespace

// Does not touch the lists; the caller drops or replaces the entry itself. The negative iPoc and
// the cleared bUsedAsRef each make WelsBuildRefList ignore the picture, and the confirmation value
// 2 differs from the 1 that recovery looks for.
void ReleaseRefPicture(SPicture* picture) {
  picture->iPoc = -1;
  picture->iFrameNum = -1;
  picture->iLongTermPicNum = -1;
  picture->iMarkFrameNum = -1;
  picture->uiSpatialId = 255;
  picture->uiTemporalId = 255;
  picture->bIsLongRef = false;
  picture->bUsedAsRef = false;
  picture->bSubPelPlanesReady = false;
  picture->uiRecieveConfirmed = 2;
  if (picture->pScreenBlockFeatureStorage != nullptr) picture->pScreenBlockFeatureStorage->bFeatureCalculated = 0;
}

// The index must be below the count, so the list may not be empty. Removing index 1 from A, B, C
// leaves A, C, null and a count of 2. The picture is not released here, so callers do that first,
// while the slot still points to it.
void RemoveShortRef(SRefList* list, int32_t index) {
  const int32_t count = list->uiShortRefCount;
  for (int32_t i = index; i + 1 < count; ++i) list->pShortRefList[i] = list->pShortRefList[i + 1];
  list->pShortRefList[count - 1] = nullptr;
  --list->uiShortRefCount;
}

void ResetRefList(sWelsEncCtx* context) {
  SRefList* list = CurrentList(context);
  for (SPicture*& p : list->pShortRefList) p = nullptr;
  const int32_t longs = context->pSvcParam->iLTRRefNum;
  for (int32_t i = 0; i <= longs && i < kRefListSize; ++i) list->pLongRefList[i] = nullptr;
  // The pool includes the picture about to be coded; it gets its identity back when it is filed.
  for (int32_t i = 0; i <= NumRefFrame(context); ++i) {
    if (list->pRefPool[i] != nullptr) ReleaseRefPicture(list->pRefPool[i]);
  }
  list->uiShortRefCount = 0;
  list->uiLongRefCount = 0;
  list->pNextBuffer = list->pRefPool[0];
}

// On failure pNextBuffer and pDecPic keep their old values, so the caller must heed the result.
bool SelectNextBufferPlain(sWelsEncCtx* context) {
  SRefList* list = CurrentList(context);
  SPicture* next = nullptr;
  for (int32_t i = 0; i <= NumRefFrame(context) && next == nullptr; ++i) {
    if (list->pRefPool[i] != nullptr && !list->pRefPool[i]->bUsedAsRef) next = list->pRefPool[i];
  }
  if (next == nullptr && list->uiShortRefCount > 0) {
    next = list->pShortRefList[list->uiShortRefCount - 1];
    ReleaseRefPicture(next);
  }
  // The reference count rules keep this from happening; never hand out a
  // missing picture.
  if (next == nullptr) return false;
  list->pNextBuffer = next;
  context->pDecPic = next;
  // Half-sample planes left in this buffer belong to its former picture and stay invalid until
  // PrepareReference builds new ones.
  next->bSubPelPlanesReady = false;
  return true;
}

bool WelsBuildRefList(sWelsEncCtx* context, int32_t /*poc*/) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  SRefList* list = CurrentList(context);
  context->iNumRef0 = 0;
  if (context->eSliceType == kSliceTypeI) {
    ResetRefList(context);
    if (context->pLtrMarking != nullptr) context->pLtrMarking->ResetLtrState(d);
    memset(context->bLtrMarkSent[d], 0, sizeof(context->bLtrMarkSent[d]));
    context->pRefList0[0] = nullptr;
  } else {
    SLTRState& ltr = context->pLtr[d];
    // Recovery is limited to temporal layer 0. It is chosen on a receiver's request, or when the
    // encoder itself marks the current picture.
    const bool recover = param.bEnableLongTermReference && context->uiTemporalId == 0 &&
                         (ltr.bLtrRecoveryRequested || (param.bEncInitiativeLTR && ltr.bLtrMarkingFlag));
    if (recover) {
      for (int32_t i = 0; i < list->uiLongRefCount; ++i) {
        SPicture* ref = list->pLongRefList[i];
        // Filing through UpdateRefListTemporal sets this to 0 and release sets it to 2, so only a
        // reference set to 1 since then qualifies. If none does, there is no fallback to the short
        // list and the function returns false for a P picture.
        if (ref == nullptr || ref->uiRecieveConfirmed != 1) continue;
        ltr.iLastRecoverFrameNum = context->iFrameNum;
        WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO,
                     "WelsBuildRefList pRef is LTR! iLastRecoverFrameNum = %d, pRef iFrameNum = %d,LTR number = %d,",
                     ltr.iLastRecoverFrameNum, ref->iFrameNum, list->uiLongRefCount);
        AppendRef(context, ref);
        break;
      }
    } else {
      const int32_t count = list->uiShortRefCount < kMaxShortRefCount ? list->uiShortRefCount : kMaxShortRefCount;
      for (int32_t i = 0; i < count; ++i) {
        SPicture* ref = list->pShortRefList[i];
        // The list is newest first, so the first match is the nearest usable picture. With
        // temporal ids 2, 1, 0 in the list and a current id of 1, the first entry is skipped and
        // the second taken.
        if (ref == nullptr || !ref->bUsedAsRef || ref->iPoc < 0 || ref->uiTemporalId > context->uiTemporalId) continue;
        WelsLogPrint(&context->sLogCtx, WELS_LOG_DETAIL,
                     "WelsBuildRefList pCtx->uiTemporalId = %d,pRef->iFrameNum = %d, delta frameNum=%d, "
                     "pRef->uiTemporalId = %d",
                     context->uiTemporalId, ref->iFrameNum, context->iFrameNum - ref->iFrameNum, ref->uiTemporalId);
        AppendRef(context, ref);
        break;
      }
    }
  }
  if (param.bEnableIBC && context->pDecPic != nullptr) {
    // The picture being coded is its own reference for intra block copy.
    SPicture* pic = context->pDecPic;
    // Set after the intra branch, because ResetRefList would wipe these numbers again.
    pic->uiTemporalId = context->uiTemporalId;
    pic->iFrameNum = context->iFrameNum;
    pic->iPoc = context->iPOC;
    const SPictureGeometry g = PictureGeometryOf(pic->iWidthInPixel, pic->iHeightInPixel);
    // Overwrites what the buffer held before with mid-grey. The added half covers the two chroma
    // planes, each a quarter of the luma size.
    memset(pic->pBuffer, 128, g.uiLumaSize + g.uiLumaSize / 2);
  }
  // With a configured count of 0 this drops the reference found above, and a P picture then fails.
  if (context->iNumRef0 > NumRefFrame(context)) context->iNumRef0 = static_cast<uint8_t>(NumRefFrame(context));
  return context->iNumRef0 > 0 || context->eSliceType == kSliceTypeI;
}

bool UpdateRefListTemporal(sWelsEncCtx* context, bool (*select_next)(sWelsEncCtx*)) {
  SRefList* list = context->pCurDqLayer != nullptr ? CurrentList(context) : nullptr;
  if (list == nullptr || list->pRefPool[0] == nullptr) return false;
  const bool ltr = context->pSvcParam->bEnableLongTermReference && context->pLtrMarking != nullptr;
  if (context->pDecPic != nullptr) {
    SPicture* pic = context->pDecPic;
    PrepareReference(context, pic);
    SetIdentity(context, pic);
    pic->uiRecieveConfirmed = 0;
    // A full list drops its oldest entry, which is released so that the pool
    // can hand it out again.
    if (list->uiShortRefCount == kMaxShortRefCount) {
      // Adding F to A, B, C, D, E releases E, and the shift below leaves F, A, B, C, D with the
      // count back at 5.
      ReleaseRefPicture(list->pShortRefList[kMaxShortRefCount - 1]);
      --list->uiShortRefCount;
    }
    // Runs from the end so that no entry is overwritten before it has moved.
    for (int32_t i = kMaxShortRefCount - 1; i > 0; --i) list->pShortRefList[i] = list->pShortRefList[i - 1];
    list->pShortRefList[0] = pic;
    ++list->uiShortRefCount;
  }
  if (context->eSliceType == kSliceTypeI) {
    if (ltr) context->pLtrMarking->UpdateOnIntra();
  } else if (context->uiTemporalId == 0) {
    if (ltr) context->pLtrMarking->UpdateOnP();
    // A temporal-layer-0 picture ends the GOP: only it stays short-term.
    for (int32_t i = list->uiShortRefCount - 1; i > 0; --i) {
      ReleaseRefPicture(list->pShortRefList[i]);
      RemoveShortRef(list, i);
    }
    SPicture* first = list->uiShortRefCount > 0 ? list->pShortRefList[0] : nullptr;
    // The first entry is normally the picture just filed. When it is not, for instance because
    // pDecPic was null, it is an older one and goes as well.
    if (first != nullptr && !(first->uiTemporalId == 0 && first->iFrameNum == context->iFrameNum)) {
      ReleaseRefPicture(first);
      RemoveShortRef(list, 0);
    }
  }
  // Comes last, so that the pool search finds the pictures released above.
  return select_next(context);
}

bool UpdateRefListLossless(sWelsEncCtx* context, bool (*select_next)(sWelsEncCtx*)) {
  SRefList* list = context->pCurDqLayer != nullptr ? CurrentList(context) : nullptr;
  if (list == nullptr || list->pRefPool[0] == nullptr) return false;
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  SLTRState& ltr = context->pLtr[context->uiDependencyId];
  const bool intra = context->eSliceType == kSliceTypeI;
  SPicture* pic = context->pDecPic;
  if (pic != nullptr) {
    PrepareReference(context, pic);
    SetIdentity(context, pic);
    pic->bIsLongRef = true;
    // Must be read before the marking flag is cleared at the end of this function.
    pic->bIsSceneLTR = ltr.bLtrMarkingFlag || (param.bEnableLongTermReference && intra);
    pic->iLongTermPicNum = ltr.iCurLtrIdx;
    if (context->pVaa != nullptr) context->pVaa->uiMarkLongTermPicIdx = static_cast<uint8_t>(pic->iLongTermPicNum);
    const int32_t slot = pic->iLongTermPicNum;
    if (slot >= 0 && slot < kRefListSize) {
      if (list->pLongRefList[slot] != nullptr) {
        // Replacing an occupied slot leaves the count as it is; only filling an empty one raises
        // it.
        ReleaseRefPicture(list->pLongRefList[slot]);
      } else {
        ++list->uiLongRefCount;
      }
      list->pLongRefList[slot] = pic;
    }
  }
  if (intra) {
    // Index 1 is for the next picture. Set any earlier, it would also move the intra picture to
    // slot 1.
    ltr.iCurLtrIdx = 1;
    ltr.iSceneLtrCount = 1;
    ltr.iFramesSinceLtrMark = 0;
    if (context->pVaa != nullptr) context->pVaa->uiValidLongTermPicIdx = 0;
  } else {
    ++ltr.iFramesSinceLtrMark;
    ltr.bLtrMarkingFlag = false;
  }
  return select_next(context);
}

int32_t RefAbsDiffPicNumMinus1(sWelsEncCtx* context) {
  if (context->iNumRef0 == 0) return -1;
  int32_t diff = context->iFrameNum - context->pRefList0[0]->iFrameNum - 1;
  // Frame numbers wrap at iMaxFrameNum. With a maximum of 16, current 0 and reference 15 give 0 -
  // 15 - 1 = -16, corrected to 0; without a wrap, 5 and 2 give 2.
  if (diff < 0) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "WelsUpdateRefSyntax():::uiAbsDiffPicNumMinus1:%d", diff);
    diff += context->iMaxFrameNum;
    WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "WelsUpdateRefSyntax():::uiAbsDiffPicNumMinus1< 0, update as:%d",
                 diff);
  }
  return diff;
}

void BuildHalfPelPlanes(sWelsEncCtx* context, SPicture* picture) {
  // Rounded up to whole macroblocks: a height of 1080 becomes 1088.
  const int32_t width = (picture->iWidthInPixel + 15) & ~15;
  const int32_t height = (picture->iHeightInPixel + 15) & ~15;
  const int32_t stride = picture->iLineSize[0];
  const intptr_t lead = 8 * static_cast<intptr_t>(stride) + 8;  // the computed area starts at (-8, -8)
  // The planes 1 to 3 are computed from plane 0, over 8 extra samples on each side. The scratch
  // buffer holds the 16-bit intermediate values.
  context->pFuncList->sMcFuncs.pfLumaHalfPlanes(picture->pRefPlanes[1] - lead, picture->pRefPlanes[2] - lead,
                                                picture->pRefPlanes[3] - lead, picture->pRefPlanes[0] - lead, stride,
                                                width + 16, height + 16,
                                                reinterpret_cast<int16_t*>(context->pScratchBuf));
  for (int32_t k = 1; k <= 3; ++k) {
    uint8_t* plane = picture->pRefPlanes[k];
    for (int32_t y = -8; y < height + 8; ++y) {
      uint8_t* row = plane + static_cast<intptr_t>(y) * stride;
      // Only columns -4 to width + 3 keep computed values. The 28 samples on either side, -32 to
      // -5 and width + 4 to width + 31, repeat the nearest kept one, so the stride must be at
      // least width + 64.
      memset(row - 32, row[-4], 28);
      memset(row + width + 4, row[width + 3], 28);
    }
    const uint8_t* top = plane - 8 * static_cast<intptr_t>(stride) - 32;
    const uint8_t* bottom = plane + static_cast<intptr_t>(height + 7) * stride - 32;
    for (int32_t i = 1; i <= 24; ++i) {
      // Rows -8 and height + 7 are repeated 24 times outwards, to 32 rows beyond the picture. They
      // are copied with their side borders, which fills the corners, so this must follow the row
      // loop.
      memcpy(plane - static_cast<intptr_t>(8 + i) * stride - 32, top, width + 64);
      memcpy(plane + static_cast<intptr_t>(height + 7 + i) * stride - 32, bottom, width + 64);
    }
  }
}

}  // namespace wels
