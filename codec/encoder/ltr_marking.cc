/*
 * Keeps the encoder's long-term references in step with what the receiver reports. The two filter
 * functions check incoming messages and merely record them in the layer's state or raise its IDR
 * flag; the lists change later, while a picture is being processed. For each picture a marking
 * method decides whether it becomes long-term and writes the operations into the slice headers,
 * and an update method then applies the same decision to the encoder's own lists. The marking flag
 * and current index link these two steps, so marking has to come before updating. All state lives
 * in the context, per spatial layer, and frame numbers wrap, so ages and order are computed modulo
 * the maximum.
 */
#include "codec/encoder/ltr_marking.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/frame_driver.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_segment.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

// Stored once a feedback has been consumed, so that the next picture does not apply it again.
constexpr uint32_t kNoFeedback = 3;
constexpr int32_t kMaxMarkSuccess = 7;
// Camera pictures alternate between indexes 0 and 1, which lets a new reference be sent while the
// confirmed one keeps the other index.
constexpr int32_t kCameraLtrIndexes = 2;
// Assumed delay in frame numbers until feedback sets a measured one; an unconfirmed entry is kept
// for twice as long, here 30.
constexpr int32_t kFirstFeedbackDelay = 15;

constexpr int32_t kLargestScreenFrameNum = (1 << 30) - 1;

// The modulus for frame number arithmetic: a log2 value of 4 gives 16, and with no active SPS it
// falls back to 32768.
int32_t MaxFrameNum(const sWelsEncCtx* context) {
  return context->pActiveSps != nullptr ? 1 << context->pActiveSps->uiLog2MaxFrameNum : 1 << 15;
}

SRefList* ListOf(sWelsEncCtx* context, int32_t layer) { return context->ppRefPicListExt[layer]; }

int32_t CurrentFrameNum(const sWelsEncCtx* context, int32_t layer) {
  return context->pSvcParam->sLayerInternals[layer].iFrameNum;
}

// Closes the gap and clears the last slot, so [A, B, C] without index 0 becomes [B, C, null]. The
// index must be below the count. The picture itself is not released, which is left to the caller.
void RemoveLongRef(SRefList* list, int32_t index) {
  const int32_t count = list->uiLongRefCount;
  for (int32_t i = index; i + 1 < count; ++i) list->pLongRefList[i] = list->pLongRefList[i + 1];
  list->pLongRefList[count - 1] = nullptr;
  --list->uiLongRefCount;
}

// The release comes first because removal overwrites the slot that holds the pointer.
void ReleaseLongRef(SRefList* list, int32_t index) {
  ReleaseRefPicture(list->pLongRefList[index]);
  RemoveLongRef(list, index);
}

// The reconstruction becomes a long-term reference under the next index.
void MarkAsLongTerm(sWelsEncCtx* context, SPicture* picture, int32_t index) {
  // Only the picture's own fields change here. It enters the long-term list when a later UpdateOnP
  // finds it flagged among the short-term references. The frame number stored as iMarkFrameNum
  // starts the wait that DropStaleEntries measures.
  picture->bIsLongRef = true;
  picture->iLongTermPicNum = index;
  picture->iMarkFrameNum = context->iFrameNum;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO,
               "encoder LTR mark mode =%d, Mark STR index %d as LTR (FrameNum=%d, MarkFrameNum=%d)", 0, 0,
               picture->iFrameNum, picture->iMarkFrameNum);
}

// The PPS id the layer's slices name.
int32_t CurrentPpsId(sWelsEncCtx* context, int32_t layer) {
  // Answers 0 when the layer has no slices or no PPS yet, so a request arriving early is compared
  // with id 0.
  SDqLayer* dq = context->ppDqLayerList[layer];
  if (dq == nullptr || dq->ppSliceInLayer == nullptr || dq->ppSliceInLayer[0] == nullptr) return 0;
  const PicParamSet* pps = dq->ppSliceInLayer[0]->sSliceHeaderExt.sSliceHeader.pPps;
  if (pps == nullptr) return 0;
  const int32_t index = static_cast<int32_t>(pps->iPpsId);
  // The strategy's delta is added because the comparison is with an id the receiver reports, not
  // with the bare index.
  return index + context->pFuncList->pParametersetStrategy->PpsIdDelta(index);
}

// The marking operations of the first slice header, copied into the others.
void CopyMarkingToSlices(SDqLayer* layer) {
  // The slices of one picture must carry the same marking operations. Slice 0 is the source, and
  // the loop stops at the smaller of the slice count and the allocated slices.
  const int32_t slices = SliceCountInFrame(layer);
  const SWelsRefPicMarking& first = layer->ppSliceInLayer[0]->sSliceHeaderExt.sSliceHeader.sRefMarking;
  for (int32_t i = 1; i < slices && i < layer->iMaxSliceNum; ++i) {
    SWelsRefPicMarking& marking = layer->ppSliceInLayer[i]->sSliceHeaderExt.sSliceHeader.sRefMarking;
    memcpy(marking.SMmcoRef, first.SMmcoRef, sizeof marking.SMmcoRef);
    marking.uiMmcoCount = first.uiMmcoCount;
  }
}

