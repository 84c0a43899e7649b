// Random coding parameter records, built field by field from the default
// record, go through the full validation: it never crashes or hits undefined
// behaviour, answers 0, 2 or 16, and what passed passes again unchanged when
// validated afresh from the same caller record with the corrections applied
// (the size-limited slice budget is taken from the caller's value, as the
// first pass took it).

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "codec/encoder/param_test_support.h"
#include "codec/encoder/param_validation.h"

namespace {

using namespace wels;

// Mostly values near the rules' bounds, sometimes any 32-bit value.
int32_t Int(FuzzedDataProvider& data, int32_t low, int32_t high) {
  // About one draw in eight takes the whole 32-bit range, so negative and huge values get in as
  // well as those near the bounds. Once the input is used up, the range draw gives 0 and the
  // second draw gives the lowest int32_t, which the remaining integer fields then receive.
  if (data.ConsumeIntegralInRange<int32_t>(0, 7) == 0) return data.ConsumeIntegral<int32_t>();
  return data.ConsumeIntegralInRange<int32_t>(low, high);
}

float Rate(FuzzedDataProvider& data) {
  // 7.5, 15, 30 and 60 form power-of-two ratios with one another, while 20 and 24 break that rule
  // against them. The rest probe zero, almost zero, a negative rate and a huge one.
  static const float kRates[] = {0.0f, 1e-7f, 7.5f, 15.0f, 20.0f, 24.0f, 30.0f, 60.0f, -30.0f, 1e30f};
  return data.PickValueInArray(kRates);
}

void FillSliceArgument(FuzzedDataProvider& data, SSliceArgument* argument) {
  argument->uiSliceMode = Int(data, -1, 4);
  argument->uiSliceNum = Int(data, 0, 40);
  // The list length is drawn apart from uiSliceNum, so the two may disagree. Entries past it keep
  // the default record's values.
  const int32_t listed = data.ConsumeIntegralInRange<int32_t>(0, MAX_SLICES_NUM_TMP);
  for (int32_t i = 0; i < listed; ++i) argument->uiSliceMbNum[i] = Int(data, -2, 2000);
  argument->uiSliceSizeConstraint = Int(data, 0, 3000);
}

// The order of the draws decides how input bytes map to fields. Adding, removing or moving one
// changes the record that a saved input stands for.
SWelsSvcCodingParam RecordFrom(FuzzedDataProvider& data) {
  SWelsSvcCodingParam p = wels_test::DefaultCodingParam();
  p.iUsageType = Int(data, 0, 3);
  p.iPicWidth = Int(data, 0, 4112);
  p.iPicHeight = Int(data, 0, 2320);
  p.iTargetBitrate = Int(data, 0, 20000000);
  p.iRCMode = Int(data, -2, 4);
  p.iTemporalLayerNum = Int(data, 0, 5);
  p.iSpatialLayerNum = Int(data, 0, 5);
  // The cast turns a negative draw into a large unsigned value, such as -1 into 4294967295.
  p.uiGopSize = static_cast<uint32_t>(Int(data, 0, 9));
  p.uiIntraPeriod = static_cast<uint32_t>(Int(data, 0, 64));
  p.iComplexityMode = Int(data, -1, 2);
  p.iNumRefFrame = Int(data, -1, 8);
  p.eSpsPpsIdStrategy = Int(data, 0, 7);
  p.bPrefixNalAddingCtrl = data.ConsumeBool();
  p.bSimulcastAVC = data.ConsumeBool();
  p.iEntropyCodingModeFlag = Int(data, 0, 1);
  p.bEnableFrameSkip = data.ConsumeBool();
  p.iMaxQp = Int(data, -1, 60);
  p.iMinQp = Int(data, -1, 60);
  p.uiMaxNalSize = static_cast<uint32_t>(Int(data, 0, 2000));
  p.SCCOpt = data.ConsumeBool();
  p.iTLWIdx = Int(data, -1, 5);
  p.bEnableIBC = data.ConsumeBool();
  p.bSkipVaaCalculation = data.ConsumeBool();
  p.bEnableLongTermReference = data.ConsumeBool();
  p.iLTRRefNum = Int(data, 0, 5);
  p.bEncInitiativeLTR = data.ConsumeBool();
  p.iMultipleThreadIdc = static_cast<unsigned short>(Int(data, 0, 8));
  p.iLoopFilterDisableIdc = Int(data, -1, 3);
  p.iLoopFilterAlphaC0Offset = Int(data, -7, 7);
  p.iLoopFilterBetaOffset = Int(data, -7, 7);
  p.bEnableBackgroundDetection = data.ConsumeBool();
  p.bEnableAdaptiveQuant = data.ConsumeBool();
  p.bEnableSceneChangeDetect = data.ConsumeBool();
  p.bIsLosslessLink = data.ConsumeBool();
  p.bTransform8x8Mode = data.ConsumeBool();
  p.iSubPelRefine = Int(data, 0, 8);
  p.iChromaQpOffset = Int(data, -13, 13);
  p.bTrellis = data.ConsumeBool();
  for (int32_t i = 0; i < MAX_SPATIAL_LAYER_NUM; ++i) {
    SSpatialLayerConfig& layer = p.sSpatialLayers[i];
    // Masking with ~15 rounds down to whole macroblocks, so 1087 becomes 1072; masking with ~0
    // leaves the value alone. Without the rounding few sizes would get past the multiple-of-16
    // rule to the later ones.
    layer.iVideoWidth = Int(data, 0, 4112) & ~(data.ConsumeBool() ? 15 : 0);
    layer.iVideoHeight = Int(data, 0, 2320) & ~(data.ConsumeBool() ? 15 : 0);
    layer.fFrameRate = Rate(data);
    layer.iSpatialBitrate = Int(data, -1, 20000000);
    layer.iMaxSpatialBitrate = Int(data, -1, 300000000);
    layer.uiProfileIdc = Int(data, 0, 110);
    layer.uiLevelIdc = Int(data, 0, 53);
    FillSliceArgument(data, &layer.sSliceArgument);
    p.sLayerInternals[i].fInputFrameRate = Rate(data);
    p.sLayerInternals[i].fOutputFrameRate = Rate(data);
  }
  return p;
}

// Says why the run stops, with the validation's lines.
void Fail(const char* what, const wels_test::LogRecorder& log) {
  // Printed before abort(), which ends the process and makes libFuzzer report the input as a
  // crash.
  fprintf(stderr, "%s\n%s", what, log.Dump().c_str());
  abort();
}

// Gives the index of the first unequal byte, or size when the ranges match. The caller asks after
// memcmp has found a difference, so there the index lies inside the record.
size_t FirstDifference(const void* a, const void* b, size_t size) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  size_t i = 0;
  while (i < size && x[i] == y[i]) ++i;
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const SWelsSvcCodingParam caller = RecordFrom(data);
  SWelsSvcCodingParam first;
  // memcpy carries padding bytes over too. The memcmp below compares whole records, and plain
  // assignment need not keep padding equal.
  memcpy(&first, &caller, sizeof(first));
  wels_test::LogRecorder log;
  const int32_t result = ParamValidationExt(log.context(), &first);
  if (result != 0 && result != 2 && result != 16) Fail("result outside 0, 2, 16", log);
  if (result != 0) return 0;

  SWelsSvcCodingParam second;
  memcpy(&second, &first, sizeof(second));
  for (int32_t i = 0; i < second.iSpatialLayerNum; ++i) {
    SSliceArgument& argument = second.sSpatialLayers[i].sSliceArgument;
    if (argument.uiSliceMode == SM_SIZELIMITED_SLICE) {
      // A pass takes an allowance of 20 off this budget, so 1200 becomes 1180 and would become
      // 1160 if the corrected value went in again. Starting from the caller's 1200 makes both
      // passes end at 1180.
      argument.uiSliceSizeConstraint = caller.sSpatialLayers[i].sSliceArgument.uiSliceSizeConstraint;
    }
  }
  // A failure below then prints the second pass's lines alone.
  log.Clear();
  if (ParamValidationExt(log.context(), &second) != 0) Fail("a passing record failed the second pass", log);
  if (memcmp(&first, &second, sizeof(first)) != 0) {
    fprintf(stderr, "the second pass changed byte %zu\n", FirstDifference(&first, &second, sizeof(first)));
    Fail("a passing record changed in the second pass", log);
  }
  return 0;
}
