// Screen content's source references: the scene change against each of
// them, the choice of the best one, and the list kept in step with the
// reference lists.

#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "codec/common/trace.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/processing/video_processing.h"
#include "codec/processing/vp_params.h"

namespace wels {
namespace {

// Start value of the bounds in a judgement: a first complexity below it wins at once, while one
// above it is rejected even though nothing has been saved yet.
constexpr int64_t kNoJudgement = 2147483647;
constexpr int32_t kNoClosestLtr = INT32_MIN;  // without long-term state no picture is the closest

// The best reference so far, kept as bounds for the next candidate. A saved complexity of 1000
// gives 800 and 1100.
struct SRefJudgement {
  int64_t iMinFrameComplexity = kNoJudgement;
  int64_t iMinFrameComplexity08 = kNoJudgement;
  int64_t iMinFrameComplexity11 = kNoJudgement;
  int32_t iMinFrameQp = static_cast<int32_t>(kNoJudgement);
};

// Sorts a candidate into three bands. After 1000 with QP 30, a complexity of 790 wins outright,
// 850 wins only with a QP below 30, and 1150 loses whatever its QP. The closest long-term picture
// skips the QP test, so 1090 is enough for it.
bool JudgeBestRef(const SRefJudgement& judgement, int64_t complexity, int32_t qp, bool closest) {
  if (closest) return complexity < judgement.iMinFrameComplexity11;
  if (complexity < judgement.iMinFrameComplexity08) return true;
  if (complexity > judgement.iMinFrameComplexity11) return false;
  // Strictly lower, so an equal QP keeps the earlier candidate.
  return qp < judgement.iMinFrameQp;
}

// The bounds in 64 bits: a 4096x2304 picture's complexity passes 32 bits.
void SaveBestRefJudgement(SRefJudgement* judgement, int64_t complexity, int32_t qp) {
  judgement->iMinFrameComplexity = complexity;
  // The conversion drops the fraction: 1001 gives bounds of 800 and 1101.
  judgement->iMinFrameComplexity08 = static_cast<int64_t>(0.8 * static_cast<double>(complexity));
  judgement->iMinFrameComplexity11 = static_cast<int64_t>(1.1 * static_cast<double>(complexity));
  judgement->iMinFrameQp = qp;
}

// Builds a view that borrows the planes. It owns nothing and is good only while the picture's
// buffers live.
WelsVP::VpPicture SourceMap(const SPicture* picture) {
  WelsVP::VpPicture map{};
  for (int32_t p = 0; p < 3; ++p) map.pPixel[p] = picture->pData[p];
  map.iSizeInBits = 8;
  map.iStride[0] = picture->iLineSize[0];
  map.iStride[1] = picture->iLineSize[1];
  map.sRect.iRectWidth = picture->iWidthInPixel;
  map.sRect.iRectHeight = picture->iHeightInPixel;
  map.eFormat = WelsVP::kVpFormatI420;
  return map;
}

}  // namespace

// Collects candidates from the source list, measures each against the current picture and leaves
// the winner in the context's analysis record. The second parameter is ignored, since the
// references come from pSpatialPic. Returns 0 once a winner is stored and 2 when no comparison can
// be made; the stored candidates are then left as they were.
int32_t CWelsPreProcessScreen::SceneChangeDetect(SPicture* current, SPicture*) {
  sWelsEncCtx* context = pEncCtx;
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SVAAFrameInfo* vaa = context->pVaa;
  if (vaa == nullptr || current == nullptr || param->iSpatialLayerNum != 1 || pVpInterface == nullptr) return 2;
  const SSpatialLayerInternal& layer = param->sLayerInternals[0];
  // The mask stands in for a modulo and needs a GOP size that is a power of two: with 8, coding
  // index 13 is position 5.
  const uint8_t t = layer.uiCodingIdx2TemporalId[layer.iCodingIndex & (param->uiGopSize - 1)];
  if (t == 255) return 2;
  // The long-term picture last marked in this temporal layer or below: with
  // temporal layers the picture just coded may belong to a higher one.
  const int32_t closest_ltr =
      context->pLtr != nullptr && t < 4 ? context->pLtr[0].iLtrIdxOfTemporalLayer[t] : kNoClosestLtr;

  // The candidates, from the newest source reference down.
  SRefCandidate candidates[kMaxScreenRefCandidates + 1] = {};
  int32_t count = 0;
  int32_t scene_candidates = 0;
  // Entry 0 is the picture being coded, so references run from 1 to the count minus one. The cap
  // matters because UpdateSrcPicListLtr sets the available number to 16 however short the list is.
  const int32_t n = std::min<int32_t>(iAvailableRefInSpatialPic, uiSpatialPicCount[0] - 1);
  const bool ltr_scheme = param->bEnableLongTermReference && param->bIsLosslessLink && !param->bEncInitiativeLTR;
  if (ltr_scheme) count = 1;  // place 0 for the closest long-term reference
  bool closest_found = false;
  // The bound on count also keeps the later index into pVaaBlockStaticIdc within range.
  for (int32_t k = n; k >= 1 && count < kMaxScreenRefCandidates; --k) {
    SPicture* pic = pSpatialPic[0][k];
    if (pic == nullptr || !pic->bUsedAsRef) continue;
    if (!ltr_scheme) {
      // A picture of a higher temporal layer than the current one is left out.
      if (pic->uiTemporalId <= t) candidates[count++] = {pic, k, nullptr};
      continue;
    }
    if (!pic->bIsLongRef) continue;
    // A scene picture accepts scene long-term references only. Others also accept a lower temporal
    // layer, or layer 0 when they are in layer 0 themselves: for t = 2 a plain long-term picture
    // of layer 1 qualifies, one of layer 2 does not.
    const bool qualifies = context->bCurFrameSceneLtr
                               ? pic->bIsSceneLTR
                               : pic->bIsSceneLTR || pic->uiTemporalId < t || (pic->uiTemporalId == 0 && t == 0);
    if (!qualifies) continue;
    if (pic->bIsSceneLTR) ++scene_candidates;
    if (pic->iLongTermPicNum == closest_ltr) {
      // Place 0 was counted in advance, so count does not grow here.
      candidates[0] = {pic, k, nullptr};
      closest_found = true;
    } else {
      candidates[count++] = {pic, k, nullptr};
    }
  }
  // Closes the gap at place 0: a count of 3 with places 1 and 2 filled becomes 2 with places 0 and
  // 1. With nothing collected, count drops to 0 and the next check returns.
  if (ltr_scheme && !closest_found) {
    std::copy(candidates + 1, candidates + count, candidates);
    --count;
  }
  if (count <= 0) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "SceneChangeDetect() iAvailableRefNum=0 but not I.");
    return 2;
  }

  WelsVP::VpPicture source = SourceMap(current);
  const int32_t blocks = (current->iWidthInPixel / 8) * (current->iHeightInPixel / 8);
  // One percent of the 8x8 blocks: 1280x720 has 160 x 90 = 14,400 blocks, which gives 144.
  const int32_t few_changes = static_cast<int32_t>(static_cast<float>(blocks) * 0.01f);
  // Two contests run side by side, so a scene long-term picture that loses overall can still win
  // among its own kind.
  SRefJudgement best, best_scene;
  SRefCandidate saved = {}, saved_scene = {};
  for (int32_t i = 0; i < count; ++i) {
    SRefCandidate& candidate = candidates[i];
    // Each candidate gets a map of its own, so later comparisons do not overwrite the winner's.
    candidate.pBlockStaticIdc = vaa->pVaaBlockStaticIdc[i];
    WelsVP::SceneChangeReport report{};
    report.pStaticBlockIdc = candidate.pBlockStaticIdc;
    WelsVP::VpPicture reference = SourceMap(candidate.pRefPicture);
    if (i == 0) {
      // Cleared first, because Get runs only on success and a failed detection must leave a zero
      // vector.
      memset(&vaa->sScrollDetectInfo, 0, sizeof vaa->sScrollDetectInfo);
      pVpInterface->Set(WelsVP::kVpMethodScrollDetection, &vaa->sScrollDetectInfo);
      if (pVpInterface->Process(WelsVP::kVpMethodScrollDetection, &source, &reference) == WelsVP::kVpSuccess)
        pVpInterface->Get(WelsVP::kVpMethodScrollDetection, &vaa->sScrollDetectInfo);
      report.sScrollResult = vaa->sScrollDetectInfo;
    } else {
      // Later candidates keep the vector, measured without the scroll.
      report.sScrollResult = vaa->sScrollDetectInfo;
      report.sScrollResult.bScrollDetectFlag = false;
    }
    // Set has to come before Process, as it hands over the map pointer and the scroll result.
    pVpInterface->Set(WelsVP::kVpMethodSceneChangeScreen, &report);
    if (pVpInterface->Process(WelsVP::kVpMethodSceneChangeScreen, &source, &reference) != WelsVP::kVpSuccess)
      continue;
    pVpInterface->Get(WelsVP::kVpMethodSceneChangeScreen, &report);
    const int64_t complexity = report.iFrameComplexity;
    const bool closest = candidate.pRefPicture->iLongTermPicNum == closest_ltr;
    const int32_t qp = candidate.pRefPicture->iFrameAverageQp;
    if (JudgeBestRef(best, complexity, qp, closest)) {
      SaveBestRefJudgement(&best, complexity, qp);
      saved = candidate;
    }
    if (candidate.pRefPicture->bIsSceneLTR && JudgeBestRef(best_scene, complexity, qp, closest)) {
      SaveBestRefJudgement(&best_scene, complexity, qp);
      saved_scene = candidate;
    }
    // Tested after the judging, so a nearly unchanged reference has had its chance to win before
    // the search ends.
    if (report.iMotionBlockNum <= few_changes) break;
  }
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG, "iVaaFrameSceneChangeIdc = %d,codingIdx = %d", 0,
               layer.iCodingIndex);
  // With every comparison failed the first candidate stands, never an
  // empty one.
  if (saved.pRefPicture == nullptr) saved = candidates[0];
  vaa->sBestRefCandidates[0] = saved;
  // AnalyseScreenReference compares this number to tell whether the map already belongs to its
  // reference.
  vaa->iBestRefFrameNum = saved.pRefPicture->iFrameNum;
  vaa->pBestBlockStaticIdc = saved.pBlockStaticIdc;
  if (scene_candidates > 0 && saved_scene.pRefPicture != nullptr) vaa->sBestSceneLtrCandidates[0] = saved_scene;
  vaa->iNumRefCandidates = 1;
  return 0;
}

