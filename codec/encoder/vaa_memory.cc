/*
 * Allocates the per-frame analysis record with its per-macroblock arrays, and releases them again.
 * One list of slots, tags and sizes drives both directions, so an array is freed under the tag it
 * was allocated with. RequestVaa undoes its own partial work on failure by calling FreeVaa, which
 * relies on unfilled slots being null.
 */
#include "codec/encoder/vaa_memory.h"

#include "codec/api/codec_app_def.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

// Each array with its tag, its bytes per macroblock and whether the
// parameters ask for it.
struct SVaaArray {
  // Address of the pointer inside the record, so the record must exist before the list is built
  // and must outlive its use.
  void** pSlot;
  const char* pTag;
  uint32_t uiBytesPerMb;
  bool bWanted;
};

// N comes from the caller's array, and the assertion below stops the build when it differs from
// the number of entries.
template <size_t N>
void ArraysOf(SVAAFrameInfo* vaa, const SWelsSvcCodingParam* param, SVaaArray (&arrays)[N]) {
  WelsVP::VaaCalcInfo& calc = vaa->sVaaCalcInfo;
  WelsVP::AqSetup& aq = vaa->sAdaptiveQuantParam;
  const bool aq_on = param->bEnableAdaptiveQuant;
  const bool bgd = param->bEnableBackgroundDetection;
  const SVaaArray list[] = {
      {reinterpret_cast<void**>(&aq.pMotionTextureUnit), "pVaa->sAdaptiveQuantParam.pMotionTextureUnit", 8, aq_on},
      {reinterpret_cast<void**>(&calc.pMbtreeQp), "pVaa->sAdaptiveQuantParam.pMbtreeQp", 4, aq_on},
      {reinterpret_cast<void**>(&calc.pLambdaFactor), "pVaa->sAdaptiveQuantParam.pLambdaFactor", 4, aq_on},
      {reinterpret_cast<void**>(&calc.pDeltaQp), "pVaa->sAdaptiveQuantParam.pDeltaQp", 4, aq_on},
      {&aq.pMotionTextureIndexToDeltaQp, "pVaa->sAdaptiveQuantParam.pMotionTextureIndexToDeltaQp", 4, aq_on},
      {reinterpret_cast<void**>(&vaa->pVaaBackgroundMbFlag), "pVaa->pVaaBackgroundMbFlag", 1, true},
      {reinterpret_cast<void**>(&calc.sad8x8), "pVaa->sVaaCalcInfo.sad8x8", 16, true},
      {reinterpret_cast<void**>(&calc.pIntraSad8x8), "pVaa->sVaaCalcInfo.pIntraSad8x8", 16, true},
      {reinterpret_cast<void**>(&calc.intrasad8x8), "pVaa->sVaaCalcInfo.intrasad8x8", 4, true},
      {reinterpret_cast<void**>(&calc.pSsd16x16), "pVaa->sVaaCalcInfo.pSsd16x16", 4, true},
      {reinterpret_cast<void**>(&calc.pSum16x16), "pVaa->sVaaCalcInfo.pSum16x16", 4, true},
      {reinterpret_cast<void**>(&calc.pSumOfSquare16x16), "pVaa->sVaaCalcInfo.pSumOfSquare16x16", 4, true},
      {reinterpret_cast<void**>(&calc.pSumOfDiff8x8), "pVaa->sVaaCalcInfo.pSumOfDiff8x8", 16, bgd},
      {reinterpret_cast<void**>(&calc.pMad8x8), "pVaa->sVaaCalcInfo.pMad8x8", 4, bgd},
  };
  static_assert(sizeof list / sizeof list[0] == N, "one entry per array");
  for (size_t i = 0; i < N; ++i) arrays[i] = list[i];
}

// Must change together with the list in ArraysOf.
constexpr size_t kVaaArrays = 14;

}  // namespace

int32_t RequestVaa(sWelsEncCtx* context, int32_t mbs) {
  CMemoryAlign* memory = context->pMemAlign;
  // The zeroed memory makes every slot null from the start, which FreeVaa needs after a partial
  // set-up.
  context->pVaa = static_cast<SVAAFrameInfo*>(memory->AllocAlignedZeroed(sizeof(SVAAFrameInfo), "pVaa"));
  if (context->pVaa == nullptr) return ENC_RETURN_MEMALLOCERR;
  SVaaArray arrays[kVaaArrays];
  ArraysOf(context->pVaa, context->pSvcParam, arrays);
  for (const SVaaArray& array : arrays) {
    // The slot of an array that was not asked for stays null, so its readers must go by the same
    // parameters.
    if (!array.bWanted) continue;
    *array.pSlot = memory->AllocAlignedZeroed(array.uiBytesPerMb * static_cast<uint32_t>(mbs), array.pTag);
    if (*array.pSlot == nullptr) {
      FreeVaa(context);
      return ENC_RETURN_MEMALLOCERR;
    }
  }
  const SWelsSvcCodingParam* param = context->pSvcParam;
  if (param->iUsageType == SCREEN_CONTENT_REAL_TIME) {
    // One map of four bytes per macroblock for each reference.
    const int32_t maps = param->iMaxNumRefFrame < 1 ? 1
                         : param->iMaxNumRefFrame > kMaxScreenRefCandidates ? kMaxScreenRefCandidates
                                                                          : param->iMaxNumRefFrame;
    // All maps share one allocation. Two references and 99 macroblocks take 2 * 4 * 99 = 792
    // bytes, and the second map starts at byte 396.
    uint8_t* block = static_cast<uint8_t*>(
        memory->AllocAlignedZeroed(static_cast<uint32_t>(maps * 4 * mbs), "pVaa->pVaaBlockStaticIdc[0]"));
    if (block == nullptr) {
      FreeVaa(context);
      return ENC_RETURN_MEMALLOCERR;
    }
    for (int32_t i = 0; i < maps; ++i) context->pVaa->pVaaBlockStaticIdc[i] = block + static_cast<size_t>(i) * 4 * mbs;
  }
  return ENC_RETURN_SUCCESS;
}

void FreeVaa(sWelsEncCtx* context) {
  if (context->pVaa == nullptr) return;
  SVaaArray arrays[kVaaArrays];
  // Reads the parameters again, so pSvcParam must still be valid here.
  ArraysOf(context->pVaa, context->pSvcParam, arrays);
  for (const SVaaArray& array : arrays) {
    // Goes by the slot and not by bWanted, so an array is released even if the parameters have
    // changed since it was allocated.
    if (*array.pSlot == nullptr) continue;
    context->pMemAlign->FreeAligned(*array.pSlot, array.pTag);
    *array.pSlot = nullptr;
  }
  // Only entry 0 is freed: it holds the start of the shared block and the others point into it.
  if (context->pVaa->pVaaBlockStaticIdc[0] != nullptr)
    context->pMemAlign->FreeAligned(context->pVaa->pVaaBlockStaticIdc[0], "pVaa->pVaaBlockStaticIdc[0]");
  // The record goes last because the slots freed above lie inside it. Clearing the pointer makes a
  // second call return at once.
  context->pMemAlign->FreeAligned(context->pVaa, "pVaa");
  context->pVaa = nullptr;
}

}  // namespace wels