// Performs no bounds check: callers start from ClearedMarking and append at most three operations.
// Only types 1, 4 and 6 store their value.
void AppendMmco(SWelsRefPicMarking* marking, uint32_t type, uint32_t value) {
  SWelsRefPicMarking::SMmco& op = marking->SMmcoRef[marking->uiMmcoCount++];
  op.iMmcoType = type;
  if (type == 1) op.iDiffOfPicNum = value;
  if (type == 4) op.iMaxLongTermFrameIdx = value;
  if (type == 6) op.iLongTermFrameIdx = value;
}

// Operations left in the header by an earlier picture would otherwise be counted again for this
// one.
SWelsRefPicMarking* ClearedMarking(sWelsEncCtx* context) {
  SWelsRefPicMarking* marking = &context->pCurDqLayer->ppSliceInLayer[0]->sSliceHeaderExt.sSliceHeader.sRefMarking;
  memset(marking->SMmcoRef, 0, sizeof marking->SMmcoRef);
  marking->uiMmcoCount = 0;
  return marking;
}

// Borrows the context and holds no state of its own. MarkPicLtr or MarkPicScreen sets
// bLtrMarkingFlag and iCurLtrIdx, and UpdateOnP reads both for the same picture and then clears
// the flag.
class CWelsLtrMarking : public IWelsLtrMarking {
 public:
  explicit CWelsLtrMarking(sWelsEncCtx* context) : context_(context) {}

  void ResetLtrState(int32_t layer) override;
  void MarkPicLtr() override;
  void MarkPicScreen() override;
  void UpdateOnIntra() override;
  void UpdateOnP() override;

 private:
  // Looked up on each call, since uiDependencyId selects the spatial layer being coded; a
  // reference kept across a layer change would point at the wrong state.
  SLTRState& Ltr() { return context_->pLtr[context_->uiDependencyId]; }
  SRefList* List() { return ListOf(context_, context_->uiDependencyId); }
  bool IsLtrFrameNumFree();
  bool LtrRecoveryPending();
  void WriteLtrMarkingSyntax();
  bool ChooseScreenIndex(int32_t stages);
  void ConfirmFromFeedback();
  void DropStaleEntries();

  sWelsEncCtx* context_;
};

// Takes the layer as an argument instead of using the current one. The feedback delay and the
// scene counter keep their values; UpdateOnIntra sets the delay afresh.
void CWelsLtrMarking::ResetLtrState(int32_t layer) {
  SLTRState& ltr = context_->pLtr[layer];
  ltr.uiLtrMarkState = kNoFeedback;
  ltr.iLtrMarkFbFrameNum = -1;
  ltr.iLastRecoverFrameNum = 0;
  // Both decoder frame numbers start out equal, so the interval DropStaleEntries tests between
  // them is empty.
  ltr.iLastCorFrameNumDec = -1;
  ltr.iCurFrameNumInDec = -1;
  ltr.iLTRMarkSuccessNum = 0;
  ltr.iCurLtrIdx = 0;
  for (int32_t& index : ltr.iLtrIdxOfTemporalLayer) index = 0;
  ltr.iFramesSinceLtrMark = 0;
  ltr.bLtrMarkingFlag = false;
  ltr.bLtrMarkEnabled = false;
  ltr.bLtrRecoveryRequested = false;
}

// Feedback names a picture by frame number alone, so two long-term references sharing one could
// not be told apart.
bool CWelsLtrMarking::IsLtrFrameNumFree() {
  SRefList* list = List();
  for (int32_t i = 0; i < list->uiLongRefCount; ++i) {
    if (list->pLongRefList[i] != nullptr && list->pLongRefList[i]->iFrameNum == context_->iFrameNum) return false;
  }
  return true;
}

// A request is honoured only on a non-I picture of temporal layer 0, and only while a confirmed
// reference exists to predict from.
bool CWelsLtrMarking::LtrRecoveryPending() {
  if (context_->eSliceType == kSliceTypeI || !context_->pSvcParam->bEnableLongTermReference) return false;
  if (!Ltr().bLtrRecoveryRequested || context_->uiTemporalId != 0) return false;
  SRefList* list = List();
  for (int32_t i = 0; i < list->uiLongRefCount; ++i) {
    if (list->pLongRefList[i] != nullptr && list->pLongRefList[i]->uiRecieveConfirmed == 1) return true;
  }
  return false;
}