// Answers the candidate's long-term number. For a rank out of range or a candidate without a
// picture it answers -1 with *source null. SceneChangeDetect fills rank 0 only.
int32_t CWelsPreProcessScreen::GetBestRefCandidate(int32_t rank, bool scene_ltr_only, SPicture** source) {
  const SVAAFrameInfo* vaa = pEncCtx->pVaa;
  *source = nullptr;
  if (rank < 0 || rank >= kMaxScreenRefCandidates) return -1;
  *source = CandidatePicture(scene_ltr_only ? vaa->sBestSceneLtrCandidates[rank] : vaa->sBestRefCandidates[rank]);
  return *source != nullptr ? (*source)->iLongTermPicNum : -1;
}

// Measures a reference other than the best one, without scroll, into the best reference's map,
// which is overwritten. The report is local, so its figures are dropped and only the map remains.
void CWelsPreProcessScreen::AnalyseScreenReference(SPicture* reference, SPicture* source) {
  SVAAFrameInfo* vaa = pEncCtx->pVaa;
  // The best reference has its map from the scene change already.
  if (pVpInterface == nullptr || reference == nullptr || source == nullptr ||
      reference->iFrameNum == vaa->iBestRefFrameNum)
    return;
  WelsVP::SceneChangeReport report{};
  report.pStaticBlockIdc = vaa->pBestBlockStaticIdc;
  WelsVP::VpPicture current = SourceMap(source), ref = SourceMap(reference);
  pVpInterface->Set(WelsVP::kVpMethodSceneChangeScreen, &report);
  if (pVpInterface->Process(WelsVP::kVpMethodSceneChangeScreen, &current, &ref) == WelsVP::kVpSuccess)
    pVpInterface->Get(WelsVP::kVpMethodSceneChangeScreen, &report);
}

