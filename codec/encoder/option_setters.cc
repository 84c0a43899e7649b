/*
 * Changes the coding parameters of an encoder while keeping related fields consistent. All but the
 * last function write straight into the parameters they are given; WelsEncoderApplyLtrOption edits
 * a copy and hands it to WelsEncoderParamAdjust, whose result it returns. The bitrate functions
 * pass layers through WelsCheckLayerLevelBitrate and stop at the first refusal, so layers handled
 * before it keep their new values.
 */
#include "codec/encoder/option_setters.h"

#include <math.h>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_validation.h"

namespace wels {
namespace {

// One past the highest layer index, 3, so it cannot be mistaken for a single layer.
constexpr int32_t kAllLayers = 4;
constexpr float kLowestKeptFrameRate = 6.0f;

// Usage types 1 and 3 are screen content, 0 and 2 camera video.
bool ScreenUsage(const SWelsSvcCodingParam& param) { return (param.iUsageType & 1) != 0; }

}  // namespace

void WelsCodecSetNumRef(SLogContext* log, SWelsSvcCodingParam* param, int32_t count) {
  const int32_t most = param->iUsageType == SCREEN_CONTENT_REAL_TIME ? 8 : 6;
  if (count < 1 || count > most) {
    param->iNumRefFrame = -1;
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "doesn't support the number of reference frame(%d) change to auto select mode", count);
    return;
  }
  param->iNumRefFrame = count;
}

void WelsUpdateLayerMaxFrameRate(SWelsSvcCodingParam* param) {
  const float rate = param->fMaxFrameRate;
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
    SSpatialLayerInternal& internal = param->sLayerInternals[d];
    // A layer already at this input rate is skipped, so calling again with the same rate leaves
    // its output rate alone.
    if (fabsf(internal.fInputFrameRate - rate) <= 1e-6f) continue;
    // Taken before the input rate is overwritten below. An input rate of zero has no ratio and
    // counts as 1.
    const float ratio = internal.fInputFrameRate > 0 ? internal.fOutputFrameRate / internal.fInputFrameRate : 1.0f;
    const float output = ratio * rate;
    internal.fInputFrameRate = rate;
    // From 30 in and 15 out, a new rate of 15 gives 7.5, which is kept. A new rate of 10 would
    // give 5, so the layer runs at the full 10.
    internal.fOutputFrameRate = output >= kLowestKeptFrameRate ? output : rate;
    param->sSpatialLayers[d].fFrameRate = internal.fOutputFrameRate;
  }
}

int32_t WelsCodecSetLayerBitrate(SLogContext* log, SWelsSvcCodingParam* param, int32_t layer) {
  if (layer != kAllLayers) {
    if (layer < 0 || layer >= param->iSpatialLayerNum) return ENC_RETURN_UNSUPPORTED_PARA;
    return WelsCheckLayerLevelBitrate(log, &param->sSpatialLayers[layer], layer);
  }
  // Added up before any layer changes, because the loop below overwrites the bitrates that serve
  // as weights. With 300000 and 700000 and a target of 2000000, the layers get 600000 and 1400000.
  float sum = 0;
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) sum += static_cast<float>(param->sSpatialLayers[d].iSpatialBitrate);
  // Layers without a bitrate to weigh by keep theirs.
  if (sum <= 0) return ENC_RETURN_UNSUPPORTED_PARA;
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
    SSpatialLayerConfig& config = param->sSpatialLayers[d];
    config.iSpatialBitrate =
        static_cast<int32_t>(static_cast<float>(param->iTargetBitrate) * (config.iSpatialBitrate / sum));
    if (WelsCheckLayerLevelBitrate(log, &config, d) != ENC_RETURN_SUCCESS) return ENC_RETURN_UNSUPPORTED_PARA;
  }
  return ENC_RETURN_SUCCESS;
}

int32_t WelsEncoderApplyBitVaryRange(SLogContext* log, SWelsSvcCodingParam* param, int32_t percentage) {
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
    SSpatialLayerConfig& config = param->sSpatialLayers[d];
    // The maximum is only ever lowered to this cap. At a bitrate of 1000000 and 20 percent the cap
    // is 1200000: a maximum of 1500000 comes down to it, while 1100000 stays.
    const int32_t cap = static_cast<int32_t>(config.iSpatialBitrate * (percentage / 100.0 + 1));
    if (cap < config.iMaxSpatialBitrate) config.iMaxSpatialBitrate = cap;
    if (WelsCheckLayerLevelBitrate(log, &config, d) != ENC_RETURN_SUCCESS) return ENC_RETURN_UNSUPPORTED_PARA;
    WelsLogPrint(log, WELS_LOG_INFO, "WelsEncoderApplyBitVaryRang:UpdateMaxBitrate layerId= %d,iMaxSpatialBitrate = %d",
                 d, config.iMaxSpatialBitrate);
  }
  return ENC_RETURN_SUCCESS;
}

