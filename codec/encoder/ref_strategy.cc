/*
 * Selects how an encoder manages its references and binds the list functions to that choice. The
 * strategies are thin: they pass the shared context to the functions of the reference lists and
 * differ in which list they fill and in how they obtain the next buffer. The plain strategy uses
 * the short list; the screen one adds the analysis of its references and the keeping of source
 * pictures; the lossless one works on long-term slots chosen by the pre-processing.
 * NewReferenceStrategy is the only way to reach them from outside.
 */
#include "codec/encoder/ref_strategy.h"

#include <new>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {

namespace {

class CWelsReference_TemporalLayer : public IWelsReferenceStrategy {
 public:
  bool BuildRefList(int32_t poc) override { return WelsBuildRefList(context_, poc); }
  void MarkPic() override {
    // Without a marking object the picture is left unmarked.
    if (context_->pLtrMarking != nullptr) context_->pLtrMarking->MarkPicLtr();
  }
  bool UpdateRefList() override { return UpdateRefListTemporal(context_, &SelectNext); }
  bool SelectNextBuffer() override { return SelectNext(context_); }
  void AnalyseRefList() override {}

 protected:
  // Static, so that its address fits the plain function pointer UpdateRefListTemporal takes; the
  // context therefore comes as an argument and not from context_.
  static bool SelectNext(sWelsEncCtx* context) { return SelectNextBufferPlain(context); }
};

// The kept source picture takes the identity of its reconstruction.
void CopyRefAttributes(sWelsEncCtx* context) {
  // Copies identity and marking only, no samples. Either picture may be missing, and then nothing
  // changes.
  SPicture* src = context->pEncPic;
  const SPicture* rec = context->pDecPic;
  if (src == nullptr || rec == nullptr) return;
  src->iPictureType = rec->iPictureType;
  src->iPoc = rec->iPoc;
  src->iFrameNum = rec->iFrameNum;
  src->uiSpatialId = rec->uiSpatialId;
  src->uiTemporalId = rec->uiTemporalId;
  src->iLongTermPicNum = rec->iLongTermPicNum;
  src->bUsedAsRef = rec->bUsedAsRef;
  src->bIsLongRef = rec->bIsLongRef;
  src->bIsSceneLTR = rec->bIsSceneLTR;
  src->iFrameAverageQp = rec->iFrameAverageQp;
}

void AnalyseScreenRefs(sWelsEncCtx* context) {
  if (context->pScreenRefSource == nullptr) return;
  for (int32_t i = 0; i < context->iNumRef0; ++i) {
    SPicture* ref = context->pRefList0[i];
    // With intra block copy the picture being coded can be its own reference; it is passed over so
    // that only earlier pictures are analysed.
    if (context->pSvcParam->bEnableIBC && ref == context->pDecPic) continue;
    context->pScreenRefSource->AnalyseScreenReference(ref, context->pEncPic);
  }
}

// The next buffer of the screen schemes; the pre-processing then keeps the
// source beside the short or the long list.
bool SelectNextScreen(sWelsEncCtx* context, bool long_list) {
  // Must come before the selection, which points pDecPic at the next buffer; afterwards the source
  // would take the identity of the wrong picture.
  CopyRefAttributes(context);
  // On failure the source lists stay as they were.
  if (!SelectNextBufferPlain(context)) return false;
  SRefList* list = context->ppRefPicListExt[context->uiDependencyId];
  if (context->pScreenRefSource != nullptr && context->pEncPic != nullptr) {
    if (long_list) {
      context->pScreenRefSource->UpdateSrcPicListLtr(context->pEncPic, context->uiDependencyId, list->pLongRefList);
    } else {
      context->pScreenRefSource->UpdateSrcPicList(context->pEncPic, context->uiDependencyId, list->uiShortRefCount);
    }
  }
  return true;
}

// SelectNext is static and only hides the base version, so an inherited UpdateRefList or
// SelectNextBuffer would still call the plain one. That is why both are overridden here with the
// same body.
class CWelsReference_Screen : public CWelsReference_TemporalLayer {
 public:
  bool UpdateRefList() override { return UpdateRefListTemporal(context_, &SelectNext); }
  bool SelectNextBuffer() override { return SelectNext(context_); }
  void AnalyseRefList() override { AnalyseScreenRefs(context_); }

