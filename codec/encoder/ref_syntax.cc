/*
 * Writes the reference syntax of the current layer's slice headers once the reference list of the
 * picture is built. The values are worked out once per picture from the context, then copied into
 * each slice, so all slices signal the same references. Entry 0 of the reference list must be
 * valid whenever the count is above zero.
 */
#include "codec/encoder/ref_syntax.h"

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_segment.h"

namespace wels {

void WelsUpdateRefSyntax(sWelsEncCtx* context, int32_t frame_type) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SDqLayer* layer = context->pCurDqLayer;
  const int32_t refs = context->iNumRef0;
  int32_t abs_diff = -1;
  if (refs > 0) {
    // Frame numbers wrap: frame 1 after reference 15 gives -15, and with a modulus of 16 this
    // becomes 1.
    abs_diff = param->sLayerInternals[context->uiDependencyId].iFrameNum - context->pRefList0[0]->iFrameNum - 1;
    if (abs_diff < 0) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "WelsUpdateRefSyntax():::uiAbsDiffPicNumMinus1:%d", abs_diff);
      abs_diff += context->iMaxFrameNum;
      WelsLogPrint(&context->sLogCtx, WELS_LOG_INFO, "WelsUpdateRefSyntax():::uiAbsDiffPicNumMinus1< 0, update as:%d",
                   abs_diff);
    }
  }
  const bool long_first = refs > 0 && context->pRefList0[0]->bIsLongRef && param->bEnableLongTermReference;
  const bool lossless_screen =
      param->iUsageType == SCREEN_CONTENT_REAL_TIME && param->bIsLosslessLink && !param->bEncInitiativeLTR;
  // The lossless screen scheme signals marking in every picture that is not IDR, the others only
  // when the layer's marking flag is set.
  const bool adaptive = lossless_screen ? param->bEnableLongTermReference
                                        : param->bEnableLongTermReference &&
                                              context->pLtr[context->uiDependencyId].bLtrMarkingFlag;
  const int32_t slices = SliceCountInFrame(layer);
  for (int32_t i = 0; i < slices && i < layer->iMaxSliceNum; ++i) {
    SWelsSliceHeader& header = layer->ppSliceInLayer[i]->sSliceHeaderExt.sSliceHeader;
    header.uiRefCount = static_cast<uint8_t>(refs);
    if (refs > 0) {
      auto& entries = header.sRefReordering.SReorderingSyntax;
      if (long_first) {
        int32_t k = 0;
        // The loop stops one entry early so that the closing code 3 still fits.
        for (; k < refs && k < kMaxRefReorderEntries - 1; ++k) {
          entries[k].uiReorderingOfPicNumsIdc = 2;
          entries[k].iLongTermPicNum = static_cast<uint16_t>(context->pRefList0[k]->iLongTermPicNum);
        }
        entries[k].uiReorderingOfPicNumsIdc = 3;
      } else {
        // Only the first reference is moved to the front, and code 3 ends the list right after it.
        entries[0].uiReorderingOfPicNumsIdc = 0;
        entries[0].uiAbsDiffPicNumMinus1 = static_cast<uint32_t>(abs_diff);
        entries[1].uiReorderingOfPicNumsIdc = 3;
      }
    }
    SWelsRefPicMarking& marking = header.sRefMarking;
    if (frame_type == videoFrameTypeIDR) {
      marking.bNoOutputOfPriorPicsFlag = 0;
      marking.bLongTermRefFlag = param->bEnableLongTermReference;
    } else {
      marking.bAdaptiveRefPicMarkingModeFlag = adaptive;
    }
  }
}

}  // namespace wels