void CWelsLtrMarking::MarkPicLtr() {
  const SWelsSvcCodingParam& param = *context_->pSvcParam;
  SLTRState& ltr = Ltr();
  SRefList* list = List();
  // The comparison is strict and UpdateOnP counts the marked picture too. With a period of 2 the
  // counter reads 1, 2, 3 at the following pictures, so the third one after a marking is due,
  // provided marking has been enabled again.
  const bool due = ltr.bLtrMarkEnabled && ltr.iFramesSinceLtrMark > param.iLtrMarkPeriod;
  if (ltr.iLTRMarkSuccessNum <= 1 && !due && LtrRecoveryPending()) {
    // The recovery picture is marked itself: the references the receiver
    // never confirmed cannot be relied on.
    for (int32_t i = list->uiLongRefCount - 1; i >= 0; --i) {
      SPicture* ref = list->pLongRefList[i];
      if (ref == nullptr || ref->uiRecieveConfirmed == 1) continue;
      WelsLogPrint(&context_->sLogCtx, WELS_LOG_WARNING,
                   "LTR ,delete the previous non-confirmed ltr to mark current ltr-rec frame as ltr, invalid LTR "
                   "delete ,ltrPOC=%d, ltrFrameNum =%d, pLtr->iLtrMarkFbDelay=%d, curFn=%d",
                   ref->iPoc, ref->iMarkFrameNum, ltr.iLtrMarkFbDelay, context_->iFrameNum);
      // Walking from the end keeps the remaining indexes valid as each removal shifts the later
      // entries down.
      ReleaseLongRef(list, i);
    }
    WelsLogPrint(&context_->sLogCtx, WELS_LOG_WARNING,
                 "current frame is ltr-rec frame, iLTRMarkSuccessNum=%d, current frame must be marked as ltr",
                 ltr.iLTRMarkSuccessNum);
    // Enabling marking and setting the counter one past the period makes the ordinary test below
    // succeed for this picture.
    ltr.bLtrMarkEnabled = true;
    ltr.iFramesSinceLtrMark = param.iLtrMarkPeriod + 1;
  }
  if (param.bEnableLongTermReference && ltr.bLtrMarkEnabled && context_->uiTemporalId == 0) {
    // When the frame number is already taken, marking stays enabled and the counter is kept, so
    // the next picture of temporal layer 0 tries again.
    if (ltr.iFramesSinceLtrMark > param.iLtrMarkPeriod && IsLtrFrameNumFree()) {
      ltr.bLtrMarkingFlag = true;
      // No further picture is marked until a confirmation, a failure report, a dropped entry or a
      // pending recovery enables it again, so one marking is outstanding at a time.
      ltr.bLtrMarkEnabled = false;
      ltr.iFramesSinceLtrMark = 0;
      for (int32_t& index : ltr.iLtrIdxOfTemporalLayer) index = ltr.iCurLtrIdx;
    } else {
      ltr.bLtrMarkingFlag = false;
    }
  }
  // Runs even when nothing is marked, because it also clears the operations of the previous
  // picture.
  WriteLtrMarkingSyntax();
}

void CWelsLtrMarking::WriteLtrMarkingSyntax() {
  const SWelsSvcCodingParam& param = *context_->pSvcParam;
  SLTRState& ltr = Ltr();
  SWelsRefPicMarking* marking = ClearedMarking(context_);
  if (param.bEnableLongTermReference && ltr.bLtrMarkingFlag) {
    // Distance to the previous picture of temporal layer 0, in frame numbers: a GOP of 8 gives 4,
    // while GOPs of 1 and 2 both give 1.
    const uint32_t half_gop = param.uiGopSize / 2;
    // The permitted index range has to be announced before operation 6 assigns an index within it.
    AppendMmco(marking, 4, kCameraLtrIndexes - 1);
    // The picture before it in its temporal layer leaves the short-term
    // references; the long-term one takes its place.
    AppendMmco(marking, 1, half_gop > 1 ? half_gop : 1);
    AppendMmco(marking, 6, static_cast<uint32_t>(ltr.iCurLtrIdx));
    WelsLogPrint(&context_->sLogCtx, WELS_LOG_INFO, "mmco 6: Mark a cur pic as LTR, ltrIdx=%d, curFn=%d, curPoc=%d",
                 ltr.iCurLtrIdx, param.sLayerInternals[0].iFrameNum,
                 context_->pEncPic != nullptr ? context_->pEncPic->iPoc : -1);
  }
  CopyMarkingToSlices(context_->pCurDqLayer);
}