 private:
  static bool SelectNext(sWelsEncCtx* context) { return SelectNextScreen(context, false); }
};

// The long-term slots the screen list was built from, one debug line each.
void LogLongTermSlots(sWelsEncCtx* ctx, const SRefList* list, int32_t poc) {
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG, "WelsBuildRefListScreen(), CurrentFramePoc=%d, isLTR=%d", poc,
               ctx->bCurFrameSceneLtr);
  // The cap keeps the loop inside the 17 entries; a count of 4 logs slots 0 to 3.
  const int32_t slots = ctx->pSvcParam->iNumRefFrame < kRefListSize ? ctx->pSvcParam->iNumRefFrame : kRefListSize;
  for (int32_t i = 0; i < slots; ++i) {
    const SPicture* p = list->pLongRefList[i];
    if (p == nullptr) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG, "WelsBuildRefListScreen()\tRefLot[%d]: NULL", i);
      continue;
    }
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG,
                 "WelsBuildRefListScreen()\tRefLot[%d]: iPoc=%d, iPictureType=%d, bUsedAsRef=%d, bIsLongRef=%d, "
                 "bIsSceneLTR=%d, uiTemporalId=%d, iFrameNum=%d, iMarkFrameNum=%d, iLongTermPicNum=%d, "
                 "uiRecieveConfirmed=%d",
                 i, p->iPoc, p->iPictureType, p->bUsedAsRef, p->bIsLongRef, p->bIsSceneLTR, p->uiTemporalId,
                 p->iFrameNum, p->iMarkFrameNum, p->iLongTermPicNum, p->uiRecieveConfirmed);
  }
}

// Keeps its references in the long list: UpdateRefListLossless files each reconstruction in the
// slot iCurLtrIdx names and adds nothing to the short list.
class CWelsReference_LosslessWithLtr : public IWelsReferenceStrategy {
 public:
  bool BuildRefList(int32_t poc) override;
  void MarkPic() override {
    if (context_->pLtrMarking != nullptr) context_->pLtrMarking->MarkPicScreen();
  }
  bool UpdateRefList() override { return UpdateRefListLossless(context_, &SelectNext); }
  bool SelectNextBuffer() override { return SelectNext(context_); }
  void AnalyseRefList() override { AnalyseScreenRefs(context_); }

 private:
  static bool SelectNext(sWelsEncCtx* context) { return SelectNextScreen(context, true); }
};

