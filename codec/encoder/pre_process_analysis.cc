// The per-frame analysis of each layer's source picture through the
// picture-processing methods 6 to 10, into the analysis record.

#include <string.h>

#include "codec/api/codec_app_def.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/processing/video_processing.h"
#include "codec/processing/vp_params.h"

namespace wels {
namespace {

// The source-list entry each GOP position is analysed against, by GOP
// stages.
constexpr uint8_t kAnalysisRefIndex[4][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 2, 0, 1, 1, 2},
};

// Wraps the picture's buffers without copying, so the map is valid only as long as the picture.
// Only the luma plane is filled although the format says I420. A null picture gives an all-zero
// map, which is how AnalyzePictureComplexity can be called without a reference.
WelsVP::VpPicture LumaMap(const SPicture* picture) {
  WelsVP::VpPicture map{};
  if (picture == nullptr) return map;
  map.pPixel[0] = picture->pData[0];
  map.iSizeInBits = 8;
  map.iStride[0] = picture->iLineSize[0];
  map.sRect.iRectWidth = picture->iWidthInPixel;
  map.sRect.iRectHeight = picture->iHeightInPixel;
  map.eFormat = WelsVP::kVpFormatI420;
  return map;
}

// Adds the two chroma planes for background detection. Unlike LumaMap it reads the picture
// unconditionally, so the caller must pass a real one.
WelsVP::VpPicture FullMap(const SPicture* picture) {
  WelsVP::VpPicture map = LumaMap(picture);
  for (int32_t p = 1; p < 3; ++p) {
    map.pPixel[p] = picture->pData[p];
    map.iStride[p] = picture->iLineSize[p];
  }
  return map;
}

// The reference whose macroblock types feed the complexity analysis.
uint32_t* RefMbTypeSource(const sWelsEncCtx* context, uint32_t* current) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const SRefList* list = context->ppRefPicListExt[context->uiDependencyId];
  if (list == nullptr) return current;
  const int32_t t = context->uiTemporalId;
  const SLTRState& ltr = context->pLtr[context->uiDependencyId];
  // With the encoder's own initiative and marking on, the first long-term reference present is
  // taken; on a recovery request alone it must also be one the receiver confirmed.
  const bool initiative = param->bEncInitiativeLTR && ltr.bLtrMarkingFlag;
  if (param->bEnableLongTermReference && t == 0 && (ltr.bLtrRecoveryRequested || initiative)) {
    for (int32_t i = 0; i < list->uiLongRefCount && i < kRefListSize; ++i) {
      const SPicture* ref = list->pLongRefList[i];
      if (ref != nullptr && (ref->uiRecieveConfirmed == 1 || initiative)) return ref->uiRefMbType;
    }
    // When no long-term reference qualifies, the short-term list is not tried; the pointer already
    // in the setup stays.
    return current;
  }
  for (int32_t i = 0; i < list->uiShortRefCount && i < kMaxShortRefCount; ++i) {
    const SPicture* ref = list->pShortRefList[i];
    // The temporal id test keeps a picture from a higher temporal layer from being chosen: at t =
    // 1 a reference with id 2 is passed over and the search goes on.
    if (ref != nullptr && ref->bUsedAsRef && ref->iPoc >= 0 && ref->uiTemporalId <= t) return ref->uiRefMbType;
  }
  return current;
}

}  // namespace

// A null pLtr counts as no request. Source analysis and scene change detection both ask here, so
// they switch to the long-term source under the same condition.
bool CWelsPreProcess::LtrRecoveryPending(const sWelsEncCtx* context, int32_t layer) {
  return context->pLtr != nullptr && context->pLtr[layer].bLtrRecoveryRequested;
}