// The long-term index of a screen picture that is not a scene reference:
// a free slot, else the oldest entry of the temporal layer holding the most.
// False for a frame number out of range.
bool CWelsLtrMarking::ChooseScreenIndex(int32_t stages) {
  const SWelsSvcCodingParam& param = *context_->pSvcParam;
  SLTRState& ltr = Ltr();
  SRefList* list = List();
  // Clamped so that the scans below stay inside the list array even if more reference frames are
  // configured.
  const int32_t n = param.iNumRefFrame < kRefListSize ? param.iNumRefFrame : kRefListSize - 1;
  // There is still room, so the first empty slot gives the index: with four reference frames and
  // one entry, slot 1 is chosen. If no slot is empty, the index keeps its value.
  if (list->uiLongRefCount < n - 1) {
    for (int32_t i = 0; i <= n - 2; ++i) {
      if (list->pLongRefList[i] == nullptr) {
        ltr.iCurLtrIdx = i;
        break;
      }
    }
    return true;
  }
  // Scene references are left out of the count, as they must not be replaced by ordinary pictures.
  int32_t per_layer[4] = {};
  for (int32_t i = 0; i < n; ++i) {
    const SPicture* ref = list->pLongRefList[i];
    if (ref != nullptr && ref->bUsedAsRef && ref->bIsLongRef && !ref->bIsSceneLTR && ref->uiTemporalId < 4)
      ++per_layer[ref->uiTemporalId];
  }
  // Default when no layer holds two entries: a GOP of 4 has two stages and gives layer 1.
  // Otherwise the highest layer with at least two entries wins, so counts of 3, 2, 0, 0 also pick
  // layer 1, although layer 0 holds more.
  int32_t target = stages - 1 > 0 ? stages - 1 : 0;
  for (int32_t t = 3; t >= 0; --t) {
    if (per_layer[t] >= 2) {
      target = t;
      break;
    }
  }
  const int64_t max_frame_num = MaxFrameNum(context_);
  int64_t farthest = -1;
  for (int32_t i = 0; i < n; ++i) {
    const SPicture* ref = list->pLongRefList[i];
    if (ref == nullptr || !ref->bUsedAsRef || !ref->bIsLongRef || ref->bIsSceneLTR || ref->uiTemporalId != target)
      continue;
    // The caller reacts to false by sending no marking operations for the picture.
    if (ref->iFrameNum > kLargestScreenFrameNum) {
      WelsLogPrint(&context_->sLogCtx, WELS_LOG_ERROR, "WelsMarkPicScreen, Invalid Frame Number");
      return false;
    }
    int64_t distance = static_cast<int64_t>(context_->iFrameNum) - ref->iFrameNum;
    // A larger frame number means the counter has wrapped since: with a maximum of 16, current 2
    // and reference 14, the distance is -12 + 16 = 4.
    if (ref->iFrameNum > context_->iFrameNum) distance += max_frame_num;
    // The strict comparison keeps the first of equally old entries. If nothing qualifies, the
    // index stays as it was.
    if (distance > farthest) {
      farthest = distance;
      ltr.iCurLtrIdx = ref->iLongTermPicNum;
    }
  }
  return true;
}

void CWelsLtrMarking::MarkPicScreen() {
  const SWelsSvcCodingParam& param = *context_->pSvcParam;
  SLTRState& ltr = Ltr();
  int32_t stages = 0;
  // Counts the halvings of the GOP size, so 8 gives 3 and 1 gives 0.
  for (uint32_t g = param.uiGopSize; g > 1; g >>= 1) ++stages;
  SWelsRefPicMarking* marking = ClearedMarking(context_);
  const int32_t t = context_->uiTemporalId;
  if (param.bEnableLongTermReference) {
    // k + 1 is the number of indexes left for scene references. Five reference frames with a GOP
    // of 4 give 5 - 2 - 2 = 1, so two indexes used in turn. At k = -1 there are none, and the
    // picture is handled as an ordinary one.
    const int32_t k = param.iNumRefFrame - 2 - (stages > 1 ? stages : 1);
    if (k != -1 && t == 0 && context_->bCurFrameSceneLtr) {
      ltr.bLtrMarkingFlag = true;
      ltr.iFramesSinceLtrMark = 0;
      // A zero or negative slot count keeps index 0 rather than dividing by it.
      ltr.iCurLtrIdx = k + 1 > 0 ? ltr.iSceneLtrCount % (k + 1) : 0;
      ++ltr.iSceneLtrCount;
    } else {
      ltr.bLtrMarkingFlag = false;
      if (!ChooseScreenIndex(stages)) {
        // The header was already cleared, so this spreads an empty list of operations to the other
        // slices.
        CopyMarkingToSlices(context_->pCurDqLayer);
        return;
      }
    }
  } else {
    // With long-term references off, the temporal id serves as the index and no operations are
    // appended below.
    ltr.iCurLtrIdx = t;
  }
  if (t == 0) ltr.iLtrIdxOfTemporalLayer[0] = ltr.iCurLtrIdx;
  for (int32_t i = 1; i < 4; ++i) {
    // Layers above the current one take this picture's index. A picture in layer 1 changes entries
    // 2 and 3 and leaves 0 and 1 alone, while one in layer 0 sets all four.
    if (i > t) ltr.iLtrIdxOfTemporalLayer[i] = ltr.iCurLtrIdx;
  }
  if (param.bEnableLongTermReference) {
    // The highest index allowed, matching the slots ChooseScreenIndex scans: four reference frames
    // give indexes 0 to 2.
    AppendMmco(marking, 4, static_cast<uint32_t>(param.iNumRefFrame - 2));
    AppendMmco(marking, 6, static_cast<uint32_t>(ltr.iCurLtrIdx));
  }
  CopyMarkingToSlices(context_->pCurDqLayer);
}

// Restarts the marking cycle from a confirmed reference. The picture takes the current index
// before that index advances; the other way round, the next marking would reuse the index of the
// only confirmed reference.
void CWelsLtrMarking::UpdateOnIntra() {
  SLTRState& ltr = Ltr();
  SPicture* pic = context_->pDecPic;
  if (pic != nullptr) {
    // An IDR picture reaches the receiver or nothing does: it counts as
    // confirmed.
    pic->uiRecieveConfirmed = 1;
    MarkAsLongTerm(context_, pic, ltr.iCurLtrIdx);
  }
  // Starting at 1 means that a single failure report does not force another IDR picture, while a
  // recovery request may still force a marking.
  ltr.iLTRMarkSuccessNum = 1;
  ltr.bLtrMarkEnabled = true;
  ltr.iFramesSinceLtrMark = 0;
  ltr.iLtrMarkFbDelay = kFirstFeedbackDelay;
  ltr.iCurLtrIdx = (ltr.iCurLtrIdx + 1) % kCameraLtrIndexes;
  if (context_->pVaa != nullptr) {
    context_->pVaa->uiValidLongTermPicIdx = 0;
    context_->pVaa->uiMarkLongTermPicIdx = 0;
  }
}