bool CWelsReference_LosslessWithLtr::BuildRefList(int32_t poc) {
  sWelsEncCtx* ctx = context_;
  ctx->iNumRef0 = 0;
  // This branch empties the lists and succeeds without a reference, so it needs no pre-processing.
  if (ctx->eSliceType == 2) {
    ResetRefList(ctx);
    if (ctx->pLtrMarking != nullptr) ctx->pLtrMarking->ResetLtrState(ctx->uiDependencyId);
    ctx->pRefList0[0] = nullptr;
    return true;
  }
  // The candidates come from the screen pre-processing.
  if (ctx->pScreenRefSource == nullptr) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "WelsBuildRefListScreen(), no screen pre-processing: no reference candidates");
    return false;
  }
  SRefList* list = ctx->ppRefPicListExt[ctx->uiDependencyId];
  const int32_t longs = ctx->pSvcParam->iLTRRefNum;
  const int32_t refs = ctx->pSvcParam->iNumRefFrame;
  // One reference per candidate of the scene change: asking past them would
  // file the fallback again and again.
  const int32_t candidates = ctx->pVaa != nullptr ? ctx->pVaa->iNumRefCandidates : 0;
  // A rejected candidate uses up a rank but no reference entry. With 3 candidates, a limit of 2
  // and the first one rejected, ranks 1 and 2 can still fill both entries.
  for (int32_t rank = 0; rank < candidates && ctx->iNumRef0 < refs; ++rank) {
    SPicture* source = nullptr;
    const int32_t index = ctx->pScreenRefSource->GetBestRefCandidate(rank, ctx->bCurFrameSceneLtr, &source);
    SPicture* ref = nullptr;
    // Slots 0 to iLTRRefNum are accepted, within the array. An index outside this range selects
    // the fallback search below.
    const bool valid = index >= 0 && index <= longs && index < kRefListSize;
    if (valid) {
      SPicture* c = list->pLongRefList[index];
      // The named slot must hold a live long-term picture of the same or a lower temporal layer,
      // and a scene picture if the current one is. If it fails, the next rank is tried and the
      // fallback is not used.
      if (c != nullptr && c->bUsedAsRef && c->bIsLongRef && c->uiTemporalId <= ctx->uiTemporalId &&
          !(ctx->bCurFrameSceneLtr && !c->bIsSceneLTR)) {
        ref = c;
      }
    } else {
      // Searches from the highest slot down, so a limit of 4 tries 4, 3, 2, 1, 0. The layer test
      // is stricter than above: a current id of 1 accepts only id 0 here, while a named slot may
      // also hold id 1.
      for (int32_t i = refs < kRefListSize ? refs : kRefListSize - 1; i >= 0 && ref == nullptr; --i) {
        SPicture* c = list->pLongRefList[i];
        if (c != nullptr && (c->uiTemporalId == 0 || c->uiTemporalId < ctx->uiTemporalId)) ref = c;
      }
      // An empty search ends the whole loop, unlike a rejected slot, which only moves on to the
      // next rank.
      if (ref == nullptr) break;
    }
    if (ref == nullptr) continue;
    // Here the entry is the kept source the pre-processing returned, not the reference itself as
    // in WelsBuildRefList. Both arrays share the index, so the count rises only with the second
    // store.
    ctx->pCurDqLayer->pRefOri[ctx->iNumRef0] = source;
    ctx->pRefList0[ctx->iNumRef0++] = ref;
    // Overwritten on each pass, so the last accepted reference remains.
    ctx->pCurDqLayer->pRefPic = ref;
    if (valid) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG,
                   "WelsBuildRefListScreen(), current iFrameNum = %d, current Tid = %d, ref iFrameNum = %d, ref "
                   "uiTemporalId = %d, ref is Scene LTR = %d, LTR count = %d,iNumRef = %d",
                   ctx->iFrameNum, ctx->uiTemporalId, ref->iFrameNum, ref->uiTemporalId, ref->bIsSceneLTR,
                   list->uiLongRefCount, ctx->iNumRef0);
    } else {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG,
                   "WelsBuildRefListScreen(), ref !current iFrameNum = %d, ref iFrameNum = %d,LTR number = %d",
                   ctx->iFrameNum, ref->iFrameNum, list->uiLongRefCount);
    }
  }
  LogLongTermSlots(ctx, list, poc);
  return ctx->iNumRef0 > 0;
}

}  // namespace

// The caller owns the result, which is null when memory runs out. For screen content, ltr set and
// bEncInitiativeLTR clear give the lossless strategy; with ltr clear, or both set, it is the
// screen one. For other content ltr has no influence on the choice.
IWelsReferenceStrategy* NewReferenceStrategy(sWelsEncCtx* context, int32_t usage_type, bool ltr) {
  IWelsReferenceStrategy* strategy;
  if (usage_type != SCREEN_CONTENT_REAL_TIME) {
    strategy = new (std::nothrow) CWelsReference_TemporalLayer();
  } else if (ltr && !context->pSvcParam->bEncInitiativeLTR) {
    strategy = new (std::nothrow) CWelsReference_LosslessWithLtr();
  } else {
    strategy = new (std::nothrow) CWelsReference_Screen();
  }
  // The methods work on the context handed over here, so this must precede any other call on the
  // strategy.
  if (strategy != nullptr) strategy->Init(context);
  return strategy;
}

}  // namespace wels