// Measures the current luma against the reference luma. The results go into the shared
// sVaaCalcInfo, which background detection, adaptive quantization and the complexity analysis read
// later, so this has to run before them.
void CWelsPreProcess::VaaCalculation(SPicture* current, SPicture* reference, bool ssd, bool variance,
                                     bool background) {
  WelsVP::VaaCalcInfo& calc = pEncCtx->pVaa->sVaaCalcInfo;
  calc.pCurY = current->pData[0];
  calc.pRefY = reference->pData[0];
  // The three flags select the optional statistics; their order here is variance, background, ssd,
  // which differs from the order of this method's parameters.
  WelsVP::VaaSetup setup = {variance, background, ssd, &calc};
  pVpInterface->Set(WelsVP::kVpMethodVaaCalculation, &setup);
  WelsVP::VpPicture cur = LumaMap(current), ref = LumaMap(reference);
  pVpInterface->Process(WelsVP::kVpMethodVaaCalculation, &cur, &ref);
}

void CWelsPreProcess::BackgroundDetection(SPicture* current, SPicture* reference, bool detect) {
  SVAAFrameInfo* vaa = pEncCtx->pVaa;
  // With detection off the flags must still be cleared, because the complexity analysis is handed
  // the same array and would otherwise see those of an earlier picture. There is one byte per
  // macroblock, with partial ones rounded up: 1280x720 gives 80 * 45 = 3600.
  if (!detect) {
    const int32_t mbs = ((current->iHeightInPixel + 15) / 16) * ((current->iWidthInPixel + 15) / 16);
    memset(vaa->pVaaBackgroundMbFlag, 0, mbs);
    return;
  }
  vaa->iPicWidth = current->iWidthInPixel;
  vaa->iPicHeight = current->iHeightInPixel;
  vaa->iPicStride = current->iLineSize[0];
  vaa->iPicStrideUV = current->iLineSize[1];
  vaa->pRefY = reference->pData[0];
  vaa->pCurY = current->pData[0];
  vaa->pRefU = reference->pData[1];
  vaa->pCurU = current->pData[1];
  vaa->pRefV = reference->pData[2];
  vaa->pCurV = current->pData[2];
  // Detection works on the statistics VaaCalculation left in sVaaCalcInfo and writes its verdict
  // per macroblock into pVaaBackgroundMbFlag.
  WelsVP::BackgroundSetup setup = {vaa->pVaaBackgroundMbFlag, &vaa->sVaaCalcInfo};
  pVpInterface->Set(WelsVP::kVpMethodBackgroundDetection, &setup);
  WelsVP::VpPicture cur = FullMap(current), ref = FullMap(reference);
  pVpInterface->Process(WelsVP::kVpMethodBackgroundDetection, &cur, &ref);
}

void CWelsPreProcess::AdaptiveQuantization(SPicture* current, SPicture* reference) {
  WelsVP::AqSetup& aq = pEncCtx->pVaa->sAdaptiveQuantParam;
  aq.pCalcResult = &pEncCtx->pVaa->sVaaCalcInfo;
  // Zeroed before the run so that the average of the previous picture is not carried into this
  // one; Get fetches the new values only when Process succeeds.
  aq.fAverMotionTextureIndexToDeltaQp = 0;
  pVpInterface->Set(WelsVP::kVpMethodAdaptiveQuantization, &aq);
  WelsVP::VpPicture cur = LumaMap(current), ref = LumaMap(reference);
  if (pVpInterface->Process(WelsVP::kVpMethodAdaptiveQuantization, &cur, &ref) == WelsVP::kVpSuccess)
    pVpInterface->Get(WelsVP::kVpMethodAdaptiveQuantization, &aq);
}

