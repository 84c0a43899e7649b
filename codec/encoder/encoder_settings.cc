#include "codec/common/sample_math.h"
#include "codec/encoder/encoder_settings.h"

#include <math.h>

#include "codec/common/cpu_features.h"
#include "codec/common/thread_lib.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_validation.h"
#include "codec/encoder/slice_segment.h"

namespace wels {

namespace {

// Temporal ids of the dyadic GOP by stages and coding index.
constexpr uint8_t kTemporalIds[4][9] = {
    {0}, {0, 1, 0}, {0, 2, 1, 2, 0}, {0, 3, 2, 3, 1, 3, 2, 3, 0}};

constexpr int32_t kMaxSliceThreadIdc = 4;

// log2 of the ratio when it is a whole number, else -1.
int32_t WholeLog2(double ratio) {
  const double x = log10(ratio) / 0.3010299956639812;
  const double rounded = floor(x + 0.5);
  return fabs(x - rounded) < 0.0001 ? static_cast<int32_t>(rounded) : -1;
}

char Flag(uint32_t features, uint32_t bit) { return (features & bit) ? 'Y' : 'N'; }

}  // namespace

int32_t DetermineTemporalSettings(SWelsSvcCodingParam* param) {
  param->iGopStages = FloorLog2(param->uiGopSize);
  const int32_t stages = param->iGopStages > 3 ? 3 : param->iGopStages;
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
    SSpatialLayerInternal& layer = param->sLayerInternals[d];
    const int32_t e = WholeLog2(layer.fInputFrameRate / layer.fOutputFrameRate);
    const int32_t g = WholeLog2(param->fMaxFrameRate / layer.fInputFrameRate);
    if (e < 0 || g < 0) return ENC_RETURN_INVALIDINPUT;
    for (uint8_t& id : layer.uiCodingIdx2TemporalId) id = 255;
    const uint32_t step = 1u << (e + g);
    int32_t highest = 0;
    for (uint32_t k = 0; k <= param->uiGopSize && k < 9; k += step) {
      layer.uiCodingIdx2TemporalId[k] = kTemporalIds[stages][k];
      if (kTemporalIds[stages][k] > highest) highest = kTemporalIds[stages][k];
    }
    layer.iHighestTemporalId = highest;
    layer.iTemporalResolution = e + g;
    layer.iDecompositionStages = param->iGopStages - e - g;
    if (layer.iDecompositionStages < 0) return ENC_RETURN_INVALIDINPUT;
  }
  return ENC_RETURN_SUCCESS;
}

int32_t InitSliceSettings(SLogContext* log, SWelsSvcCodingParam* param, int32_t* largest_slices) {
  int32_t largest = 1;
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
    SSpatialLayerConfig& layer = param->sSpatialLayers[d];
    SSliceArgument& argument = layer.sSliceArgument;
    if (argument.uiSliceMode == SM_FIXEDSLCNUM_SLICE &&
        SliceArgumentValidationFixedSliceMode(log, &argument, param->iRCMode, layer.iVideoWidth,
                                              layer.iVideoHeight) != 0) {
      return 2;
    }
    const int32_t slices = argument.uiSliceMode == SM_SIZELIMITED_SLICE ? kMaxSlicesNum : argument.uiSliceNum;
    if (slices > largest) largest = slices;
  }
  *largest_slices = largest;
  return ENC_RETURN_SUCCESS;
}

void WelsLogCpuFeatures(SLogContext* log, uint32_t f, int32_t processors, int32_t cache_line) {
  WelsLogPrint(log, WELS_LOG_INFO,
               "WELS CPU features/capacities (0x%x) detected: \tHTT:      %c, MMX:      %c, MMXEX:    %c, SSE:      "
               "%c, SSE2:     %c, SSE3:     %c, SSSE3:    %c, SSE4.1:   %c, SSE4.2:   %c, AVX:      %c, FMA:      "
               "%c, X87-FPU:  %c, 3DNOW:    %c, 3DNOWEX:  %c, ALTIVEC:  %c, CMOV:     %c, MOVBE:    %c, AES:      "
               "%c, NUMBER OF LOGIC PROCESSORS ON CHIP: %d, CPU CACHE LINE SIZE (BYTES):        %d",
               f, Flag(f, CPU_FEATURE_HTT), Flag(f, CPU_FEATURE_MMX), Flag(f, CPU_FEATURE_MMXEX),
               Flag(f, CPU_FEATURE_SSE), Flag(f, CPU_FEATURE_SSE2), Flag(f, CPU_FEATURE_SSE3),
               Flag(f, CPU_FEATURE_SSSE3), Flag(f, CPU_FEATURE_SSE41), Flag(f, CPU_FEATURE_SSE42),
               Flag(f, CPU_FEATURE_AVX), Flag(f, CPU_FEATURE_FMA), Flag(f, CPU_FEATURE_X87FPU),
               Flag(f, CPU_FEATURE_3DNOW), Flag(f, CPU_FEATURE_3DNOWEX), Flag(f, CPU_FEATURE_ALTIVEC),
               Flag(f, CPU_FEATURE_CMOV), Flag(f, CPU_FEATURE_MOVBE), Flag(f, CPU_FEATURE_AES), processors,
               cache_line);
}

int32_t GetMultipleThreadIdc(SLogContext* log, SWelsSvcCodingParam* param, int32_t* largest_slices,
                             int32_t* cache_line, uint32_t* cpu_features, const CpuProbe* probe) {
  int32_t processors = 0;
  const uint32_t features =
      probe != nullptr ? WelsCpuFeatureDetectWith(*probe, &processors) : WelsCpuFeatureDetect(&processors);
  if (features & CPU_FEATURE_CACHE_LINE_128) {
    *cache_line = 128;
  } else if (features & CPU_FEATURE_CACHE_LINE_64) {
    *cache_line = 64;
  } else if (features & CPU_FEATURE_CACHE_LINE_32) {
    *cache_line = 32;
  } else if (features & CPU_FEATURE_CACHE_LINE_16) {
    *cache_line = 16;
  }
  *cpu_features = features;
  WelsLogCpuFeatures(log, features, processors, *cache_line);

  int32_t threads = param->iMultipleThreadIdc;
  if (threads == 0) {
    if (processors == 0) {
      WelsLogicalProcessInfo info{};
      WelsGetCpuCount(&info);
      processors = info.ProcessorCount;
    }
    threads = processors < 1 ? 1 : processors;
  }
  if (threads > kMaxSliceThreadIdc) threads = kMaxSliceThreadIdc;
  // Intra block copy reads blocks of the slices above, which other threads
  // would still be reconstructing: its slices are coded one after another.
  if (param->bEnableIBC) threads = 1;

  int32_t largest = 1;
  if (InitSliceSettings(log, param, &largest) != 0) {
    WelsLogPrint(log, WELS_LOG_ERROR, "GetMultipleThreadIdc(), InitSliceSettings failed.");
    return 1;
  }
  *largest_slices = largest;
  param->iMultipleThreadIdc = static_cast<unsigned short>(threads < largest ? threads : largest);
  // Slices filtered on different threads must not filter across their boundaries.
  if (param->iLoopFilterDisableIdc == 0 && param->iMultipleThreadIdc > 1) param->iLoopFilterDisableIdc = 2;
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
