// Rate control per picture and per macroblock: the target bits, the
// picture QP from the complexity models, the QP of every group of
// macroblocks and of each macroblock, and the accounting after a picture.

#include <math.h>
#include <string.h>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/chroma_qp.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_segment.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

int32_t ClampQp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }  // lo wins

SWelsSvcRc& LayerRc(sWelsEncCtx* context) { return context->pWelsSvcRc[context->uiDependencyId]; }
// Follows uiDependencyId and uiTemporalId, so both must already describe the current picture when
// the routines here run.
SRcTemporal& TemporalRc(sWelsEncCtx* context) { return LayerRc(context).pTemporalOverRc[context->uiTemporalId]; }
bool IsIntra(const sWelsEncCtx* context) { return context->eSliceType == kSliceTypeI; }

// Screen content has its own complexity analysis; the ratio to a running mean holds only while the
// usage type stays the same.
int64_t FrameComplexity(const sWelsEncCtx* context) {
  const SVAAFrameInfo* vaa = context->pVaa;
  return context->pSvcParam->iUsageType == SCREEN_CONTENT_REAL_TIME ? vaa->sComplexityScreenParam.iFrameComplexity
                                                                     : vaa->sComplexityAnalysisParam.iFrameComplexity;
}

float AverageAqOffset(const sWelsEncCtx* context) {
  return context->pVaa->sAdaptiveQuantParam.fAverMotionTextureIndexToDeltaQp;
}

// Complexity ratio of this picture to the running mean, 80..120 percent.
int64_t ComplexityRatio(int64_t complexity, int64_t mean) {
  // Rounded to the nearest percent: 90 against a mean of 100 gives 90, and 300 against 200 gives
  // 150, cut to 120. With a zero mean, zero complexity gives 80 and any positive one 120.
  int64_t r = mean != 0 ? (complexity * 100 + mean / 2) / mean : complexity * 100;
  return r < 80 ? 80 : r > 120 ? 120 : r;
}

// The model is a quantiser step times bits, so dividing by the target bits gives the step expected
// to meet them; the ratio is in percent, hence the 100. Ratio 120, model 2000000 and target 50000
// give 242500000 / 5000000 = 48. A zero target skips the division.
int32_t QStepFor(int64_t ratio, int64_t model, int32_t target) {
  return static_cast<int32_t>(target != 0 ? (ratio * model + 50 * int64_t{target}) / (100 * int64_t{target})
                                          : ratio * model);
}

// Gives a P picture its weight's share of the bits left in the window, within the temporal layer's
// limits, and takes that weight off the window. With 800000 bits left, weight 300 and 1600
// remaining, the target is 150000. It changes iRemainingWeights, so each call counts as one
// picture.
void CalcTargetBits(sWelsEncCtx* context) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SWelsSvcRc& rc = LayerRc(context);
  SRcTemporal& tl = TemporalRc(context);
  const int32_t p = rc.iFrameIndexInWindow;
  const int32_t highest = param->sLayerInternals[context->uiDependencyId].iHighestTemporalId;
  int32_t w = tl.iTlWeight;
  rc.iBudgetState = 0;
  if (param->bTlWeightAlt && (param->iUsageType == 0 || param->iUsageType == 1)) w = tl.iTlWeightAlt;
  if (param->bTlWeightShift && highest == 2 && param->iUsageType == 0) {
    // Masking out bit 2 pairs the positions: 1 and 5 lose 150, 3 and 7 gain 150, so the shifts
    // cancel over positions 0 to 7.
    if ((p & ~4) == 1) w -= 150;
    if ((p & ~4) == 3) w += 150;
  }
  if (param->bTlWeightT0Boost && highest == 2 && param->iUsageType == 0) {
    // Moves 100 from position 4 to position 0, again leaving the total over the window unchanged.
    if (p == 0) w += 100;
    if (p == 4) w -= 100;
  }
  if (IsIntra(context)) {
    // An intra picture gets a fixed four frames' worth of bits whatever the window has left. Its
    // weight is still taken off below, so the P pictures after it share the rest by the right
    // total.
    rc.iTargetBits = 4 * rc.iBitsPerFrame;
    // State 2 marks an overspent budget: CalcPictureQp then raises the QP from the last one, and
    // CalcGomQp may hold back its step down.
    if (rc.iRemainingBits < 0 && param->bRCFastConverge) rc.iBudgetState = 2;
    rc.iRemainingWeights -= w;
    return;
  }
  const int32_t weights = rc.iRemainingWeights;
  const int64_t remaining = rc.iRemainingBits;
  int64_t target;
  // When this weight covers all that remains, the picture takes the whole remainder, which also
  // serves a remaining weight of zero or less.
  if (w >= weights)
    target = remaining;
  else if (weights != 0)
    target = (remaining * w + weights / 2) / weights;
  else
    target = remaining * w;
  // Tested before the clamp below, which can lift a negative target to the layer's minimum and
  // hide the overspending.
  if (target <= 0 && param->iRCMode == RC_BITRATE_MODE && !param->bEnableFrameSkip) rc.iBudgetState = 2;
  rc.iTargetBits = static_cast<int32_t>(target < tl.iMinBitsTl ? tl.iMinBitsTl : target > tl.iMaxBitsTl ? tl.iMaxBitsTl : target);
  rc.iRemainingWeights -= w;
}