int32_t CWelsPreProcess::AnalyzeSpatialPic(sWelsEncCtx* context, int32_t d) {
  // The interface comes with the first frame's pictures.
  if (pVpInterface == nullptr) return 0;
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SVAAFrameInfo* vaa = context->pVaa;
  WelsVP::VaaCalcInfo& calc = vaa->sVaaCalcInfo;
  // Background detection compares with a reference, so it applies to P pictures only. On other
  // pictures the flag is false and the detection call merely clears the macroblock flags.
  const bool background = param->bEnableBackgroundDetection && context->eSliceType == kSliceTypeP;
  const bool variance = param->bEnableAdaptiveQuant || (param->iRCMode > 0 && context->eSliceType == kSliceTypeI);
  // The last source in use is the current picture; entries from uiPicsInUse[d] onwards hold the
  // long-term sources, which is why the recovery index below is added to that count.
  SPicture* current = pSpatialPic[d][uiPicsInUse[d] - 1];
  const int32_t stages = param->iGopStages < 0 ? 0 : param->iGopStages > 3 ? 3 : param->iGopStages;
  // The mask with uiGopSize - 1 gives the position in the GOP, and & 7 keeps it inside the table's
  // eight columns. With 3 stages and a GOP of 8, coding index 11 is position 3 and selects entry
  // 2.
  int32_t r = kAnalysisRefIndex[stages][param->sLayerInternals[d].iCodingIndex & (param->uiGopSize - 1) & 7];
  // During recovery the analysis must use the source of the valid long-term picture, not the one
  // the GOP position suggests.
  if (context->uiTemporalId == 0 && LtrRecoveryPending(context, context->uiDependencyId)) r = vaa->uiValidLongTermPicIdx + uiPicsInUse[d];
  // The index follows receiver feedback: one outside the list is not used.
  if (r >= uiSpatialPicCount[d]) return 0;
  calc.iIntraBlockSize = param->iVaaIntraSadBlockSize;
  calc.iIntraCostSwitch = param->iVaaIntraSadMode;
  if (IsScreen()) {
    // The source of the reference the scene change chose (a scene long-term
    // one for a scene picture); before any choice, entry 0: the picture itself.
    SPicture* reference =
        CandidatePicture(context->bCurFrameSceneLtr ? vaa->sBestSceneLtrCandidates[0] : vaa->sBestRefCandidates[0]);
    // No candidate found: fall back to the first source of layer 0 so that the calls below get a
    // picture.
    if (reference == nullptr) reference = pSpatialPic[0][0];
    calc.fQuantStrength = 0.2f;
    VaaCalculation(current, reference, false, variance, background);
    if (param->bEnableBackgroundDetection)
      BackgroundDetection(current, reference, background && reference->iPictureType != kSliceTypeI);
    if (param->bEnableAdaptiveQuant) AdaptiveQuantization(current, reference);
    return 0;
  }
  SPicture* reference = pSpatialPic[d][r];
  calc.fQuantStrength = param->fVaaIntraSadFactor;
  // The calculation may be skipped only when neither background detection nor adaptive
  // quantization needs its results.
  if (!param->bEnableBackgroundDetection && !param->bEnableAdaptiveQuant && param->bSkipVaaCalculation) return 0;
  // The squared differences are requested only when the chosen reference shares its luma buffer
  // with the last picture, the same picture adaptive quantization uses below as its reference.
  const bool ssd = param->bEnableAdaptiveQuant && pLastPicture[d][0] != nullptr &&
                   reference->pData[0] == pLastPicture[d][0]->pData[0];
  VaaCalculation(current, reference, ssd, variance, background);
  if (param->bEnableBackgroundDetection)
    BackgroundDetection(current, reference, background && reference->iPictureType != kSliceTypeI);
  // Works on the stored pair instead of current and reference: PreprocessSpatialLayers puts the
  // layer's newest source in slot 1, and slot 0 is the last picture. Both must exist.
  if (param->bEnableAdaptiveQuant && pLastPicture[d][0] != nullptr && pLastPicture[d][1] != nullptr)
    AdaptiveQuantization(pLastPicture[d][1], pLastPicture[d][0]);
  return 0;
}

