/*
 * Runs the one or two kernels that cover the switched-on statistics and then, if asked, estimates
 * intra costs per macroblock or per 8x8 block. Set stores the switches and a pointer to the
 * caller's VaaCalcInfo, and Process writes its results straight through that pointer. A Set must
 * therefore succeed before Process, and the record and its arrays must stay alive until Process
 * returns.
 */
#include "codec/processing/vaa_calculation.h"

#include <algorithm>

namespace WelsVP {

CVAACalculation::CVAACalculation(uint32_t cpu_features)
    : IStrategy(kVpMethodVaaCalculation), blocks_(BlockKernelsFor(cpu_features)) {
  wels::WelsInitVaaFuncs(&vaa_, cpu_features);
}

int32_t CVAACalculation::Set(int32_t, void* param) {
  const VaaSetup* setup = static_cast<const VaaSetup*>(param);
  if (setup == nullptr || setup->pCalcResult == nullptr)
    return kVpInvalidParam;
  // Only the setup itself is copied, not the record it points to. A refused call returns before
  // this and leaves the earlier setup in force.
  setup_ = *setup;
  return kVpSuccess;
}

int32_t CVAACalculation::Process(int32_t, VpPicture* src, VpPicture* ref) {
  VaaCalcInfo* info = setup_.pCalcResult;
  // The kernels address both pictures with one stride: a reference of
  // another stride would be read beyond its rows.
  if (src->pPixel[0] == nullptr || ref->pPixel[0] == nullptr || info == nullptr || src->iStride[0] != ref->iStride[0])
    return kVpInvalidParam;
  uint8_t* cur = static_cast<uint8_t*>(src->pPixel[0]);
  uint8_t* prev = static_cast<uint8_t*>(ref->pPixel[0]);
  const int32_t width = src->sRect.iRectWidth, height = src->sRect.iRectHeight, stride = src->iStride[0];
  // The record keeps pointers into the callers' planes, not copies of the samples. A refused call
  // returns before the record is touched.
  info->pCurY = cur;
  info->pRefY = prev;
  int32_t* sad = info->sad8x8;
  int32_t* frame_sad = &info->iFrameSad;
  // This kernel also fills the sums and square sums, so iCalcVar makes no difference here.
  if (setup_.iCalcBgd && setup_.iCalcSsd) {
    vaa_.pfVaaSadSsdBgd(cur, prev, width, height, stride, frame_sad, sad, info->pSum16x16, info->pSumOfSquare16x16,
                        info->pSsd16x16, info->pSumOfDiff8x8, info->pMad8x8);
  } else if (setup_.iCalcBgd) {
    vaa_.pfVaaSadBgd(cur, prev, width, height, stride, frame_sad, sad, info->pSumOfDiff8x8, info->pMad8x8);
    // No single kernel gives background values together with sums, so a second pass adds the sums
    // and writes the same SADs again.
    if (setup_.iCalcVar)
      vaa_.pfVaaSadVar(cur, prev, width, height, stride, frame_sad, sad, info->pSum16x16, info->pSumOfSquare16x16);
  } else if (setup_.iCalcSsd) {
    vaa_.pfVaaSadSsd(cur, prev, width, height, stride, frame_sad, sad, info->pSum16x16, info->pSumOfSquare16x16,
                     info->pSsd16x16);
  } else if (setup_.iCalcVar) {
    vaa_.pfVaaSadVar(cur, prev, width, height, stride, frame_sad, sad, info->pSum16x16, info->pSumOfSquare16x16);
  } else {
    vaa_.pfVaaSad(cur, prev, width, height, stride, frame_sad, sad);
  }
  if (info->iIntraCostSwitch) {
    // Any size other than 16 selects the 8x8 costs. The shifts count whole macroblocks: a width of
    // 40 gives 2.
    if (info->iIntraBlockSize == 16)
      IntraCost16x16(cur, stride, width >> 4, height >> 4);
    else
      IntraCost8x8(cur, stride, width >> 4, height >> 4);
  }
  return kVpSuccess;
}

void CVAACalculation::IntraCost16x16(const uint8_t* cur, int32_t stride, int32_t mb_width, int32_t mb_height) {
  alignas(16) uint8_t pred[16 * 16];
  int32_t* cost = setup_.pCalcResult->intrasad8x8;
  for (int32_t r = 0; r < mb_height; ++r) {
    for (int32_t c = 0; c < mb_width; ++c) {
      const uint8_t* mb = cur + static_cast<intptr_t>(16 * r) * stride + 16 * c;
      // Macroblock (0, 0) tries no prediction and keeps the cost 0.
      int32_t best = 0;
      if (r > 0) {
        blocks_.pfPred16x16V(pred, mb, stride);
        best = blocks_.pfSad16x16(pred, 16, mb, stride);
      }
      if (c > 0) {
        blocks_.pfPred16x16Plane(pred, mb, stride);
        const int32_t plane = blocks_.pfSad16x16(pred, 16, mb, stride);
        // In the top row best is still the initial 0, which would win any minimum, so the plane
        // cost is taken alone.
        best = r > 0 ? std::min(best, plane) : plane;
      }
      cost[r * mb_width + c] = best;
    }
  }
}

void CVAACalculation::IntraCost8x8(const uint8_t* cur, int32_t stride, int32_t mb_width, int32_t mb_height) {
  alignas(16) uint8_t pred[8 * 8];
  int32_t* cost = setup_.pCalcResult->pIntraSad8x8;
  for (int32_t r = 0; r < mb_height; ++r) {
    for (int32_t c = 0; c < mb_width; ++c) {
      for (int32_t b = 0; b < 4; ++b) {
        // For r = 1, c = 2 and b = 3 the block starts at row 16 + 8 = 24 and column 32 + 8 = 40;
        // with three macroblocks per row its cost goes to index 4 * 5 + 3 = 23.
        const uint8_t* block = cur + static_cast<intptr_t>(16 * r + 8 * (b >> 1)) * stride + 16 * c + 8 * (b & 1);
        int32_t best = 0;
        // Here the V prediction depends on the column and the plane prediction on the row, the
        // reverse of the 16x16 costs. In the top row V thus reads the margin row above the
        // picture.
        if (c > 0) {
          blocks_.pfPred8x8V(pred, block, stride);
          best = blocks_.pfSad8x8(block, stride, pred, 8);
        }
        if (r > 0) {
          blocks_.pfPred8x8Plane(pred, block, stride);
          const int32_t plane = blocks_.pfSad8x8(block, stride, pred, 8);
          best = c > 0 ? std::min(best, plane) : plane;
        }
        cost[4 * (r * mb_width + c) + b] = best;
      }
    }
  }
}

}  // namespace WelsVP
