#ifndef CODEC_ENCODER_REF_LIST_H_
#define CODEC_ENCODER_REF_LIST_H_

// The reference pictures of a spatial layer: its picture pool, sorted into
// short-term references (newest first) and long-term references, and the
// picture that receives the next reconstruction; the list operations the
// reference strategies are made of.

#include <stdint.h>

namespace wels {

struct SPicture;
struct sWelsEncCtx;

constexpr int32_t kMaxShortRefCount = 5;
constexpr int32_t kRefListSize = 17;  // 1 + 16

struct SRefList {
  SPicture* pShortRefList[kMaxShortRefCount];
  SPicture* pLongRefList[kRefListSize];
  SPicture* pNextBuffer;
  SPicture* pRefPool[kRefListSize];  // entries 0..iNumRefFrame in use
  uint8_t uiShortRefCount;
  uint8_t uiLongRefCount;
};

// The long-term reference state of a layer: the marking cycle with the
// receiver's feedback and recovery requests.
struct SLTRState {
  uint32_t uiLtrMarkState;     // 3 no feedback pending, 4 marking success, 5 marking failure
  int32_t iLtrMarkFbFrameNum;  // frame number the last feedback named
  int32_t iLtrMarkFbDelay;     // frame numbers between a marking and its feedback
  int32_t iLastRecoverFrameNum;
  int32_t iLastCorFrameNumDec;  // the receiver's last correct and current frame numbers
  int32_t iCurFrameNumInDec;
  int32_t iLTRMarkSuccessNum;  // confirmations, at most 7
  int32_t iCurLtrIdx;          // long-term frame index of the next marking
  int32_t iLtrIdxOfTemporalLayer[4];
  int32_t iSceneLtrCount;
  uint32_t iFramesSinceLtrMark;  // temporal-layer-0 pictures since the last marking
  bool bLtrMarkingFlag;          // the current picture is marked long-term
  bool bLtrMarkEnabled;          // a new marking may be made
  bool bLtrRecoveryRequested;    // the receiver asked to recover from a confirmed long-term reference
};

// The long-term decisions taken around the lists. The lists call them only
// with long-term references enabled, except the reset of an intra picture.
class IWelsLtrMarking {
 public:
  virtual ~IWelsLtrMarking() = default;
  virtual void ResetLtrState(int32_t layer) = 0;
  virtual void MarkPicLtr() = 0;
  virtual void MarkPicScreen() = 0;
  // Filing the coded picture of an intra and of a temporal-layer-0 P picture.
  virtual void UpdateOnIntra() = 0;
  virtual void UpdateOnP() = 0;
};

// What the screen pre-processing keeps beside the references.
class IWelsScreenRefSource {
 public:
  virtual ~IWelsScreenRefSource() = default;
  // The long-term index of the rank-th best reference and its kept source.
  virtual int32_t GetBestRefCandidate(int32_t rank, bool scene_ltr_only, SPicture** source) = 0;
  virtual void AnalyseScreenReference(SPicture* reference, SPicture* source) = 0;
  virtual void UpdateSrcPicList(SPicture* source, int32_t layer, int32_t short_ref_count) = 0;
  virtual void UpdateSrcPicListLtr(SPicture* source, int32_t layer, SPicture** long_list) = 0;
};

// The picture's reference identity forgotten.
void ReleaseRefPicture(SPicture* picture);
// Takes entry index out of the short or long list, the rest moving forward.
void RemoveShortRef(SRefList* list, int32_t index);

// Clears both lists of the current layer and releases its pool.
void ResetRefList(sWelsEncCtx* context);
// The first free pool picture, else the oldest short-term reference
// released; null (and false) when the pool has neither.
bool SelectNextBufferPlain(sWelsEncCtx* context);
// The current picture's references: true with at least one, or for an I picture.
bool WelsBuildRefList(sWelsEncCtx* context, int32_t poc);
// Files the reconstruction: false without a layer record, list or pool.
bool UpdateRefListTemporal(sWelsEncCtx* context, bool (*select_next)(sWelsEncCtx*));
bool UpdateRefListLossless(sWelsEncCtx* context, bool (*select_next)(sWelsEncCtx*));
// abs_diff_pic_num_minus1 of the first reference, wrapped by MaxFrameNum;
// -1 without references.
int32_t RefAbsDiffPicNumMinus1(sWelsEncCtx* context);
// The three half-sample planes of the reconstruction, 32 samples beyond the
// rounded picture on every side.
void BuildHalfPelPlanes(sWelsEncCtx* context, SPicture* picture);

}  // namespace wels

#endif  // CODEC_ENCODER_REF_LIST_H_