void WelsApplyToolPreset(SWelsSvcCodingParam* param, int32_t preset) {
  // Fields edited by hand after a preset was applied survive a repeat of the same preset.
  if (param->iToolPreset == preset) return;
  param->iToolPreset = preset;
  const bool screen = ScreenUsage(*param);
  // A preset outside 0..2 is still stored, but it switches off adaptive quantisation and all seven
  // tool switches and leaves the other tools at their lowest setting.
  const bool known = preset >= 0 && preset <= 2;
  const bool full = preset == 2;
  param->bTransform8x8Mode = full && !param->SCCOpt;
  param->iMeMethod = full ? 8 : 1;
  param->iSubPelRefine = full ? 4 : 1;
  param->iChromaQpOffset = full ? (screen ? -3 : -4) : 0;
  param->bTrellis = full;
  param->bEnableAdaptiveQuant = known;
  param->iLoopFilterBetaOffset = known && screen ? -4 : 0;
  param->iComplexityMode = (preset == 1 || full) && !param->SCCOpt ? 2 : 0;
  param->iToolLevel = full ? 1 : 0;
  const bool camera = !screen;
  const bool beyond_first = preset == 1 || full;
  // Camera video at preset 1 or 2 gives 1001111 and screen content 1000001. At preset 0 these are
  // 0001001 and 0000001.
  const bool switches[7] = {beyond_first, false, false, known && camera, beyond_first && camera,
                            beyond_first && camera, known};
  for (int32_t i = 0; i < 7; ++i) param->bToolSwitch[i] = switches[i];
  param->iToolCount = full ? 1 : 0;
}

int32_t WelsEncoderApplyLtrOption(sWelsEncCtx** context, bool enable) {
  // A copy, so the running encoder's parameters stay untouched until WelsEncoderParamAdjust gets
  // the complete set.
  SWelsSvcCodingParam param = *(*context)->pSvcParam;
  SLogContext* log = &(*context)->sLogCtx;
  param.bEnableLongTermReference = enable;
  // Doubles with each temporal layer after the first: three layers give g = 4 and c = 4. Zero
  // layers count as one, which avoids a negative shift.
  const int32_t g = 1 << (param.iTemporalLayerNum > 0 ? param.iTemporalLayerNum - 1 : 0);
  const int32_t c = g / 2 + 2;
  int32_t ltr;
  int32_t needed;
  if (param.iUsageType != SCREEN_CONTENT_REAL_TIME) {
    ltr = enable ? 2 : 0;
    // One temporal layer needs 3 references with the switch on and 1 with it off; three layers
    // need 4 and 2. The cap of 6 takes effect from g = 16, where c is 10.
    needed = (g < 4 ? 3 : c) - (enable ? 0 : 2);
    if (needed > 6) needed = 6;
  } else if (enable) {
    needed = g < 4 ? 3 : g < 10 ? c : 6;
    ltr = 2;
    if (param.bIsLosslessLink) {
      ltr = 4;
      int32_t stages = 0;
      // Counts the halvings down to 1, the base-2 logarithm of g. For g = 4 that is 2, so a
      // lossless link needs 7 references.
      for (int32_t v = g; v > 1; v >>= 1) ++stages;
      needed = 5 + stages;
    }
  } else {
    ltr = 0;
    // Halving g = 1 would give 0, so a single temporal layer is set to 1 explicitly.
    needed = g == 1 ? 1 : g / 2;
  }
  param.iLTRRefNum = ltr;
  // Both counts are only raised, so switching off never lowers them. An automatic count of -1 is
  // below any need and is replaced by the number required here.
  if (param.iMaxNumRefFrame < needed) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 " CWelsH264SVCEncoder::SetOption LTR flag = %d and number = %d: Required number of reference "
                 "increased to %d and iMaxNumRefFrame is adjusted (from %d)",
                 enable, ltr, needed, param.iMaxNumRefFrame);
    param.iMaxNumRefFrame = needed;
  }
  if (param.iNumRefFrame < needed) {
    WelsLogPrint(log, WELS_LOG_WARNING,
                 " CWelsH264SVCEncoder::SetOption LTR flag = %d and number = %d, Required number of reference "
                 "increased from Old = %d to New = %d because of LTR setting",
                 enable, ltr, param.iNumRefFrame, needed);
    param.iNumRefFrame = needed;
  }
  WelsLogPrint(log, WELS_LOG_INFO, "CWelsH264SVCEncoder::SetOption enable LTR = %d,ltrnum = %d", enable, ltr);
  return WelsEncoderParamAdjust(context, &param);
}

}  // namespace wels
