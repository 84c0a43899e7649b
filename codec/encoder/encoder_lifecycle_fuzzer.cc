// Random small coding records (at most 64 x 64) through initialisation, a
// re-configuration with a second random record and teardown, the stages
// still to come scripted: nothing crashes or hits undefined behaviour, every
// result is a known code, a failure leaves no context and every teardown
// finds the allocator empty.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/scripted_services.h"

namespace {

using namespace wels;

// Checks FreeMemorySvc's reports as they come.
void CheckFreeReport(void*, int32_t, const char* format, va_list args) {
  char text[kMaxLogLineBytes];
  vsnprintf(text, sizeof(text), format, args);
  const char* at = strstr(text, "verify memory usage (");
  // The figure after the marker is the number of bytes still allocated; anything but 0 aborts,
  // which makes the fuzzer keep the input. Messages without the marker are ignored.
  if (at != nullptr && atoi(at + strlen("verify memory usage (")) != 0) {
    fprintf(stderr, "%s\n", text);
    abort();
  }
}

// FuzzedDataProvider still answers within the range when its bytes run out, so even an empty input
// gives two complete records. The order of the draws decides how bytes map to fields; changing it
// gives stored inputs a new meaning.
SWelsSvcCodingParam RecordFrom(FuzzedDataProvider& data) {
  const int width = data.ConsumeIntegralInRange<int>(1, 64);
  const int height = data.ConsumeIntegralInRange<int>(1, 64);
  static const float kRates[] = {7.5f, 15.0f, 30.0f, 60.0f};
  const float fps = data.PickValueInArray(kRates);
  SWelsSvcCodingParam p = wels_test::DefaultCodingParam(width, height, fps);
  p.iUsageType = data.ConsumeIntegralInRange<int>(0, 1);
  p.iRCMode = data.ConsumeIntegralInRange<int>(-1, 4);
  p.iTemporalLayerNum = data.ConsumeIntegralInRange<int>(1, 4);
  // The GOP doubles with each temporal layer: 1, 2, 4 and 8 for one to four layers. The intra
  // period is then a multiple of it, 0 included, which gets past the check on that relation and
  // deeper into the set-up.
  p.uiGopSize = 1u << (p.iTemporalLayerNum - 1);
  p.uiIntraPeriod = p.uiGopSize * data.ConsumeIntegralInRange<uint32_t>(0, 4);
  p.iSpatialLayerNum = data.ConsumeIntegralInRange<int>(1, 4);
  p.bSimulcastAVC = data.ConsumeBool();
  p.eSpsPpsIdStrategy = data.ConsumeIntegralInRange<int>(0, 6);
  p.iEntropyCodingModeFlag = data.ConsumeIntegralInRange<int>(0, 1);
  p.iNumRefFrame = data.ConsumeIntegralInRange<int>(-1, 8);
  p.bEnableLongTermReference = data.ConsumeBool();
  p.iLTRRefNum = data.ConsumeIntegralInRange<int>(0, 4);
  p.bIsLosslessLink = data.ConsumeBool();
  p.iMultipleThreadIdc = data.ConsumeIntegralInRange<uint16_t>(0, 4);
  p.iSubPelRefine = data.ConsumeIntegralInRange<int>(1, 3);
  p.iComplexityMode = data.ConsumeIntegralInRange<int>(0, 2);
  p.iLoopFilterDisableIdc = data.ConsumeIntegralInRange<int>(0, 2);
  p.bEnableAdaptiveQuant = data.ConsumeBool();
  p.bEnableBackgroundDetection = data.ConsumeBool();
  for (int32_t d = 0; d < p.iSpatialLayerNum; ++d) {
    SSpatialLayerConfig& layer = p.sSpatialLayers[d];
    // Each layer is half the size of the one above: three layers of a 64 wide picture are 16, 32
    // and 64.
    const int scale = p.iSpatialLayerNum - 1 - d;
    layer = p.sSpatialLayers[0];
    // Shifting can reach 0, as 3 >> 3 does for the lowest of four layers, so a side is kept at 1
    // or more.
    layer.iVideoWidth = width >> scale < 1 ? 1 : width >> scale;
    layer.iVideoHeight = height >> scale < 1 ? 1 : height >> scale;
    layer.iSpatialBitrate = p.iTargetBitrate / p.iSpatialLayerNum;
    layer.uiLevelIdc = data.PickValueInArray({0, 10, 11, 31, 51});
    SSliceArgument& argument = layer.sSliceArgument;
    argument.uiSliceMode = data.ConsumeIntegralInRange<int>(0, 3);
    argument.uiSliceNum = data.ConsumeIntegralInRange<int>(0, 8);
    argument.uiSliceSizeConstraint = data.ConsumeIntegralInRange<int>(0, 3000);
    for (int32_t i = 0; i < 8; ++i) argument.uiSliceMbNum[i] = data.ConsumeIntegralInRange<int>(0, 20);
  }
  return p;
}

bool KnownCode(int32_t code) { return code == 0 || code == 1 || code == 2 || code == 4 || code == 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  wels_test::ScriptedServices services;
  SLogContext log = {&CheckFreeReport, nullptr, nullptr};
  SWelsSvcCodingParam first = RecordFrom(data);
  // Drawn before the encoder starts, so its content does not depend on how the first record fared.
  SWelsSvcCodingParam second = RecordFrom(data);
  sWelsEncCtx* context = nullptr;
  const int32_t init = WelsInitEncoderExt(&context, &first, &log, nullptr, &services);
  // The code and the pointer must agree: 0 comes with a context and any other code without one.
  if (!KnownCode(init) || (init != 0) != (context == nullptr)) abort();
  if (context != nullptr) {
    const int32_t adjust = WelsEncoderParamAdjust(&context, &second);
    if (!KnownCode(adjust)) abort();
    // Only a failed re-initialisation leaves no encoder.
    if (context == nullptr && adjust != 1) abort();
  }
  // Also reached with a null context after a failed start or restart, where it has to do nothing.
  WelsUninitEncoderExt(&context);
  if (context != nullptr) abort();
  return 0;
}