// Timestamp mode's target comes from the stream's bit rate, bounded by the room left in the skip
// buffer, and leaves the window's weights alone.
void CalcTargetBitsTimeStamp(sWelsEncCtx* context) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  SWelsSvcRc& rc = LayerRc(context);
  SRcTemporal& tl = TemporalRc(context);
  const float fps = param->sSpatialLayers[d].fFrameRate;
  const int32_t bitrate = param->sSpatialLayers[d].iSpatialBitrate;
  const int32_t room = static_cast<int32_t>(rc.iBufferSizeSkip - rc.iBufferFullnessSkip);
  rc.iBudgetState = 0;
  // A full buffer leaves no range to clamp into, so the picture gets the layer's minimum and the
  // overspent state.
  if (room <= 0) {
    rc.iBudgetState = 2;
    rc.iTargetBits = tl.iMinBitsTl;
    if (!IsIntra(context)) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
                   "iMaxTh = %d,pWelsSvcRc->iTargetBits = %d,pWelsSvcRc->iBufferSizeSkip = %d, "
                   "pWelsSvcRc->iBufferFullnessSkip= %ld",
                   room, rc.iTargetBits, static_cast<int32_t>(rc.iBufferSizeSkip),
                   static_cast<long>(rc.iBufferFullnessSkip));
    }
    return;
  }
  // The two forms meet at 8 fps, where 2 * room / fps is also a quarter of the room. At 20 fps a
  // room of 80000 gives a minimum of 8000.
  const int32_t min_th = fps < 8 ? static_cast<int32_t>(room * 0.25) : static_cast<int32_t>(2 * room / fps);
  int32_t max_th, target;
  if (IsIntra(context)) {
    max_th = 3 * room / 4;
    // Four frames' worth of bits, or one below 5 fps. At 600000 bit/s and 20 fps that is 120000,
    // which a room of 80000 cuts to its three quarters, 60000.
    target = fps < 5 ? static_cast<int32_t>(bitrate / fps) : static_cast<int32_t>(bitrate / fps * 4);
    WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
                 "iMaxTh = %d,iMinTh = %d,pWelsSvcRc->iTargetBits = %d,pWelsSvcRc->iBufferSizeSkip = %d, "
                 "pWelsSvcRc->iBufferFullnessSkip= %ld",
                 max_th, min_th, target, static_cast<int32_t>(rc.iBufferSizeSkip),
                 static_cast<long>(rc.iBufferFullnessSkip));
  } else {
    const int32_t gop = 1 << param->sLayerInternals[d].iDecompositionStages;
    // Weights count in 2000ths of the bits of one group of pictures. With 30000 bits a frame, a
    // group of 4 and weight 600, the target is 72001000 / 2000 = 36000.
    target = static_cast<int32_t>((static_cast<int64_t>(bitrate / fps) * gop * tl.iTlWeight + 1000) / 2000);
    // A P picture may use at most half the room, against three quarters for an intra one.
    max_th = room >> 1;
    WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
                 "iMaxTh = %d,iMinTh = %d,pWelsSvcRc->iTargetBits = %d,pWelsSvcRc->iBufferSizeSkip = %d, "
                 "pWelsSvcRc->iBufferFullnessSkip= % ld",
                 max_th, min_th, target, static_cast<int32_t>(rc.iBufferSizeSkip),
                 static_cast<long>(rc.iBufferFullnessSkip));
  }
  rc.iTargetBits = ClampQp(target, min_th, max_th);
}