// Applies a success report, or, with bEncInitiativeLTR set, confirms the first unconfirmed entry
// without waiting for one. At most one entry is confirmed per call.
void CWelsLtrMarking::ConfirmFromFeedback() {
  const SWelsSvcCodingParam& param = *context_->pSvcParam;
  SLTRState& ltr = Ltr();
  SRefList* list = List();
  WelsLogPrint(&context_->sLogCtx, WELS_LOG_INFO,
               "pLtr->uiLtrMarkState = %d, pLtr.iCurLtrIdx = %d , pLtr->iLtrMarkFbFrameNum = %d ,pCtx->iFrameNum = %d ",
               ltr.uiLtrMarkState, ltr.iCurLtrIdx, ltr.iLtrMarkFbFrameNum, context_->iFrameNum);
  bool found = false;
  for (int32_t i = 0; i < list->uiLongRefCount; ++i) {
    SPicture* ref = list->pLongRefList[i];
    WelsLogPrint(&context_->sLogCtx, WELS_LOG_INFO, "pLongRefList[%d]->iFrameNum=%d, pLongRefList[%d]->uiRecieveConfirmed=%d",
                 i, ref->iFrameNum, i, ref->uiRecieveConfirmed);
    const bool named = ref->iFrameNum == ltr.iLtrMarkFbFrameNum;
    if (!named && !(param.bEncInitiativeLTR && ref->uiRecieveConfirmed != 1)) continue;
    // Set before the duplicate check, so a repeated confirmation is not mistaken for one whose
    // picture has already left the list.
    found = true;
    if (named && ref->uiRecieveConfirmed == 1) {
      WelsLogPrint(&context_->sLogCtx, WELS_LOG_WARNING, "iLtrMarkFbFrameNum=%d is confirmed before!",
                   ltr.iLtrMarkFbFrameNum);
      break;
    }
    ref->uiRecieveConfirmed = 1;
    if (context_->pVaa != nullptr) context_->pVaa->uiValidLongTermPicIdx = static_cast<uint8_t>(ref->iLongTermPicNum);
    ltr.iLastRecoverFrameNum = ltr.iLtrMarkFbFrameNum;
    ltr.iLastCorFrameNumDec = ltr.iLtrMarkFbFrameNum;
    ltr.iCurFrameNumInDec = ltr.iLtrMarkFbFrameNum;
    // Entries whose index differs from the current one leave the list. This has to happen before
    // iCurLtrIdx advances, or the comparison would keep the old reference and drop the new one.
    for (int32_t k = list->uiLongRefCount - 1; k >= 0; --k) {
      SPicture* other = list->pLongRefList[k];
      if (other->iLongTermPicNum == ltr.iCurLtrIdx) continue;
      WelsLogPrint(&context_->sLogCtx, WELS_LOG_INFO,
                   "LTR poc=%d confirmed; remove other LTR after confirmed one! LTR poc=%d removed ", ref->iPoc,
                   other->iPoc);
      ReleaseLongRef(list, k);
    }
    if (ltr.iLTRMarkSuccessNum < kMaxMarkSuccess) ++ltr.iLTRMarkSuccessNum;
    ltr.bLtrMarkEnabled = true;
    ltr.iCurLtrIdx = (ltr.iCurLtrIdx + 1) % kCameraLtrIndexes;
    // The inner loop may have shortened the list, so the outer index must not be used again.
    break;
  }
  // The report confirms a picture no longer held, so the receiver works but answers later than
  // assumed. The measured delay replaces the old one and lengthens the wait in DropStaleEntries.
  // For example, current 3, reported 14 and a maximum of 16 give 5.
  if (!found && !param.bEncInitiativeLTR) {
    int64_t delay = static_cast<int64_t>(context_->iFrameNum) - ltr.iLtrMarkFbFrameNum;
    if (delay < 0) delay += MaxFrameNum(context_);
    const int32_t success = ltr.iLTRMarkSuccessNum < kMaxMarkSuccess ? ltr.iLTRMarkSuccessNum + 1 : kMaxMarkSuccess;
    WelsLogPrint(&context_->sLogCtx, WELS_LOG_WARNING,
                 "iLtrMarkFbFrameNum=%d is deleted too early, currently frameNum=%d, pLtr->iLtrMarkFbDelay=%d, "
                 "iLTRMarkSuccessNum=%d, so update iLtrMarkFbDelay=%d, iLTRMarkSuccessNum=%d",
                 ltr.iLtrMarkFbFrameNum, context_->iFrameNum, ltr.iLtrMarkFbDelay, ltr.iLTRMarkSuccessNum,
                 static_cast<int32_t>(delay), success);
    ltr.iLtrMarkFbDelay = static_cast<int32_t>(delay);
    ltr.iLTRMarkSuccessNum = success;
  }
  // Cleared on every path, including the one without a match, so a report is applied once.
  ltr.uiLtrMarkState = kNoFeedback;
}

