// The public encoder as a hostile caller drives it: a fuzzed parameter
// record through InitializeExt, then fuzzed options (every id 0..41, with
// fuzzed parameter records for id 3 and fuzzed sizes for id 41), forced
// intra pictures and pictures of 16..64 samples at fuzzed strides. Nothing
// crashes, leaks or hits undefined behaviour; a refused option answers
// non-zero. The reconstruction dump stays off (it would write files), and
// the options that take the caller's pointers are left out.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <stddef.h>
#include <string.h>

#include <vector>

#include "codec/api/codec_api.h"
#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"

namespace {

using namespace wels;

// Error and warning lines since the last option call.
int g_lines = 0;
// The context and the message are ignored; the count is global because SetOptionChecked needs only
// to know that some line came.
void CountLine(void*, int, const char*) { ++g_lines; }

// A refused option answers non-zero with a line saying why.
void SetOptionChecked(ISVCEncoder* encoder, int id, void* value) {
  // Cleared for each call, or a line from an earlier option would hide a silent refusal. The abort
  // below makes libFuzzer record the input as a crash.
  g_lines = 0;
  if (encoder->SetOption(static_cast<EWelsEncoderOption>(id), value) != 0 && g_lines == 0) {
    fprintf(stderr, "option %d refused without a line\n", id);
    abort();
  }
}

// Both bounds are inclusive. Once the input is used up, the draw returns lo, so late fields fall
// to their lower bounds.
int FuzzedInt(FuzzedDataProvider& data, int lo, int hi) { return data.ConsumeIntegralInRange<int>(lo, hi); }

// A record over the defaults, with the fields a caller sets most fuzzed
// (valid and invalid values alike) and the picture 16..64 samples.
SWelsEncParamExt FuzzedRecord(ISVCEncoder* encoder, FuzzedDataProvider& data) {
  SWelsEncParamExt p;
  // Fills the record first, so a field without a draw below still has its default. The order of
  // the draws decides which input bytes feed which field; moving one changes what saved inputs
  // mean.
  encoder->GetDefaultParams(&p);
  p.iUsageType = FuzzedInt(data, -1, 2);
  p.iPicWidth = FuzzedInt(data, 1, 64);
  p.iPicHeight = FuzzedInt(data, 1, 64);
  p.iTargetBitrate = FuzzedInt(data, -1000, 5000000);
  p.iRCMode = FuzzedInt(data, -2, 5);
  p.fMaxFrameRate = static_cast<float>(FuzzedInt(data, -5, 120));
  p.iTemporalLayerNum = FuzzedInt(data, 0, 5);
  p.iSpatialLayerNum = FuzzedInt(data, 0, 5);
  // Covers the whole array, not just the first iSpatialLayerNum entries, so entries past the count
  // hold fuzzed values too.
  for (SSpatialLayerConfig& layer : p.sSpatialLayers) {
    layer.iVideoWidth = FuzzedInt(data, 0, 64);
    layer.iVideoHeight = FuzzedInt(data, 0, 64);
    layer.fFrameRate = static_cast<float>(FuzzedInt(data, 0, 60));
    layer.iSpatialBitrate = FuzzedInt(data, 0, 5000000);
    layer.iMaxSpatialBitrate = FuzzedInt(data, 0, 6000000);
    layer.uiProfileIdc = data.PickValueInArray({0, 66, 77, 83, 100, 7});
    layer.uiLevelIdc = FuzzedInt(data, 0, 52);
    layer.iDLayerQp = FuzzedInt(data, -1, 52);
    layer.sSliceArgument.uiSliceMode = static_cast<SliceModeEnum>(FuzzedInt(data, 0, 4));
    layer.sSliceArgument.uiSliceNum = static_cast<unsigned int>(FuzzedInt(data, 0, 40));
    layer.sSliceArgument.uiSliceSizeConstraint = static_cast<unsigned int>(FuzzedInt(data, 0, 3000));
  }
  p.iComplexityMode = FuzzedInt(data, -1, 3);
  // A draw of -1 becomes 4294967295 in the unsigned field, an odd period that is no multiple of a
  // group size of 2 or more.
  p.uiIntraPeriod = static_cast<unsigned int>(FuzzedInt(data, -1, 64));
  // The range includes -1, the value SetReferenceCounts replaces with its automatic count.
  p.iNumRefFrame = FuzzedInt(data, -2, 20);
  p.eSpsPpsIdStrategy = FuzzedInt(data, -1, 7);
  p.bPrefixNalAddingCtrl = data.ConsumeBool();
  p.bSimulcastAVC = data.ConsumeBool();
  p.iPaddingFlag = FuzzedInt(data, 0, 1);
  p.iEntropyCodingModeFlag = FuzzedInt(data, -1, 2);
  p.bEnableFrameSkip = data.ConsumeBool();
  p.iMaxBitrate = FuzzedInt(data, 0, 6000000);
  p.iMaxQp = FuzzedInt(data, -1, 60);
  p.iMinQp = FuzzedInt(data, -1, 60);
  p.uiMaxNalSize = static_cast<unsigned int>(FuzzedInt(data, 0, 3000));
  p.bSceneChangeT0 = data.ConsumeBool();
  p.SCCOpt = data.ConsumeBool();
  p.iTLWIdx = FuzzedInt(data, -1, 2);
  p.bCalcPSNR = data.ConsumeBool();
  p.bEnableIBC = data.ConsumeBool();
  p.iEncSpeedupIdx = FuzzedInt(data, -1, 5);
  p.bEnableRCC = data.ConsumeBool();
  p.bEnableLongTermReference = data.ConsumeBool();
  p.iLTRRefNum = FuzzedInt(data, -1, 5);
  p.iLtrMarkPeriod = static_cast<unsigned int>(FuzzedInt(data, 0, 60));
  p.bEncInitiativeLTR = data.ConsumeBool();
  p.iMultipleThreadIdc = static_cast<unsigned short>(FuzzedInt(data, 0, 8));
  p.bSliceLoadBalance = data.ConsumeBool();
  p.iLoopFilterDisableIdc = FuzzedInt(data, -1, 7);
  // Reaches one step past each end of the -6..6 range that InitializeInternal clamps to.
  p.iLoopFilterAlphaC0Offset = FuzzedInt(data, -7, 7);
  p.iLoopFilterBetaOffset = FuzzedInt(data, -7, 7);
  p.bEnableDenoise = data.ConsumeBool();
  p.bEnableBackgroundDetection = data.ConsumeBool();
  p.bEnableAdaptiveQuant = data.ConsumeBool();
  p.bEnableFrameCroppingFlag = data.ConsumeBool();
  p.bEnableSceneChangeDetect = data.ConsumeBool();
  p.bIsLosslessLink = data.ConsumeBool();
  p.iToolPreset = FuzzedInt(data, -2, 3);
  p.bTransform8x8Mode = data.ConsumeBool();
  p.iSubPelRefine = FuzzedInt(data, -1, 8);
  p.iChromaQpOffset = FuzzedInt(data, -13, 13);
  p.bTrellis = data.ConsumeBool();
  p.bEnableReconDump = false;
  return p;
}

// The kind of object an option's value pointer must refer to, which decides what SetFuzzedOption
// builds.
enum ValueKind { kInts, kBool, kRecord, kBase, kSize, kCallerPointer };

// Ids without a case count as integers. A new option that takes a pointer needs its own case, or
// fuzzed words would be used as an address.
ValueKind KindOf(int id) {
  switch (id) {
    case ENCODER_OPTION_SVC_ENCODE_PARAM_BASE: return kBase;
    case ENCODER_OPTION_SVC_ENCODE_PARAM_EXT: return kRecord;
    case ENCODER_OPTION_RESOLUTION_CHANGE: return kSize;
    // These get a real bool object, since loading a bool from a byte other than 0 or 1 is
    // undefined behaviour.
    case ENCODER_OPTION_RC_FRAME_SKIP:
    case ENCODER_OPTION_DELIVERY_STATUS:
    case ENCODER_INITIATIVE_LTR:
    case ENCODER_OPTION_SCENE_CHANGE_T0:
    case ENCODER_OPTION_SSEI:
    case ENCODER_OPTION_PREFIX_NAL_CTRL:
    case ENCODER_OPTION_INSERT_PARA_SET:
    case ENCODER_OPTION_CALC_PSNR:
    case ENCODER_OPTION_IS_LOSSLESS_LINK:
    case ENCODER_OPTION_INTER_SPATIAL_PRED:
      return kBool;
    case ENCODER_OPTION_PATH:
    case ENCODER_OPTION_RECON_DUMP_FILE:
    case ENCODER_OPTION_TRACE_CALLBACK:
    case ENCODER_OPTION_TRACE_CALLBACK_CONTEXT:
      return kCallerPointer;
    default:
      return kInts;
  }
}

void SetFuzzedOption(ISVCEncoder* encoder, FuzzedDataProvider& data) {
  const int id = FuzzedInt(data, 0, ENCODER_OPTION_RESOLUTION_CHANGE);
  switch (KindOf(id)) {
    case kCallerPointer:
      return;
    case kRecord: {
      SWelsEncParamExt p = FuzzedRecord(encoder, data);
      SetOptionChecked(encoder, id, &p);
      return;
    }
    case kBase: {
      // Draws inside braces run from left to right by the language rules, so the same input fills
      // the same fields with every compiler.
      SWelsEncParamBase base = {FuzzedInt(data, -1, 2), FuzzedInt(data, 1, 64), FuzzedInt(data, 1, 64),
                                FuzzedInt(data, -1, 5000000), FuzzedInt(data, -2, 5),
                                static_cast<float>(FuzzedInt(data, -5, 120))};
      SetOptionChecked(encoder, id, &base);
      return;
    }
    case kSize: {
      // Negative and zero sizes are included, as are sizes above the 64 samples used for the
      // initial record.
      SResolution size = {FuzzedInt(data, -64, 96), FuzzedInt(data, -64, 96)};
      SetOptionChecked(encoder, id, &size);
      return;
    }
    case kBool: {
      bool value = data.ConsumeBool();
      SetOptionChecked(encoder, id, &value);
      return;
    }
    case kInts: {
      // Records of integers (the bool leading some of them written as one),
      // large enough for every option's record.
      union {
        int words[32];
        float rate;
        bool flag;
      } value;
      // Each draw spans 100101 values and takes three bytes of input, so filling the 32 words can
      // use 96 bytes even for an option that reads one.
      for (int& word : value.words) word = data.ConsumeIntegralInRange<int>(-100, 100000);
      if (id == ENCODER_OPTION_FRAME_RATE) {
        // Any float, NaN and infinities included, or a plain rate.
        const uint32_t bits = data.ConsumeIntegral<uint32_t>();
        // Copies the raw bits, so every 32-bit pattern can occur; 0x7FC00000, for example, is a
        // NaN. The next draw may replace it with a plain rate.
        memcpy(&value.rate, &bits, sizeof(bits));
        if (data.ConsumeBool()) value.rate = static_cast<float>(FuzzedInt(data, -10, 200));
      }
      if (id == ENCODER_OPTION_LTR || id == ENCODER_OPTION_RC_FAST_CONVERGE) {
        // The word is cleared before the flag is written, so the bytes after the flag are zero;
        // the other order would wipe the flag.
        value.words[0] = 0;
        value.flag = data.ConsumeBool();
      }
      if (id == ENCODER_LTR_RECOVERY_REQUEST) {
        // Its last field is a bool, which a word of fuzz is not.
        SWelsLtrRecoverRequest request;
        // Stops just short of bIdrAllowed, which then gets a proper bool from its own draw.
        memcpy(&request, value.words, offsetof(SWelsLtrRecoverRequest, bIdrAllowed));
        request.bIdrAllowed = data.ConsumeBool();
        SetOptionChecked(encoder, id, &request);
        return;
      }
      SetOptionChecked(encoder, id, &value);
      return;
    }
  }
}

void EncodeFuzzedPicture(ISVCEncoder* encoder, FuzzedDataProvider& data) {
  // Starts at 16 because EncodeFrameInternal refuses anything smaller, so these pictures get past
  // that check. Odd sizes occur as well.
  const int width = FuzzedInt(data, 16, 64), height = FuzzedInt(data, 16, 64);
  const int stride_y = width + FuzzedInt(data, 0, 64);
  // Chroma width is rounded up, so a width of 17 needs at least 9 samples in a row.
  const int stride_uv = (width + 1) / 2 + FuzzedInt(data, 0, 32);
  std::vector<uint8_t> y(static_cast<size_t>(stride_y) * height), u(static_cast<size_t>(stride_uv) * height),
      v(static_cast<size_t>(stride_uv) * height);
  const uint8_t seed = data.ConsumeIntegral<uint8_t>();
  // One seed byte yields the whole picture, which keeps inputs short. The values wrap at 256: with
  // a seed of 10, sample 35 is 255 and sample 36 is 6.
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(seed + i * 7);
  for (size_t i = 0; i < u.size(); ++i) u[i] = v[i] = static_cast<uint8_t>(seed ^ i);
  SWelsSourcePicture pic = {};
  pic.iColorFormat = videoFormatI420;
  pic.iPicWidth = width;
  pic.iPicHeight = height;
  pic.pData[0] = y.data();
  pic.pData[1] = u.data();
  pic.pData[2] = v.data();
  pic.iStride[0] = stride_y;
  pic.iStride[1] = pic.iStride[2] = stride_uv;
  // Drawn afresh for each picture, so time can stand still or run backwards between frames, which
  // exercises the interval arithmetic in UpdateStatistics.
  pic.uiTimeStamp = data.ConsumeIntegralInRange<int64_t>(0, 1000000);
  SWelsFrameBsInfo out = {};
  // The result is ignored, because a refused picture is a valid outcome.
  encoder->EncodeFrame(&pic, &out);
}

}  // namespace