// Chooses an intra picture's QP: from a table for the first one, later from the intra complexity
// model and iTargetBits, so the target must be computed first. It also leaves the range in which
// CalcGomQp may move and the QP the first P picture of a temporal layer starts from.
void CalcIdrQp(sWelsEncCtx* context) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const int32_t d = context->uiDependencyId;
  SWelsSvcRc& rc = LayerRc(context);
  const SRcTemporal& tl = TemporalRc(context);
  static constexpr double kThresholds[4][3] = {{0.5, 0.75, 1.0}, {0.2, 0.3, 0.4}, {0.05, 0.09, 0.13}, {0.03, 0.06, 0.1}};
  static constexpr int32_t kWindow[4][2] = {{25, 37}, {24, 36}, {23, 35}, {22, 34}};
  static constexpr int32_t kFirstQp[4][4] = {{28, 26, 24, 22}, {30, 28, 26, 24}, {32, 30, 28, 26}, {34, 32, 30, 28}};
  const int64_t w = param->sSpatialLayers[d].iVideoWidth, h = param->sSpatialLayers[d].iVideoHeight;
  const double fps = param->sLayerInternals[d].fOutputFrameRate;
  // Bits per pixel; an unusable frame rate or size falls back to 0.1 rather than dividing by zero.
  const double bpp = fps > 1e-6 && w != 0 && h != 0 ? param->sSpatialLayers[d].iSpatialBitrate / (w * fps * h) : 0.1;
  const int64_t area = w * h;
  const int32_t k = w == 0 || h == 0 ? 0 : area <= 28800 ? 0 : area <= 115200 ? 1 : area <= 460800 ? 2 : 3;
  int32_t j = 3;
  // Thresholds rise along a row, so counting down leaves the lowest one not below bpp, and j stays
  // 3 above them all. For 640x360 at 600000 bit/s and 30 fps, k is 2 and bpp about 0.087, so j is
  // 1: first QP 30, window 24 to 36.
  for (int32_t i = 2; i >= 0; --i) {
    if (kThresholds[k][i] >= bpp) j = i;
  }
  // Moves a window end into the layer's QP range; the minimum wins if the range is reversed.
  const auto bound = [&rc](int32_t v) { return rc.iMinQp > v ? rc.iMinQp : (v < rc.iMaxQp ? v : rc.iMaxQp); };
  int32_t lo = bound(kWindow[j][0]), hi = bound(kWindow[j][1]);
  int32_t qp;
  if (rc.iIntraFrameCount == 0) {
    qp = kFirstQp[k][j];
  } else {
    // The model was learned on iIntraMbNum macroblocks; after a size change it is scaled to the
    // new count, so 396 growing to 1584 multiplies it by four.
    if (rc.iNumberMbFrame != rc.iIntraMbNum && rc.iIntraMbNum != 0) {
      rc.iIntraCmplx = rc.iIntraCmplx * rc.iNumberMbFrame / rc.iIntraMbNum;
    }
    const int64_t ratio = ComplexityRatio(FrameComplexity(context), rc.iIntraCmplxMean);
    rc.iQStep = QStepFor(ratio, rc.iIntraCmplx, rc.iTargetBits);
    qp = RcConvertQStep2Qp(rc.iQStep);
  }
  rc.iInitialQp = qp;
  if (param->bRCFastConverge) {
    // Fast convergence replaces the table's window with the temporal layer's range, and while the
    // window is overspent it does not let the QP drop below the last picture's average.
    lo = tl.iMinQpTl;
    hi = tl.iMaxQpTl;
    if (rc.iRemainingBits < 0 && qp < rc.iAverageFrameQp) qp = rc.iAverageFrameQp;
  }
  // Takes out the average adaptive offset, rounding to the nearest: QP 30 with an average of 1.5
  // becomes 2900 / 100 = 29.
  if (param->bEnableAdaptiveQuant && !param->bRCFastConverge)
    qp = static_cast<int32_t>((100 * qp - 100 * AverageAqOffset(context) + 50) / 100);
  qp = ClampQp(qp, lo, hi);
  rc.iInitialQp = context->iGlobalQp = rc.iLastLumaQp = qp;
  // Derived again from the clamped QP, so that step and QP agree.
  rc.iQStep = RcQpToQStep(qp);
  const int32_t diff = param->bRCFastConverge ? param->iQpFrameDiff : 3;
  rc.iMinFrameQp = ClampQp(qp - diff, lo, hi);
  rc.iMaxFrameQp = ClampQp(qp + diff, lo, hi);
}