// Entries the receiver reported lost, or that stayed unconfirmed for twice
// the feedback delay, leave the list; an empty list asks for an IDR picture.
void CWelsLtrMarking::DropStaleEntries() {
  SLTRState& ltr = Ltr();
  SRefList* list = List();
  const int64_t m = MaxFrameNum(context_);
  const int64_t cur = context_->iFrameNum;
  // Camera mode uses two indexes, so only the first two positions are examined.
  for (int32_t pos = 0; pos < 2 && pos < list->uiLongRefCount; ++pos) {
    SPicture* ref = list->pLongRefList[pos];
    bool removed = false;
    const bool not_later_than_cur =
        ltr.iCurFrameNumInDec > m || !FrameNumLater(ref->iFrameNum, ltr.iCurFrameNumInDec, m);
    if (FrameNumLater(ref->iFrameNum, ltr.iLastCorFrameNumDec, m) && not_later_than_cur) {
      if (ref->uiRecieveConfirmed == 1) WelsLogPrint(&context_->sLogCtx, WELS_LOG_ERROR, "is uiRecieveConfirmed LTR invalid ???");
      WelsLogPrint(&context_->sLogCtx, WELS_LOG_WARNING,
                   "LTR ,invalid LTR delete ,long_term_idx = %d , iFrameNum =%d, pLtr->iLastCorFrameNumDec=%d, "
                   "pLtr->iCurFrameNumInDec=%d ",
                   ref->iLongTermPicNum, ref->iFrameNum, ltr.iLastCorFrameNumDec, ltr.iCurFrameNumInDec);
      removed = true;
    } else {
      // The last frame number at which confirmation is awaited, wrapped. Marked at 10 with a delay
      // of 15 it is 40, so an unconfirmed entry goes at 41; marked at 32760 with a maximum of
      // 32768 it wraps to 22.
      const int64_t w = (static_cast<int64_t>(ref->iMarkFrameNum) + 2 * static_cast<int64_t>(ltr.iLtrMarkFbDelay)) % m;
      if (w >= 0 && w < m && cur < m && FrameNumLater(cur, w, m) && ref->uiRecieveConfirmed != 1) {
        WelsLogPrint(&context_->sLogCtx, WELS_LOG_INFO,
                     "LTR ,too long not confirmed, invalid LTR delete ,ltrPOC=%d, long_term_idx = %d , iMarkFrameNum "
                     "=%d, pLtr->iLtrMarkFbDelay=%d, iLastCorFrameNumDec=%d, iCurFrameNumInDec=%d ",
                     ref->iPoc, ref->iLongTermPicNum, ref->iMarkFrameNum, ltr.iLtrMarkFbDelay, ltr.iLastCorFrameNumDec,
                     ltr.iCurFrameNumInDec);
        removed = true;
      }
    }
    if (!removed) continue;
    // The entry moving into this position waits for the next picture.
    ReleaseLongRef(list, pos);
    // The reference that was awaited is gone, so marking is enabled again to obtain a replacement.
    ltr.bLtrMarkEnabled = true;
    if (list->uiLongRefCount == 0) context_->pSvcParam->sLayerInternals[context_->uiDependencyId].bEncCurFrmAsIdrFlag = true;
  }
}

// Brings the encoder's lists in line with the picture just marked, then applies feedback, then
// drops what is stale. The order matters: a confirmation received in time must reach its entry
// before the age test could remove it.
void CWelsLtrMarking::UpdateOnP() {
  const SWelsSvcCodingParam& param = *context_->pSvcParam;
  SLTRState& ltr = Ltr();
  SRefList* list = List();
  const int32_t d = context_->uiDependencyId;
  if (ltr.bLtrMarkingFlag) {
    // The receiver's marking operation 6 has just taken the index from any
    // picture holding it; predicting from that picture later would name
    // the new one there.
    for (int32_t k = list->uiLongRefCount - 1; k >= 0; --k) {
      if (list->pLongRefList[k]->iLongTermPicNum != ltr.iCurLtrIdx) continue;
      WelsLogPrint(&context_->sLogCtx, WELS_LOG_INFO, "LTR idx %d re-marked: LTR frameNum=%d removed", ltr.iCurLtrIdx,
                   list->pLongRefList[k]->iFrameNum);
      ReleaseLongRef(list, k);
    }
    if (context_->pVaa != nullptr) context_->pVaa->uiMarkLongTermPicIdx = static_cast<uint8_t>(ltr.iCurLtrIdx);
    // The picture is only flagged here; it moves to the long-term list on a later call that marks
    // nothing.
    if (context_->pDecPic != nullptr) MarkAsLongTerm(context_, context_->pDecPic, ltr.iCurLtrIdx);
  } else {
    const int32_t shorts = list->uiShortRefCount < kMaxShortRefCount ? list->uiShortRefCount : kMaxShortRefCount;
    for (int32_t i = 0; i < shorts; ++i) {
      SPicture* pic = list->pShortRefList[i];
      // Skips ordinary short-term references; the first flagged one is moved, and only one per
      // call.
      if (pic == nullptr || !pic->bIsLongRef) continue;
      context_->bLtrMarkSent[d][context_->uiTemporalId] = true;
      // Shifts from the end upward so no pointer is overwritten before it is copied. This writes
      // slot uiLongRefCount, so the list must have a free slot on entry.
      for (int32_t k = list->uiLongRefCount; k > 0; --k) list->pLongRefList[k] = list->pLongRefList[k - 1];
      list->pLongRefList[0] = pic;
      ++list->uiLongRefCount;
      // The newest entry sits at position 0, so the one released beyond the configured number is
      // at the far end.
      if (list->uiLongRefCount > param.iLTRRefNum) ReleaseLongRef(list, list->uiLongRefCount - 1);
      RemoveShortRef(list, i);
      break;
    }
  }
  // With bEncInitiativeLTR this branch is taken for every P picture, whatever was reported, so the
  // failure branch is reached only without it.
  if (ltr.uiLtrMarkState == LTR_MARKING_SUCCESS || param.bEncInitiativeLTR) {
    ConfirmFromFeedback();
  } else if (ltr.uiLtrMarkState == LTR_MARKING_FAILED) {
    for (int32_t i = 0; i < list->uiLongRefCount; ++i) {
      if (list->pLongRefList[i]->iFrameNum != ltr.iLtrMarkFbFrameNum) continue;
      ReleaseLongRef(list, i);
      // Needed because the release has shifted the list, and because frame numbers are kept
      // distinct when marking.
      break;
    }
    ltr.uiLtrMarkState = kNoFeedback;
    ltr.bLtrMarkEnabled = true;
    // Without a single successful marking there is no confirmed reference to fall back on, so an
    // IDR picture is requested.
    if (ltr.iLTRMarkSuccessNum == 0) context_->pSvcParam->sLayerInternals[d].bEncCurFrmAsIdrFlag = true;
  }
  DropStaleEntries();
  // A recovery request lasts for one P picture; if it could not be used, the receiver has to ask
  // again.
  ltr.bLtrRecoveryRequested = false;
  ltr.bLtrMarkingFlag = false;
  ++ltr.iFramesSinceLtrMark;
}

}  // namespace