// Feeds rate control with the complexity of the picture, for the whole frame or per group of
// macroblocks. It relies on the statistics and background flags AnalyzeSpatialPic left in the
// analysis record, and writes through pointers into the arrays of layer d's rate control state.
void CWelsPreProcess::AnalyzePictureComplexity(sWelsEncCtx* context, SPicture* current, SPicture* reference,
                                               int32_t d, bool background) {
  if (pVpInterface == nullptr) return;
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  WelsVP::VpPicture cur = LumaMap(current), ref = LumaMap(reference);
  if (IsScreen()) {
    if (context->eSliceType != kSliceTypeP && context->eSliceType != kSliceTypeI) return;
    memset(rc.pGomAnalysisCount, 0, rc.iGomCount * sizeof(int32_t));
    memset(rc.pGomAnalysisCmplx, 0, rc.iGomCount * sizeof(int32_t));
    WelsVP::ScreenComplexitySetup& setup = context->pVaa->sComplexityScreenParam;
    // Starts from a blank setup so that no result of an earlier picture remains if the analysis
    // fails.
    setup = WelsVP::ScreenComplexitySetup{};
    setup.pGomComplexity = rc.pGomAnalysisCmplx;
    setup.iGomNum = rc.iGomCount;
    setup.iIdrFlag = context->eSliceType == kSliceTypeI;
    const int32_t mb_width = current->iWidthInPixel / 16;
    // Whole macroblock rows per group: at width 1280 a row has 80 macroblocks, so a group of 160
    // gives 2. A picture narrower than 16 would divide by zero and gets 0.
    setup.iMbRowInGom = mb_width > 0 ? rc.iNumMbInEachGom / mb_width : 0;
    pVpInterface->Set(WelsVP::kVpMethodComplexityAnalysisScreen, &setup);
    if (pVpInterface->Process(WelsVP::kVpMethodComplexityAnalysisScreen, &cur, &ref) == WelsVP::kVpSuccess)
      pVpInterface->Get(WelsVP::kVpMethodComplexityAnalysisScreen, &setup);
    return;
  }
  if (param->bSkipVaaCalculation) return;
  int32_t mode;
  // Quality mode measures only P pictures, with one figure for the frame. Bitrate and timestamp
  // modes measure each group, by SAD for P pictures and by variance for others, as a picture
  // without a reference has no SAD. Every other combination needs no analysis.
  if (param->iRCMode == RC_QUALITY_MODE && context->eSliceType == kSliceTypeP) {
    mode = WelsVP::kComplexityFrameSad;
  } else if ((param->iRCMode == RC_BITRATE_MODE || param->iRCMode == RC_TIMESTAMP_MODE)) {
    mode = context->eSliceType == kSliceTypeP ? WelsVP::kComplexityGomSad : WelsVP::kComplexityGomVar;
  } else {
    return;
  }
  WelsVP::ComplexitySetup& setup = context->pVaa->sComplexityAnalysisParam;
  setup.iComplexityAnalysisMode = mode;
  setup.iCalcBgd = background;
  setup.iMbNumInGom = rc.iNumMbInEachGom;
  setup.iFrameComplexity = 0;
  setup.pGomComplexity = rc.pGomAnalysisCmplx;
  setup.pGomForegroundBlockNum = rc.pGomAnalysisCount;
  setup.pBackgroundMbFlag = context->pVaa->pVaaBackgroundMbFlag;
  setup.pCalcResult = &context->pVaa->sVaaCalcInfo;
  // Without a reference the pointer from the previous call stays in the setup. With one,
  // RefMbTypeSource replaces it, or hands the same pointer back if no listed reference fits.
  if (reference != nullptr) setup.uiRefMbType = RefMbTypeSource(context, setup.uiRefMbType);
  memset(rc.pGomAnalysisCmplx, 0, rc.iGomCount * sizeof(int32_t));
  // The frame mode leaves the per-group counts as they were; only the group modes start them from
  // zero.
  if (mode != WelsVP::kComplexityFrameSad) memset(rc.pGomAnalysisCount, 0, rc.iGomCount * sizeof(int32_t));
  pVpInterface->Set(WelsVP::kVpMethodComplexityAnalysis, &setup);
  if (pVpInterface->Process(WelsVP::kVpMethodComplexityAnalysis, &cur, &ref) == WelsVP::kVpSuccess)
    pVpInterface->Get(WelsVP::kVpMethodComplexityAnalysis, &setup);
}

}  // namespace wels