// Chooses a P picture's QP from the temporal layer's model, or from the last QP when there is no
// model yet, the budget is overspent or fast convergence runs with a single slice. The result is
// held near the last QP and then shifted for adaptive quantisation. It must run after the target
// bits, which also set iBudgetState.
void CalcPictureQp(sWelsEncCtx* context) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SWelsSvcRc& rc = LayerRc(context);
  SRcTemporal& tl = TemporalRc(context);
  const int32_t tid = context->uiTemporalId;
  const int32_t last = rc.iLastLumaQp;
  const int32_t p = rc.iFrameIndexInWindow;
  // The previous picture's temporal layer; at position 0 that is the last entry of the window
  // before.
  const int32_t prev_tid = rc.uiTemporalIdOfFrame[p == 0 ? kRcWindowFrames - 1 : p - 1];
  // Shifts the allowed QP range with the temporal layer, with an extra step when leaving or
  // entering layer 0: from 0 to 2 gives 3, from 2 to 0 gives -3, from 1 to 2 gives 1.
  int32_t c = tid - prev_tid;
  if (prev_tid == 0 && tid != 0) ++c;
  if (prev_tid > 0 && tid == 0) --c;
  int32_t qp;
  // No P picture of this temporal layer has been coded, so its model is empty; the intra picture's
  // QP stands in, without the layer shift.
  if (tl.iPFrameNum == 0) {
    qp = rc.iInitialQp;
    c = 0;
  } else if (rc.iBudgetState == 2) {
    qp = last + 3;
  } else if (param->bRCFastConverge && param->sSpatialLayers[0].sSliceArgument.uiSliceMode == SM_SINGLE_SLICE) {
    qp = last;
  } else {
    const int64_t complexity = FrameComplexity(context);
    const int64_t ratio = ComplexityRatio(complexity, tl.iFrameCmplxMean);
    rc.iQStep = QStepFor(ratio, tl.iLinearCmplx, rc.iTargetBits);
    qp = RcConvertQStep2Qp(rc.iQStep);
    WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
                 "iCmplxRatio = %d,frameComplexity = %ld,iFrameCmplxMean = %ld,iQStep = %d,iLumaQp = %d",
                 static_cast<int32_t>(ratio), static_cast<long>(complexity), static_cast<long>(tl.iFrameCmplxMean),
                 rc.iQStep, qp);
  }
  const int32_t down = param->bRCFastConverge ? param->iQpFrameDiff : rc.iFrameDeltaQpLower;
  const int32_t up = param->bRCFastConverge ? param->iQpFrameDiff : rc.iFrameDeltaQpUpper;
  // Centred on the last QP, not the new one, which limits the change between pictures. With a last
  // QP of 30, steps of 2 down and 5 up and a shift of 3, the range is 31 to 38.
  rc.iMinFrameQp = ClampQp(last - down + c, tl.iMinQpTl, tl.iMaxQpTl);
  rc.iMaxFrameQp = ClampQp(last + up + c, tl.iMinQpTl, tl.iMaxQpTl);
  qp = ClampQp(qp, rc.iMinFrameQp, rc.iMaxFrameQp);
  if (param->bEnableAdaptiveQuant) {
    WelsVP::VaaCalcInfo& calc = context->pVaa->sVaaCalcInfo;
    if (param->bEnableMbtreeQp) {
      // The arrays hold this picture's macroblocks; after a change to a
      // smaller size the old count would pass their end.
      if (tid == param->iTemporalLayerNum - 1 && calc.pMbtreeQp != nullptr) {
        // Pictures of the highest temporal layer take no tree offsets. Array and average are
        // cleared together, since the picture QP subtracts the average and CalcMbQp adds the
        // macroblock's own value.
        memset(calc.pMbtreeQp, 0, rc.iNumberMbFrame * sizeof(float));
        calc.fMbtreeQpAverage = 0;
      }
      const float m = calc.fMbtreeQpAverage;
      // The range moves down by the average along with the QP; CalcMbQp moves it back up by each
      // macroblock's own offset.
      rc.iMinFrameQp = ClampQp(static_cast<int32_t>(rc.iMinFrameQp - m), tl.iMinQpTl, tl.iMaxQpTl);
      rc.iMaxFrameQp = ClampQp(static_cast<int32_t>(rc.iMaxFrameQp - m), tl.iMinQpTl, tl.iMaxQpTl);
      qp = static_cast<int32_t>((100 * qp - 100 * m + 50) / 100);
    }
    if (!param->bRCFastConverge) {
      const float a = AverageAqOffset(context);
      // Even after the average offset the QP would pass the layer's maximum, so the offsets are
      // dropped for the whole picture: the array is zeroed and the average is not applied.
      if (qp - a > tl.iMaxQpTl) {
        if (calc.pDeltaQp != nullptr) memset(calc.pDeltaQp, 0, rc.iNumberMbFrame * sizeof(float));
        qp = ClampQp(qp, rc.iMinFrameQp, rc.iMaxFrameQp);
      } else {
        if (param->iUsageType != SCREEN_CONTENT_REAL_TIME)
          rc.iMinFrameQp = ClampQp(static_cast<int32_t>(rc.iMinFrameQp + a), tl.iMinQpTl, tl.iMaxQpTl);
        // A positive average narrows the range from both ends, except that screen content keeps
        // its lower one. For 27 to 33, QP 30 and an average of 1.5, the range becomes 28 to 31 and
        // the QP 29.
        rc.iMaxFrameQp = ClampQp(static_cast<int32_t>(rc.iMaxFrameQp - a), tl.iMinQpTl, tl.iMaxQpTl);
        qp = ClampQp(static_cast<int32_t>((100 * qp - 100 * a + 50) / 100), rc.iMinFrameQp, rc.iMaxFrameQp);
      }
    }
  }
  // The base for the next picture until UpdatePictureQpBits replaces it with the average QP really
  // used.
  rc.iLastLumaQp = context->iGlobalQp = qp;
  rc.iQStep = RcQpToQStep(qp);
}

// Every slice of the layer.
template <typename Each>
void ForEachSlice(sWelsEncCtx* context, Each each) {
  // Stops at the smaller of the picture's slice count and iMaxSliceNum, so a count above the
  // layer's capacity is not followed.
  SDqLayer* layer = context->pCurDqLayer;
  const int32_t slices = SliceCountInFrame(layer);
  for (int32_t i = 0; i < slices && i < layer->iMaxSliceNum; ++i) each(&layer->ppSliceInLayer[i]->sSlicingOverRc);
}