// Yields null when allocation fails. The caller owns the object, while the context must outlive
// it.
IWelsLtrMarking* NewLtrMarking(sWelsEncCtx* context) { return new (std::nothrow) CWelsLtrMarking(context); }

// Tells whether a comes after b on a counter that wraps, by taking the shorter way round. With a
// maximum of 16, 1 is later than 15: the direct distance is 14, but only 2 once a is moved up by
// 16. Conversely 15 is not later than 1, and 5 is later than 3. Values above the maximum give
// false.
bool FrameNumLater(int64_t a, int64_t b, int64_t max_frame_num) {
  const int64_t m = max_frame_num;
  if (a > m || b > m) return false;
  const int64_t d = llabs(a - b);
  const int64_t up = llabs(a + m - b);
  const int64_t down = llabs(a - (b + m));
  // Numbers that are equal, or exactly one full turn apart, denote the same frame, and neither is
  // later.
  if (d == 0 || up == 0) return false;
  if (d > up) return true;
  if (down == 0 || d > down) return false;
  return a > b;
}

// Turns a recovery request into either a flag for the marking code or an IDR request. False is
// returned only for a layer out of range; requests that are ignored still return true.
bool FilterLTRRecoveryRequest(sWelsEncCtx* context, const SWelsLtrRecoverRequest* request) {
  SWelsSvcCodingParam* param = context->pSvcParam;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG, "FilterLTRRecoveryRequest(), pLTRRecoverRequest->bIDRFrameAllowed=%d",
               request->bIdrAllowed);
  if (!param->bEnableLongTermReference) {
    // Without long-term references an IDR picture is the remaining remedy. It applies to all
    // spatial layers, so the layer id is not examined. The flag is assigned, not merely set, so a
    // request that disallows IDR also clears one already pending.
    for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) param->sLayerInternals[d].bEncCurFrmAsIdrFlag = request->bIdrAllowed;
    return true;
  }
  const int32_t layer = request->iLayerId;
  if (layer < 0 || layer >= param->iSpatialLayerNum) return false;
  if (request->uiFeedbackType != 1) return true;
  SSpatialLayerInternal& internal = param->sLayerInternals[layer];
  // The receiver is still on another IDR picture, so the references held here mean nothing to it.
  if (request->uiIDRPicId != internal.uiIdrPicId) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "pRequest->uiIDRPicId != pParamInternal->uiIdrPicId, pRequest->uiIDRPicId=%d, "
                 "pParamInternal->uiIdrPicId=%d, force to encode IDR frame?=%d",
                 request->uiIDRPicId, internal.uiIdrPicId, request->bIdrAllowed);
    internal.bEncCurFrmAsIdrFlag = request->bIdrAllowed;
    return true;
  }
  if (request->iLastCorrectFrameNum == -1) {
    internal.bEncCurFrmAsIdrFlag = request->bIdrAllowed;
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "Receive LTR recovery pRequest, pRequest->iLastCorrectFrameNum == -1, but pRequest->uiIDRPicId == "
                 "pParamInternal->uiIdrPicId, force to encode I frame");
    return true;
  }
  // Current 0 with last correct 1 is the sole pair that proceeds, signalling that nothing has been
  // decodable for a long time. Other pairs are logged and change no state.
  if (request->iCurrentFrameNum != 0 || request->iLastCorrectFrameNum != 1) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "Receive invalid LTR recovery pRequest, pRequest->iLastCorrectFrameNum=%d, "
                 "pRequest->iCurrentFrameNum=%d, ignored! ",
                 request->iLastCorrectFrameNum, request->iCurrentFrameNum);
    WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO,
                 "Receive LTR recovery pRequest,feedback_type = %d ,uiIdrPicId = %d , current_frame_num = %d , last "
                 "correct frame num = %d",
                 request->uiFeedbackType, request->uiIDRPicId, request->iCurrentFrameNum, request->iLastCorrectFrameNum);
    return true;
  }
  if (param->bEnableRCC) {
    const int32_t current = CurrentPpsId(context, layer);
    // The receiver is exactly one PPS behind, with wrap-around: a reported kMaxPpsCount - 1
    // matches a current id of 0. The request then goes on to use a long-term reference.
    if (current == (request->iPPSId + 1) % kMaxPpsCount) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                   "pCtx->iCurPpsId == (pRequest->uiPPSId + 1)%%MAX_PPS_COUNT, pRequest->uiPPSId=%d, "
                   "pCtx->iCurPpsId=%d, insert pps!",
                   request->iPPSId, current);
      context->iParasetState = 2;
    } else if (current != request->iPPSId) {
      internal.bEncCurFrmAsIdrFlag = request->bIdrAllowed;
      WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                   "pCtx->iCurPpsId != (pRequest->uiPPSId + 1)%%MAX_PPS_COUNT, pRequest->uiPPSId=%d, "
                   "pCtx->iCurPpsId=%d, force to encode idr?=%d!",
                   request->iPPSId, current, request->bIdrAllowed);
      return true;
    }
  }
  WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO,
               "Receive valid LTR recovery pRequest, pRequest->iCurrentFrameNum==0 && "
               "pRequest->iLastCorrectFrameNum==1: indicate long time no decodable frame in decoder!");
  // The flag is only recorded here; LtrRecoveryPending evaluates it at the next marking and
  // UpdateOnP clears it. An empty list leaves nothing to recover from, hence the IDR request.
  if (ListOf(context, layer)->uiLongRefCount > 0) {
    context->pLtr[layer].bLtrRecoveryRequested = true;
  } else {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "Receive valid LTR recovery pRequest, but pRefList->uiLongRefCount==0, force to encode IDR=%d",
                 request->bIdrAllowed);
    internal.bEncCurFrmAsIdrFlag = request->bIdrAllowed;
    context->iParasetState = 0;
  }
  return true;
}

