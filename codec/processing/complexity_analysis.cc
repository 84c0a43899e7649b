/*
 * Rates how costly a picture is to code, in totals per GOM and for the picture, by two strategies
 * that share only the clamping of their results. For both, Set stores a setup record, Process
 * reads it and writes GOM values through the caller's pointers in it, and Get hands results back,
 * so the calls have to come in that order. The first strategy reads no pixels: it adds up figures
 * that must already be in the record behind pCalcResult. The second compares the pixels of the
 * current picture with predictions made from the reference and from neighbouring samples.
 */
#include "codec/processing/complexity_analysis.h"

#include <string.h>

#include <algorithm>
#include <limits>

namespace WelsVP {

namespace {

// Clamps before narrowing, so 2147483648 is stored as 2147483647 and does not turn negative.
int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

// Each macroblock owns four consecutive entries, so macroblock 3 reads 12 to 15. Widening the
// first term makes the whole left-to-right addition 64-bit.
int64_t MacroblockSad(const VaaCalcInfo& info, int32_t mb) {
  const int32_t* sad = info.sad8x8 + 4 * mb;
  return static_cast<int64_t>(sad[0]) + sad[1] + sad[2] + sad[3];
}

}  // namespace

CComplexityAnalysis::CComplexityAnalysis(uint32_t /*cpu_features*/) : IStrategy(kVpMethodComplexityAnalysis) {}

// The record holds pointers, so the arrays behind them must still be alive when Process runs.
int32_t CComplexityAnalysis::Set(int32_t, void* param) { return CopyRecordIn(param, &setup_); }

int32_t CComplexityAnalysis::Get(int32_t, void* param) {
  if (param == nullptr)
    return kVpInvalidParam;
  // One field is written; the caller's mode, pointers and counts in `param` stay as they were.
  static_cast<ComplexitySetup*>(param)->iFrameComplexity = setup_.iFrameComplexity;
  return kVpSuccess;
}

// Whether a macroblock is foreground for the counts: always without the
// background switch, else when not background or its reference was intra.
bool CComplexityAnalysis::Counts(int32_t mb) const {
  // The switch has to be tested first: when it is off, Process accepts null for both arrays. Only
  // the low three type bits matter, so a background macroblock of type 0x3 counts and one of type
  // 0x8 does not.
  return !setup_.iCalcBgd || setup_.pBackgroundMbFlag[mb] == 0 || (setup_.uiRefMbType[mb] & 0x7) != 0;
}

int32_t CComplexityAnalysis::Process(int32_t, VpPicture* src, VpPicture*) {
  const int32_t mode = setup_.iComplexityAnalysisMode;
  if (mode != kComplexityFrameSad && mode != kComplexityGomSad && mode != kComplexityGomVar)
    return kVpInvalidParam;
  // A GOM of no macroblock would divide by zero.
  const bool counting = mode == kComplexityGomSad || (mode == kComplexityFrameSad && setup_.iCalcBgd);
  // The variance mode does not call Counts, so it needs neither background flags nor reference
  // types.
  const bool reads_background = mode != kComplexityGomVar && setup_.iCalcBgd;
  // Each pointer is demanded only by the modes that use it. A frame SAD without the background
  // switch gets by with pCalcResult alone, though the GOM size must still be at least 1.
  if (setup_.pCalcResult == nullptr || setup_.iMbNumInGom < 1 ||
      (mode != kComplexityFrameSad && setup_.pGomComplexity == nullptr) ||
      (counting && setup_.pGomForegroundBlockNum == nullptr) ||
      (reads_background && (setup_.pBackgroundMbFlag == nullptr || setup_.uiRefMbType == nullptr)))
    return kVpInvalidParam;
  // The shift drops partial macroblocks: a width of 100 gives 6, and the last 4 columns are not
  // measured.
  const int32_t mb_width = src->sRect.iRectWidth >> 4;
  const int32_t mbs = mb_width * (src->sRect.iRectHeight >> 4);
  if (mode == kComplexityFrameSad)
    FrameSad(mbs);
  else if (mode == kComplexityGomSad)
    GomSad(mbs);
  else
    GomVariance(mbs, mb_width);
  return kVpSuccess;
}

void CComplexityAnalysis::FrameSad(int32_t mbs) {
  // With no macroblock to leave out, the ready-made frame total serves and the foreground counts
  // are not touched.
  if (!setup_.iCalcBgd) {
    setup_.iFrameComplexity = setup_.pCalcResult->iFrameSad;
    return;
  }
  int64_t total = 0;
  for (int32_t m = 0; m < mbs; ++m) {
    if (Counts(m)) {
      total += MacroblockSad(*setup_.pCalcResult, m);
      // The counts are added to and not cleared here or in GomSad, so a caller who wants them per
      // picture must zero them before Process.
      ++setup_.pGomForegroundBlockNum[m / setup_.iMbNumInGom];
    }
  }
  setup_.iFrameComplexity = total;
}

void CComplexityAnalysis::GomSad(int32_t mbs) {
  const int32_t per_gom = setup_.iMbNumInGom;
  int64_t total = 0;
  // A last, shorter GOM still gets its own entry: 16 macroblocks at 6 per GOM fill 3 entries,
  // which the caller's arrays must hold.
  for (int32_t gom = 0, first = 0; first < mbs; ++gom, first += per_gom) {
    int64_t sum = 0;
    for (int32_t m = first; m < std::min(first + per_gom, mbs); ++m) {
      if (Counts(m)) {
        sum += MacroblockSad(*setup_.pCalcResult, m);
        ++setup_.pGomForegroundBlockNum[gom];
      }
    }
    setup_.pGomComplexity[gom] = Saturated(sum);
    // Adds the clamped value, so the frame figure equals the sum of the stored GOM figures.
    total += setup_.pGomComplexity[gom];
  }
  setup_.iFrameComplexity = total;
}

// Takes the sum of squares less the squared sum over the sample count. For one row of 40 flat
// macroblocks of value 200 that is 409600000 - 2048000 * 2048000 / 10240 = 0.
void CComplexityAnalysis::GomVariance(int32_t mbs, int32_t mb_width) {
  const int32_t per_gom = setup_.iMbNumInGom;
  const VaaCalcInfo& info = *setup_.pCalcResult;
  int64_t total = 0;
  for (int32_t gom = 0, first = 0; first < mbs; ++gom, first += per_gom) {
    const int32_t end = std::min(first + per_gom, mbs);
    int64_t sum = 0, square_sum = 0;
    for (int32_t m = first; m < end; ++m) {
      sum += info.pSum16x16[m];
      square_sum += info.pSumOfSquare16x16[m];
    }
    // The samples counted are those of the GOM's part of its first row.
    const int32_t first_row_end = std::min(end, (first / mb_width + 1) * mb_width);
    // At least 256, since `first` lies below both limits of the min. A picture under 16 samples
    // wide has no macroblocks, so the loop and its division by mb_width are not reached.
    const int64_t samples = 256 * static_cast<int64_t>(first_row_end - first);
    setup_.pGomComplexity[gom] = Saturated(square_sum - sum * sum / samples);
    total += setup_.pGomComplexity[gom];
  }
  setup_.iFrameComplexity = total;
}

CComplexityAnalysisScreen::CComplexityAnalysisScreen(uint32_t cpu_features)
    : IStrategy(kVpMethodComplexityAnalysisScreen), kernels_(BlockKernelsFor(cpu_features)) {}

int32_t CComplexityAnalysisScreen::Set(int32_t, void* param) { return CopyRecordIn(param, &setup_); }

int32_t CComplexityAnalysisScreen::Get(int32_t, void* param) { return CopyRecordOut(setup_, param); }

int32_t CComplexityAnalysisScreen::Process(int32_t, VpPicture* src, VpPicture* ref) {
  if (setup_.iMbRowInGom < 1 || setup_.pGomComplexity == nullptr || src->pPixel[0] == nullptr)
    return kVpInvalidParam;
  // `ref` is not looked at on this path, so it may be null for an intra-only picture.
  if (setup_.iIdrFlag) {
    Analyse(*src, nullptr);
    return kVpSuccess;
  }
  if (ref->pPixel[0] == nullptr)
    return kVpInvalidParam;
  Analyse(*src, ref);
  return kVpSuccess;
}

// Gives the lower SAD of the block at the same position and the one displaced by the scroll. With
// no reference it returns the largest int32_t, which loses to any intra cost in the caller's min.
int32_t CComplexityAnalysisScreen::InterCost(const uint8_t* mb, const VpPicture& cur, const VpPicture* ref, int32_t x,
                                             int32_t y) const {
  if (ref == nullptr)
    return std::numeric_limits<int32_t>::max();
  int32_t cost = kernels_.pfSad16x16(mb, 16, SampleAt(*ref, 0, x, y), ref->iStride[0]);
  const ScrollReport& scroll = setup_.sScrollResult;
  // A cost of 0 cannot be beaten, so the second SAD is skipped.
  if (scroll.bScrollDetectFlag && (scroll.iScrollMvX != 0 || scroll.iScrollMvY != 0) && cost != 0) {
    const int32_t rx = x + scroll.iScrollMvX, ry = y + scroll.iScrollMvY;
    // The displaced block must lie wholly inside the picture: at height 64, y = 48 with a scroll
    // of 16 gives 64, over the limit of 48, and the first cost stands. The limits come from `cur`,
    // so the reference must be at least as large.
    if (rx >= 0 && ry >= 0 && rx <= cur.sRect.iRectWidth - 16 && ry <= cur.sRect.iRectHeight - 16)
      cost = std::min(cost, kernels_.pfSad16x16(mb, 16, SampleAt(*ref, 0, rx, ry), ref->iStride[0]));
  }
  return cost;
}

void CComplexityAnalysisScreen::Analyse(const VpPicture& cur, const VpPicture* ref) {
  constexpr int32_t kUnavailable = std::numeric_limits<int32_t>::max();
  alignas(16) uint8_t pred[16 * 16];
  alignas(16) uint8_t block[16 * 16];
  const int32_t mb_width = cur.sRect.iRectWidth >> 4, mb_height = cur.sRect.iRectHeight >> 4;
  const int32_t stride = cur.iStride[0];
  // setup_ outlives a call, so the results of the previous picture are reset here.
  setup_.iGomNum = 0;
  setup_.iFrameComplexity = 0;
  int64_t gom_sum = 0;
  for (int32_t r = 0; r < mb_height; ++r) {
    for (int32_t c = 0; c < mb_width; ++c) {
      const int32_t x = 16 * c, y = 16 * r;
      const uint8_t* mb = SampleAt(cur, 0, x, y);
      for (int32_t row = 0; row < 16; ++row)
        memcpy(block + 16 * row, mb + static_cast<intptr_t>(row) * stride, 16);
      int32_t best = InterCost(block, cur, ref, x, y);
      // The top row has no samples above it to predict from. The predictor is given `mb` and not
      // `block`, because the neighbours it needs lie outside the copy.
      if (r > 0) {
        kernels_.pfPred16x16V(pred, mb, stride);
        best = std::min(best, kernels_.pfSad16x16(pred, 16, block, 16));
      }
      if (c > 0) {
        kernels_.pfPred16x16H(pred, mb, stride);
        best = std::min(best, kernels_.pfSad16x16(pred, 16, block, 16));
      }
      // Without a reference, the top left macroblock has no prediction at all and adds nothing to
      // its GOM.
      if (best != kUnavailable)
        gom_sum += best;
    }
    if ((r + 1) % setup_.iMbRowInGom == 0 || r == mb_height - 1) {
      setup_.pGomComplexity[setup_.iGomNum++] = Saturated(gom_sum);
      // Adds the unclamped sum, so the frame figure can exceed the total of the stored GOM values
      // once one of them saturates.
      setup_.iFrameComplexity += gom_sum;
      gom_sum = 0;
    }
  }
}

}  // namespace WelsVP