// Clears the slices' counters for a new picture. The start, end and target set by
// WelsRcInitSliceTarget are cleared too, so that routine has to run afterwards.
void InitSliceInfo(sWelsEncCtx* context) {
  SWelsSvcRc& rc = LayerRc(context);
  const int32_t n = rc.iNumberMbFrame;
  // Kept in hundredths so that little is lost when slices multiply it back: 36000 bits over 1584
  // macroblocks give 2273, that is 22.73 bits each.
  rc.iBitsPerMbX100 = n != 0 ? static_cast<int32_t>((int64_t{rc.iTargetBits} * 100 + n / 2) / n) : rc.iTargetBits * 100;
  rc.bEnableGomQp = context->pSvcParam->iRCMode != 2 && context->pSvcParam->iRCMode != RC_OFF_MODE;
  ForEachSlice(context, [](SRcSlicing* s) {
    s->iTotalQpSlice = s->iTotalMbSlice = s->iFrameBitsSlice = s->iGomBitsSlice = 0;
    s->iStartMbSlice = s->iEndMbSlice = s->iTargetBitsSlice = 0;
    s->iZeroMvMbSlice = s->iAxialMvMbSlice = s->iDiagonalMvMbSlice = s->iNonInterMbSlice = 0;
  });
}

// Starts the slices' group QP at the picture QP, so it needs iGlobalQp already chosen.
void InitGom(sWelsEncCtx* context) {
  LayerRc(context).iAverageFrameQp = 0;
  const int32_t qp = context->iGlobalQp;
  ForEachSlice(context, [qp](SRcSlicing* s) {
    s->iGomIndex = 0;
    s->iGomQp = qp;
  });
}

// Corrects the slice's QP after a finished group by comparing the bits left with those the plan
// would have left. It reads the finished group's target, so it must run before CalcGomTarget sets
// the next one.
void CalcGomQp(sWelsEncCtx* context, SRcSlicing* s) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const SWelsSvcRc& rc = LayerRc(context);
  int32_t q = s->iGomQp;
  const int64_t left = int64_t{s->iTargetBitsSlice} - s->iFrameBitsSlice;
  if (left <= 0) {
    q += param->bRCFastConverge ? 8 : 2;
  } else {
    // The bits left before the group less its target: what should remain now. Zero or less means
    // the plan had spent everything, yet bits remain, so the QP drops by 2.
    const int64_t x = s->iGomBitsSlice + left - s->iGomTargetBits;
    if (x <= 0) {
      q -= 2;
    } else {
      // Actual over planned remainder, in ten-thousandths. With 10000 bits before the group, a
      // target of 1000 and 2000 spent, 8000 * 10000 / 9001 is 8887, one step up. From 9439 to
      // 10600 the QP stays as it is.
      const int64_t ratio = left * 10000 / (x + 1);
      if (ratio <= 8408)
        q += 2;
      else if (ratio <= 9438)
        q += 1;
      else if (ratio > 10600 && !(param->bRCFastConverge && rc.iBudgetState == 2))
        q -= 1;
    }
  }
  s->iGomQp = ClampQp(q, rc.iMinFrameQp, rc.iMaxFrameQp);
  // The next group's count starts here; the slice's total in iFrameBitsSlice runs on.
  s->iGomBitsSlice = 0;
}

// Sets the bits for the group about to be coded, from what its slice has left and the complexity
// of the groups.
void CalcGomTarget(sWelsEncCtx* context, SRcSlicing* s) {
  const SWelsSvcRc& rc = LayerRc(context);
  const int64_t left = int64_t{s->iTargetBitsSlice} - s->iFrameBitsSlice;
  const int32_t last = rc.iNumMbInEachGom > 0 ? s->iEndMbSlice / rc.iNumMbInEachGom : 0;
  if (left <= 0) {
    s->iGomTargetBits = 0;
    return;
  }
  // The last group takes all the bits left; returning here also keeps the divisor of the even
  // split below at 1 or more.
  if (s->iGomIndex >= last) {
    s->iGomTargetBits = static_cast<int32_t>(left);
    return;
  }
  // The layer below qualifies when it has the same groups for this
  // temporal layer.
  const int32_t d = context->uiDependencyId;
  const int32_t* complexity = rc.pGomAnalysisCmplx;
  if (d > 0) {
    const SWelsSvcCodingParam* param = context->pSvcParam;
    const SWelsSvcRc& below = context->pWelsSvcRc[d - 1];
    const int64_t here = int64_t{param->sSpatialLayers[d].iVideoWidth} * param->sSpatialLayers[d].iVideoHeight;
    const int64_t there = int64_t{param->sSpatialLayers[d - 1].iVideoWidth} * param->sSpatialLayers[d - 1].iVideoHeight;
    // Picture area over group size stands for the number of groups, so equal quotients mean that
    // one index names the same region in both layers.
    if (context->uiTemporalId <= param->sLayerInternals[d - 1].iDecompositionStages && rc.iNumMbInEachGom > 0 &&
        below.iNumMbInEachGom > 0 && here / rc.iNumMbInEachGom == there / below.iNumMbInEachGom)
      complexity = below.pGomAnalysisCmplx;
  }
  const int32_t g = s->iGomIndex;
  int64_t sum = 0;
  for (int32_t i = g + 1; i <= last && i < rc.iGomCount; ++i) sum += complexity[i];
  if (sum != 0) {
    // The share is the next entry's complexity over the sum of the entries after g: 300 of 1200
    // with 40000 bits left gives 10000.
    const int64_t next = g + 1 < rc.iGomCount ? complexity[g + 1] : 0;
    s->iGomTargetBits = static_cast<int32_t>((next * left + sum / 2) / sum);
  } else {
    // Without complexity figures the bits are split evenly over the remaining groups.
    const int32_t n = last - g;
    s->iGomTargetBits = static_cast<int32_t>((left + n / 2) / n);
  }
}