// Validates a marking report and stores it for the layer; UpdateOnP applies it with the next P
// picture. There is a single place for it, so a second valid report before that picture replaces
// the first.
void FilterLTRMarkingFeedback(sWelsEncCtx* context, const SWelsLtrMarkingFeedback* feedback) {
  SWelsSvcCodingParam* param = context->pSvcParam;
  const int32_t layer = feedback->iLayerId;
  if (layer < 0 || layer >= param->iSpatialLayerNum || !param->bEnableLongTermReference) return;
  const SSpatialLayerInternal& internal = param->sLayerInternals[layer];
  const int64_t m = MaxFrameNum(context);
  const bool known_type =
      feedback->uiFeedbackType == LTR_MARKING_SUCCESS || feedback->uiFeedbackType == LTR_MARKING_FAILED;
  // The engine passes 15-bit frame numbers; others name no picture of ours.
  const bool in_range = feedback->iLTRFrameNum >= 0 && feedback->iLTRFrameNum < m;
  if (feedback->uiIDRPicId != internal.uiIdrPicId || !known_type || !in_range) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO,
                 "Receive LTR marking feedback, feedback_type = %d , uiIdrPicId = %d , LTR_frame_num = %d , "
                 "cur_idr_pic_id = %d",
                 feedback->uiFeedbackType, feedback->uiIDRPicId, feedback->iLTRFrameNum, internal.uiIdrPicId);
    return;
  }
  SLTRState& ltr = context->pLtr[layer];
  ltr.uiLtrMarkState = feedback->uiFeedbackType;
  ltr.iLtrMarkFbFrameNum = feedback->iLTRFrameNum;
  // Age of the reported picture in frame numbers, corrected for wrap: current 5, reported 32760
  // and a maximum of 32768 give 13. Twice this value becomes the time limit for unconfirmed
  // entries.
  int64_t delay = static_cast<int64_t>(CurrentFrameNum(context, layer)) - feedback->iLTRFrameNum;
  if (feedback->iLTRFrameNum > CurrentFrameNum(context, layer)) delay += m;
  ltr.iLtrMarkFbDelay = static_cast<int32_t>(delay);
  WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO,
               "Receive valid LTR marking feedback, feedback_type = %d , uiIdrPicId = %d , LTR_frame_num = %d , "
               "cur_idr_pic_id = %d, pLtr->iLtrMarkFbDelay=%d",
               feedback->uiFeedbackType, feedback->uiIDRPicId, feedback->iLTRFrameNum, internal.uiIdrPicId,
               ltr.iLtrMarkFbDelay);
}

}  // namespace wels