// Moves the coded source from entry 0 among the references and brings a released picture to entry
// 0 for the next input. A source that is no reference changes nothing.
void CWelsPreProcessScreen::UpdateSrcPicList(SPicture* source, int32_t layer, int32_t short_ref_count) {
  SPicture** list = pSpatialPic[layer];
  const int32_t entries = uiSpatialPicCount[layer];
  // At most the list's references, never past the sixteen a list holds.
  const int32_t n = std::min(std::min(short_ref_count, entries - 1), kMaxSpatialPics - 1);
  if (source == nullptr || (!source->bUsedAsRef && !source->bIsLongRef) || n < 0) return;
  if (source->iPictureType == 0 && source->uiTemporalId != 0) {
    // With n = 2, entries A B C become C A B: the coded A is now the first reference and the last
    // one, C, is reused.
    std::rotate(list, list + n, list + n + 1);
    iAvailableRefInSpatialPic = n;
  } else {
    // Otherwise the coded source becomes the only reference, at entry 1, and entries 2 to 4 are
    // released where the list has them.
    if (entries > 1) std::swap(list[0], list[1]);
    for (int32_t j = 4; j >= 2; --j) {
      if (j < entries && list[j] != nullptr) ReleaseRefPicture(list[j]);
    }
    iAvailableRefInSpatialPic = 1;
  }
  if (list[0] != nullptr) ReleaseRefPicture(list[0]);
}

// Keeps entry j + 1 in step with long_list[j]: a source whose long-term reference is gone is
// released, then the coded source takes the entry of the index just marked.
void CWelsPreProcessScreen::UpdateSrcPicListLtr(SPicture*, int32_t layer, SPicture** long_list) {
  SPicture** list = pSpatialPic[layer];
  const int32_t entries = uiSpatialPicCount[layer];
  for (int32_t j = 0; j < 16 && j + 1 < entries; ++j) {
    const SPicture* ltr = long_list[j];
    if (list[j + 1] != nullptr && !(ltr != nullptr && ltr->bUsedAsRef && ltr->bIsLongRef)) ReleaseRefPicture(list[j + 1]);
  }
  const int32_t k = pEncCtx->pVaa->uiMarkLongTermPicIdx;
  // Index 1 swaps entries 0 and 2. An index past the list moves nothing, and the picture at entry
  // 0 is released either way.
  if (k + 1 < entries) std::swap(list[0], list[k + 1]);
  iAvailableRefInSpatialPic = 16;
  if (list[0] != nullptr) ReleaseRefPicture(list[0]);
}

}  // namespace wels