// Turns the group QP into the macroblock's own: under fast convergence by limiting the step from
// the last macroblock, otherwise by adding the analysis's offsets when adaptive quantisation is
// on.
void CalcMbQp(sWelsEncCtx* context, SMB* mb, SSlice* slice) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const SWelsSvcRc& rc = LayerRc(context);
  const SRcTemporal& tl = TemporalRc(context);
  int32_t q = slice->sSlicingOverRc.iGomQp;
  if (param->bRCFastConverge) {
    // The step from the last macroblock's QP stays in mb_qp_delta's range.
    const int32_t s = slice->uiLastMbQp;
    // From a last QP of 20, a group QP of 50 is cut to 45.
    q = s + ClampQp(q - s, -26, 25);
  } else if (param->bEnableAdaptiveQuant) {
    const WelsVP::VaaCalcInfo& calc = context->pVaa->sVaaCalcInfo;
    const float delta = calc.pDeltaQp != nullptr ? calc.pDeltaQp[mb->iMbIdx] : 0.0f;
    if (param->bEnableMbtreeQp && calc.pMbtreeQp != nullptr) {
      const float m = calc.pMbtreeQp[mb->iMbIdx];
      // The range moves with the tree offset, so the picture's narrow window does not cancel it;
      // the temporal layer's limits still hold.
      const int32_t lo = ClampQp(static_cast<int32_t>(rc.iMinFrameQp + m), tl.iMinQpTl, tl.iMaxQpTl);
      const int32_t hi = ClampQp(static_cast<int32_t>(rc.iMaxFrameQp + m), tl.iMinQpTl, tl.iMaxQpTl);
      q = ClampQp(static_cast<int32_t>(q + delta + m), lo, hi);
    } else {
      q = ClampQp(static_cast<int32_t>(q + delta), rc.iMinFrameQp, rc.iMaxFrameQp);
    }
  }
  // Clamped before the narrowing cast, where a negative QP would wrap to a large one.
  mb->uiLumaQp = static_cast<uint8_t>(ClampQp(q, 0, 51));
  mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, param->iChromaQpOffset);
}

void UpdatePictureQpBits(sWelsEncCtx* context, int32_t bits) {
  SWelsSvcRc& rc = LayerRc(context);
  if (!IsIntra(context) || context->pSvcParam->bRCFastConverge) {
    int64_t qp_sum = 0, mbs = 0, zero = 0, axial = 0, diagonal = 0, other = 0;
    ForEachSlice(context, [&](SRcSlicing* s) {
      qp_sum += s->iTotalQpSlice;
      mbs += s->iTotalMbSlice;
      zero += s->iZeroMvMbSlice;
      axial += s->iAxialMvMbSlice;
      diagonal += s->iDiagonalMvMbSlice;
      other += s->iNonInterMbSlice;
    });
    // The mean over the counted macroblocks, rounded: a sum of 305 over 10 gives 31. If none was
    // counted, the picture QP is used.
    rc.iAverageFrameQp = mbs > 0 ? static_cast<int32_t>((qp_sum * 100 + mbs * 50) / (mbs * 100)) : context->iGlobalQp;
    const int64_t m = rc.iNumberMbFrame;
    const auto percent = [m](int64_t v) { return static_cast<int32_t>(m > 0 ? (100 * v + m / 2) / m : 100 * v); };
    rc.iZeroMvPercent = percent(zero);
    rc.iAxialMvPercent = percent(axial);
    rc.iDiagonalMvPercent = percent(diagonal);
    rc.iNonInterPercent = percent(other);
  } else {
    rc.iAverageFrameQp = context->iGlobalQp;
  }
  rc.iFrameDqBits = bits;
  // The next picture's QP range is centred on this average rather than on the QP first planned.
  rc.iLastLumaQp = rc.iAverageFrameQp;
}

// Learns the intra model, step times bits, from the picture just coded. The first picture sets it
// outright; later ones enter with a weight of 20 percent, so 1000000 followed by 2000000 gives
// 1200000.
void UpdateIntraComplexity(sWelsEncCtx* context) {
  SWelsSvcRc& rc = LayerRc(context);
  const int64_t q = RcQpToQStep(rc.iAverageFrameQp);
  const int64_t x = q * rc.iFrameDqBits;
  const int64_t v = FrameComplexity(context);
  if (rc.iIntraFrameCount != 0) {
    rc.iIntraCmplx = (80 * rc.iIntraCmplx + 20 * x + 50) / 100;
    rc.iIntraCmplxMean = (80 * rc.iIntraCmplxMean + 20 * v + 50) / 100;
    rc.iIntraFrameCount = rc.iIntraFrameCount < 255 ? rc.iIntraFrameCount + 1 : 255;
  } else {
    rc.iIntraCmplx = x;
    rc.iIntraCmplxMean = v;
    rc.iIntraFrameCount = 1;
  }
  // Remembers the size the model belongs to, for CalcIdrQp to rescale it after a change.
  rc.iIntraMbNum = rc.iNumberMbFrame;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG, "RcUpdateIntraComplexity iFrameDqBits = %d,iQStep= %d,iIntraCmplx = %ld",
               rc.iFrameDqBits, rc.iQStep, static_cast<long>(rc.iIntraCmplx));
}

