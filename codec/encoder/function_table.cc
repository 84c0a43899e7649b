#include "codec/encoder/function_table.h"

#include "codec/common/cpu_features.h"

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/integer_search.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/paraset_strategy.h"

namespace wels {
namespace {

// Block zeroing: the byte fill, the 8- and 64-byte forms with MMXEXT, the
// aligned one in the aligned slot with SSE2.
void InitSetMemZeroFuncs(SEncoderFuncList* list, uint32_t cpu_features) {
  list->pfSetMemZeroSize8 = WelsSetMemZero_c;
  list->pfSetMemZeroSize64Aligned16 = WelsSetMemZero_c;
  list->pfSetMemZeroSize64 = WelsSetMemZero_c;
  if (cpu_features & CPU_FEATURE_MMXEX) {
    list->pfSetMemZeroSize8 = WelsSetMemZero8_mmx;
    list->pfSetMemZeroSize64Aligned16 = WelsSetMemZero64_mmx;
    list->pfSetMemZeroSize64 = WelsSetMemZero64_mmx;
  }
  if (cpu_features & CPU_FEATURE_SSE2) list->pfSetMemZeroSize64Aligned16 = WelsSetMemZero64Aligned_sse2;
}

// The screen-content search: the direction-vector check and the line
// searches, with SSE4.1 on eight-position SAD rows, and the block features.
void InitScreenFuncs(SEncoderFuncList* list, bool screen_content, uint32_t cpu_features) {
  list->pfFeatureAdaptationHook = FeatureAdaptationNothing;
  WelsInitScreenFeatureFuncs(&list->sScreenFeatureFuncs, screen_content, cpu_features);
  if (screen_content) {
    list->pfCheckDirectionalMv = CheckDirectionalMv;
    list->pfVerticalLineSearch = WelsLineSearch_c;
    list->pfHorizontalLineSearch = WelsLineSearch_c;
    if (cpu_features & CPU_FEATURE_SSE41) {
      list->pfEightPositionSad[0] = WelsSadRow8Positions8x8_sse41;
      list->pfEightPositionSad[1] = WelsSadRow8Positions16x16_sse41;
      list->pfVerticalLineSearch = WelsLineSearch_sse41;
      list->pfHorizontalLineSearch = WelsLineSearch_sse41;
    }
    return;
  }
  list->pfCheckDirectionalMv = CheckDirectionalMvFalse;
}

// The background and static-block skips, the QP store and the neighbour
// cache's loader.
void InitSkipDecisionFuncs(SEncoderFuncList* list, bool background_detection, bool screen_skip) {
  list->pfBackgroundSkip = background_detection ? WelsBackgroundSkip : BackgroundSkipNever;
  list->pfStoreMbQp = WelsStoreMbQp;
  list->pfFillInterNeighbourCache = background_detection ? WelsFillNeighbourCacheBgd : WelsFillNeighbourCache;
  list->pfScreenStaticSkip = screen_skip ? WelsScreenSkip : ScreenSkipNever;
}

// Block statistics: the texture measure, the quadrant pattern of four SADs
// and the 16-integer fill.
void InitBlockStatisticsFuncs(SEncoderFuncList* list, uint32_t cpu_features) {
  STextureKernels kernels = {};
  WelsInitTextureFuncs(&kernels, cpu_features);
  list->pfTextureMeasure16x16 = kernels.pfMbTextureVariance;
  list->pfSadQuadrantPattern = WelsSadQuadrantPattern;
  list->pfFill16Int32 = kernels.pfSetInt32x16;
}

}  // namespace

int32_t WelsInitFunctionTable(sWelsEncCtx* context, const SWelsSvcCodingParam* param, uint32_t cpu_features) {
  SEncoderFuncList* list = context->pFuncList;
  // The order is fixed: an installer may overwrite a slot an earlier one set.
  InitSetMemZeroFuncs(list, cpu_features);
  WelsInitExpandPictureFuncs(&list->sExpandPicFunc, cpu_features);
  WelsInitIntraPredFuncs(&list->sIntraPredFuncs, cpu_features);
  const bool screen_content = param->iUsageType == SCREEN_CONTENT_REAL_TIME;
  InitScreenFuncs(list, screen_content, cpu_features);
  WelsInitDistortionFuncs(&list->sDistortionFuncs, cpu_features);
  InitSkipDecisionFuncs(list, param->bEnableBackgroundDetection, screen_content && param->bEnableSceneChangeDetect);
  InitBlockStatisticsFuncs(list, cpu_features);
  WelsInitMcFuncs(&list->sMcFuncs, cpu_features);
  WelsInitEntropyHooks(&list->sEntropyHooks, cpu_features, param->iEntropyCodingModeFlag != 0);
  WelsInitBlockCopyFuncs(&list->sCopyFuncs, cpu_features);
  WelsInitForwardTransformFuncs(&list->sTransformFuncs, cpu_features);
  WelsInitScanFuncs(&list->sScanFuncs, cpu_features);
  WelsInitQuantisationFuncs(&list->sQuantFuncs, cpu_features);
  WelsInitTrellisQuantFuncs(&list->sTrellisFuncs, cpu_features);
  WelsInitReconstructionFuncs(&list->sReconstructionFuncs, cpu_features);
  WelsInitDeblockingFuncs(list, cpu_features);

  list->pParametersetStrategy =
      CreateParametersetStrategy(param->eSpsPpsIdStrategy, param->bSimulcastAVC, param->iSpatialLayerNum);
  if (list->pParametersetStrategy == nullptr) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "WelsInitFunctionTable(), parameter-set strategy (%d) could not be created", param->eSpsPpsIdStrategy);
    return ENC_RETURN_MEMALLOCERR;
  }
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