// Builds and destroys an encoder for each input, so a failure depends on that input alone and can
// be replayed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  ISVCEncoder* encoder = nullptr;
  if (WelsCreateEncoder(&encoder) != 0) return 0;
  WelsTraceCallback counter = &CountLine;
  encoder->SetOption(ENCODER_OPTION_TRACE_CALLBACK, &counter);
  // Informational lines must stay out of the count, or one of them would pass for the reason of a
  // refusal.
  int level = WELS_LOG_WARNING;
  encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &level);
  SWelsEncParamExt p = FuzzedRecord(encoder, data);
  if (encoder->InitializeExt(&p) == 0) {
    // Stops when the input runs out, since further draws would only return their lower bounds and
    // repeat the same option.
    for (int step = 0; step < 12 && data.remaining_bytes() > 0; ++step) {
      switch (FuzzedInt(data, 0, 3)) {
        case 0: SetFuzzedOption(encoder, data); break;
        case 1: encoder->ForceIntraFrame(data.ConsumeBool(), FuzzedInt(data, -1, 4)); break;
        // Takes both 2 and 3, giving pictures twice the share of either other action.
        default: EncodeFuzzedPicture(encoder, data); break;
      }
    }
  }
  // Runs after a refused initialisation too, where it returns at once. The destructor's second
  // call then finds nothing left to release.
  encoder->Uninitialize();
  WelsDestroyEncoder(encoder);
  return 0;
}