// The same running mean for P pictures, kept per temporal layer. The count iPFrameNum also tells
// CalcPictureQp whether the layer has a model, and it stops at 255.
void UpdateFrameComplexity(sWelsEncCtx* context) {
  SWelsSvcRc& rc = LayerRc(context);
  SRcTemporal& tl = TemporalRc(context);
  const int64_t q = RcQpToQStep(rc.iAverageFrameQp);
  const int64_t x = q * rc.iFrameDqBits;
  const int64_t v = FrameComplexity(context);
  if (tl.iPFrameNum != 0) {
    tl.iLinearCmplx = (80 * tl.iLinearCmplx + 20 * x + 50) / 100;
    tl.iFrameCmplxMean = (80 * tl.iFrameCmplxMean + 20 * v + 50) / 100;
    tl.iPFrameNum = tl.iPFrameNum < 255 ? tl.iPFrameNum + 1 : 255;
  } else {
    tl.iLinearCmplx = x;
    tl.iFrameCmplxMean = v;
    tl.iPFrameNum = 1;
  }
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
               "RcUpdateFrameComplexity iFrameDqBits = %d,iQStep= %d,pWelsSvcRc->iQStep= %d,pTOverRc->iLinearCmplx = %ld",
               rc.iFrameDqBits, static_cast<int32_t>(q), rc.iQStep, static_cast<long>(tl.iLinearCmplx));
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG, "iFrameCmplxMean = %ld,iFrameComplexity = %ld",
               static_cast<long>(tl.iFrameCmplxMean), static_cast<long>(v));
}

// The picture's QP average and bits, then the complexity model of its type.
void UpdateModels(sWelsEncCtx* context, int32_t bits) {
  // Comes first, because both models read the average QP and the bits it stores.
  UpdatePictureQpBits(context, bits);
  if (IsIntra(context))
    UpdateIntraComplexity(context);
  else
    UpdateFrameComplexity(context);
}

}  // namespace

// Prepares a picture in a fixed order: rate and window state, target bits, picture QP, then the
// slices. Each step reads what the one before has stored.
void WelsRcPictureInit(sWelsEncCtx* context, int64_t timestamp) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SWelsSvcRc& rc = LayerRc(context);
  rc.iContinualSkipFrames = 0;
  if (IsIntra(context) && rc.iIntraFrameCount == 0) WelsRcInitSequence(context);
  if (WelsRcCheckRateChange(context)) WelsRcUpdateBitrateFps(context);
  // The window is checked only at pictures of temporal layer 0, so the higher layers of a group of
  // pictures stay in the window it began in.
  if (context->uiTemporalId == 0) WelsRcCheckWindow(context, IsIntra(context));
  if (param->iRCMode == RC_TIMESTAMP_MODE) {
    CalcTargetBitsTimeStamp(context);
    rc.uiLastTimeStamp = timestamp;
  } else {
    CalcTargetBits(context);
  }
  // In bitrate mode an intra picture keeps one QP throughout unless fast convergence is on;
  // WelsRcMbInitGom reads this flag.
  rc.bMbLevelRc = param->iRCMode == RC_BITRATE_MODE && IsIntra(context) ? param->bRCFastConverge : 1;
  if (IsIntra(context))
    CalcIdrQp(context);
  else
    CalcPictureQp(context);
  InitSliceInfo(context);
  InitGom(context);
}

// Needs the bits per macroblock from InitSliceInfo. At 2273 hundredths, a slice of 396 macroblocks
// gets 900158 / 100 = 9001 bits. The end index is inclusive.
void WelsRcInitSliceTarget(SSlice* slice, int32_t bits_per_mb_x100) {
  SRcSlicing& s = slice->sSlicingOverRc;
  s.iStartMbSlice = slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice;
  s.iEndMbSlice = s.iStartMbSlice + slice->iSliceMbNum - 1;
  s.iTargetBitsSlice = static_cast<int32_t>((int64_t{bits_per_mb_x100} * slice->iSliceMbNum + 50) / 100);
}

void WelsRcMbInitGom(sWelsEncCtx* context, SMB* mb, SSlice* slice) {
  const SWelsSvcRc& rc = LayerRc(context);
  SRcSlicing& s = slice->sSlicingOverRc;
  // WelsRcMbInfoUpdate subtracts this position to find the macroblock's bits, so the two must
  // bracket the coding of the same macroblock.
  s.iMbStartBits = context->pFuncList->sEntropyHooks.pfGetBsPosition(slice);
  if (!rc.bMbLevelRc) {
    mb->uiLumaQp = static_cast<uint8_t>(ClampQp(context->iGlobalQp, 0, 51));
    mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, context->pSvcParam->iChromaQpOffset);
    return;
  }
  if (rc.iNumMbInEachGom > 0 && mb->iMbIdx % rc.iNumMbInEachGom == 0) {
    // The slice's first macroblock has no finished group to judge, so it gets a target only and
    // keeps the QP from InitGom.
    if (mb->iMbIdx != s.iStartMbSlice) {
      ++s.iGomIndex;
      CalcGomQp(context, &s);
    }
    CalcGomTarget(context, &s);
  }
  CalcMbQp(context, mb, slice);
}

void WelsRcMbInfoUpdate(sWelsEncCtx* context, SMB* mb, SSlice* slice) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SRcSlicing& s = slice->sSlicingOverRc;
  const int32_t bits = context->pFuncList->sEntropyHooks.pfGetBsPosition(slice) - s.iMbStartBits;
  s.iFrameBitsSlice += bits;
  s.iGomBitsSlice += bits;
  // A macroblock that cost no bits is left out of the QP average, except with adaptive
  // quantisation outside fast convergence.
  if (bits > 0 || (bits >= 0 && param->bEnableAdaptiveQuant && !param->bRCFastConverge)) {
    ++s.iTotalMbSlice;
    s.iTotalQpSlice += mb->uiLumaQp;
  }
  const int32_t x = mb->sMv[0].iMvX, y = mb->sMv[0].iMvY;
  // Block copy from the picture being coded carries vectors but refers to no earlier picture, so
  // it counts as non-inter.
  const bool inter = (mb->uiMbType & MB_TYPE_INTER_MASK) != 0 && !(slice->bIbcActive && slice->pRefPic == slice->pCodedPic);
  const bool plain = mb->uiMbType == MB_TYPE_SKIP || mb->uiMbType == MB_TYPE_16x16;
  if (!inter) {
    ++s.iNonInterMbSlice;
  } else if (x != 0 && y != 0) {
    ++s.iDiagonalMvMbSlice;
  } else if (plain && x == 0 && y == 0) {
    ++s.iZeroMvMbSlice;
  } else if (plain && ((x != 0 && (x < -200 || x > 200)) || (y != 0 && (y < -200 || y > 200)))) {
    // A vector along one axis counts only beyond 200 in either direction; shorter ones enter none
    // of the four counters.
    ++s.iAxialMvMbSlice;
  }
}

void WelsRcPictureInfoUpdate(sWelsEncCtx* context, int32_t layer_bytes) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SWelsSvcRc& rc = LayerRc(context);
  const int32_t bits = layer_bytes * 8;
  UpdateModels(context, bits);
  // Charges the picture to its window after the models have stored its bits; the next
  // CalcTargetBits shares out what is left and may find it negative.
  rc.iRemainingBits -= rc.iFrameDqBits;
  if (param->bEnableFrameSkip) WelsRcVbvUpdate(context);
  if (param->iPaddingFlag) WelsRcUpdatePadding(context);
  ++rc.iFrameIndexInWindow;
}

void WelsRcPictureInfoUpdateTimeStamp(sWelsEncCtx* context, int32_t layer_bytes) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SWelsSvcRc& rc = LayerRc(context);
  const int32_t bits = layer_bytes * 8;
  UpdateModels(context, bits);
  rc.iRemainingBits -= bits;
  // The fullness grows here whether or not frame skipping is enabled, since the next target is
  // computed from the room left in this buffer.
  rc.iBufferFullnessSkip += bits;
  if (param->iPaddingFlag) WelsRcUpdatePadding(context);
  ++rc.iFrameIndexInWindow;
}

void WelsRcFrameLog(sWelsEncCtx* context, int64_t timestamp, int32_t layer_bytes) {
  SWelsSvcRc& rc = LayerRc(context);
  // Averages the new picture's bits with the prediction so far: 40000 and 20000 give 30000. Zero
  // counts as no prediction yet.
  rc.iPredFrameBits = rc.iPredFrameBits != 0 ? static_cast<int32_t>(0.5 * rc.iFrameDqBits + 0.5 * rc.iPredFrameBits)
                                             : rc.iFrameDqBits;
  const int32_t d = context->uiDependencyId;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
               "[Rc]Layer %d: Frame timestamp = %lld, Frame type = %d, encoding_qp = %d, average qp = %d, max qp = %d, "
               "min qp = %d, index = %d, iTid = %d, used = %d, bitsperframe = %d, target = %d, remainingbits = %d, "
               "skipbuffersize = %d",
               d, static_cast<long long>(timestamp), context->eSliceType, context->iGlobalQp, rc.iAverageFrameQp,
               rc.iMaxFrameQp, rc.iMinFrameQp, context->pSvcParam->sLayerInternals[d].iCodingIndex,
               context->uiTemporalId, rc.iFrameDqBits > 0 ? rc.iFrameDqBits : layer_bytes * 8, rc.iBitsPerFrame,
               rc.iTargetBits, rc.iRemainingBits, static_cast<int32_t>(rc.iBufferSizeSkip));
}

void WelsRcTlReinit(sWelsEncCtx* context) {
  WelsRcInitWindow(context);
  ++LayerRc(context).iGopIndexInWindow;
  // Computed after the window is set up again, so the current picture's target and weight come
  // from the new window.
  CalcTargetBits(context);
}

}  // namespace wels
