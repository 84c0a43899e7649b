// Rate control around the coded pictures: the skip judges of the skip
// buffer, the two peak-rate windows and the time stamps, their updates, and
// the padding request.

#include <math.h>

#include "codec/common/trace.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"

namespace wels {
namespace {

constexpr int32_t kWindowMs = 5000;
constexpr int32_t kHalfWindowMs = 2500;

// Bits still allowed in a window at position p (ms) at a peak rate of M:
// in 64 bits, as 5000 times a level-5.2 peak passes 32.
int64_t AllowedBits(int32_t position, int64_t peak) { return ((kWindowMs - int64_t{position}) * peak + 500) / 1000; }

// The skip judges of one layer; true when it is to be skipped.
bool JudgeLayer(sWelsEncCtx* context, int64_t timestamp, int32_t d) {
  const SWelsRcFunc& f = context->pFuncList->sWelsRcFunc;
  if (f.pfWelsRcFrameDelayJudge != nullptr) f.pfWelsRcFrameDelayJudge(context, timestamp, d);
  if (context->pWelsSvcRc[d].bSkipFlag) return true;
  if (f.pfWelsCheckSkipBasedMaxbr != nullptr && context->pSvcParam->sSpatialLayers[d].iMaxSpatialBitrate != 0) {
    f.pfWelsCheckSkipBasedMaxbr(context, timestamp, d);
    return context->pWelsSvcRc[d].bSkipFlag;
  }
  return false;
}

void MarkSkipped(sWelsEncCtx* context, int64_t timestamp, int32_t d) {
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  rc.uiLastTimeStamp = timestamp;
  rc.bSkipFlag = false;
  ++rc.iContinualSkipFrames;
}

}  // namespace

bool WelsRcSkipDecision(sWelsEncCtx* context, int64_t timestamp, int32_t layers, int32_t did) {
  if (context->pSvcParam->bSimulcastAVC) {
    if (!JudgeLayer(context, timestamp, did)) return false;
    MarkSkipped(context, timestamp, did);
    return true;
  }
  bool skip = false;
  for (int32_t i = 0; i < layers && !skip; ++i) skip = JudgeLayer(context, timestamp, context->sSpatialPicList[i].iDid);
  if (!skip) return false;
  for (int32_t i = 0; i < layers; ++i) MarkSkipped(context, timestamp, context->sSpatialPicList[i].iDid);
  return true;
}

void WelsRcUpdateMaxBrWindow(sWelsEncCtx* context, int32_t layers, int64_t timestamp) {
  const auto each_layer = [context, layers](auto action) {
    for (int32_t i = 0; i < layers; ++i) action(context->pWelsSvcRc[context->sSpatialPicList[i].iDid]);
  };
  if (!context->bMaxBrWindowInit) {
    context->iMaxBrWindowStart = context->iLastWindowTimeStamp = timestamp;
    context->bMaxBrWindowInit = true;
    each_layer([](SWelsSvcRc& rc) {
      rc.iBufferFullnessSkip = 0;
      rc.iMaxBrFullness[0] = rc.iMaxBrFullness[1] = 0;
      rc.bMaxBrCarry[0] = rc.bMaxBrCarry[1] = false;
    });
  } else {
    context->iLastWindowTimeStamp = timestamp;
  }
  const int32_t pos = static_cast<int32_t>(timestamp - context->iMaxBrWindowStart);
  context->iMaxBrWindowPos[0] = pos;
  if (pos >= kHalfWindowMs && !context->bMaxBrWindow1Started) {
    context->bMaxBrWindow1Started = true;
    each_layer([](SWelsSvcRc& rc) {
      rc.bMaxBrCarry[0] = rc.iMaxBrFullness[1] > 0 && rc.iMaxBrFullness[1] != rc.iMaxBrFullness[0];
      rc.iMaxBrFullness[1] = 0;
    });
  }
  context->iMaxBrWindowPos[1] = pos >= kHalfWindowMs ? pos - kHalfWindowMs : pos + kHalfWindowMs;
  if (pos == 0 || pos >= kWindowMs) {
    context->iMaxBrWindowStart = context->iLastWindowTimeStamp;
    context->iMaxBrWindowPos[0] = 0;
    context->bMaxBrWindow1Started = false;
    each_layer([](SWelsSvcRc& rc) {
      rc.bMaxBrCarry[1] = rc.iMaxBrFullness[0] > 0;
      rc.iMaxBrFullness[0] = 0;
    });
  }
}

void WelsRcFrameSkipJudge(sWelsEncCtx* context, int64_t, int32_t d) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  if (!param->bEnableFrameSkip) return;
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  const int64_t peak = param->sSpatialLayers[d].iMaxSpatialBitrate;
  const int64_t b = rc.iBitsPerFrame, m = rc.iMaxBitsPerFrame, fullness = rc.iBufferFullnessSkip;
  const int64_t f0 = rc.iMaxBrFullness[0], f1 = rc.iMaxBrFullness[1], predicted = rc.iPredFrameBits;
  const int64_t skipped = rc.iContinualSkipFrames;
  const int64_t n_buf = b != 0 ? ((fullness + b / 2) / b + 1) >> 1 : (fullness + 1) >> 1;
  int64_t n_win;
  if (m != 0) {
    const int64_t t = (f0 + m / 2) / m;
    n_win = t > 0 ? (t + 1) >> 1 : 0;
  } else {
    n_win = f0 > 0 ? (f0 + 1) >> 1 : 0;
  }
  const int32_t p0 = context->iMaxBrWindowPos[0], p1 = context->iMaxBrWindowPos[1];
  const int64_t a0 = AllowedBits(p0, peak), a1 = AllowedBits(p1, peak);
  rc.bSkipFlag = (n_buf >= skipped && fullness > rc.iBufferSizeSkip) ||
                 (p0 > kHalfWindowMs && n_win >= skipped && predicted + f0 - a0 > 0) ||
                 (p0 > kHalfWindowMs && rc.bMaxBrCarry[0] && f0 + predicted - a0 + m > 0) ||
                 (p1 > kHalfWindowMs && rc.bMaxBrCarry[1] && f1 + predicted - a1 + m > 0);
}

void WelsRcFrameDelayJudgeTimeStamp(sWelsEncCtx* context, int64_t timestamp, int32_t d) {
  const SWelsSvcCodingParam* param = context->pSvcParam;
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  const int64_t bitrate = param->sSpatialLayers[d].iSpatialBitrate;
  const float fps = param->sSpatialLayers[d].fFrameRate;
  int32_t elapsed = 0;
  if (rc.uiLastTimeStamp != 0) {
    const uint32_t delta = static_cast<uint32_t>(timestamp - rc.uiLastTimeStamp);
    if (delta <= 1000) {
      elapsed = static_cast<int32_t>(delta);
    } else {
      // A gap (or a step back) counts one frame interval.
      elapsed = static_cast<int32_t>(1000 / fps);
      rc.uiLastTimeStamp = timestamp - elapsed;
    }
  }
  int32_t sent = static_cast<int32_t>(bitrate * elapsed * 0.001 + 0.5);
  if (sent < 0) sent = 0;
  rc.iBufferSizeSkip = (bitrate * rc.iSkipBufferRatio + 50) / 100;
  rc.iBufferSizePadding = (bitrate + 1) / 2;
  const int64_t floor = -(bitrate / 4);
  rc.iBufferFullnessSkip = rc.iBufferFullnessSkip - sent < floor ? floor : rc.iBufferFullnessSkip - sent;
  if (param->bEnableFrameSkip) {
    if (rc.iBufferFullnessSkip >= rc.iBufferSizeSkip) {
      rc.bSkipFlag = true;
      rc.uiLastTimeStamp = timestamp;
      ++rc.iSkipFrameNum;
    } else {
      rc.bSkipFlag = false;
    }
  }
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
               "WelsRcFrameDelayJudgeTimeStamp iDidIdx = %d,iSkipFrameNum = %d,buffer = %ld,threadhold = %d,bitrate = "
               "%d,iSentBits = %d,lasttimestamp = %lld,timestamp=%lld",
               d, rc.iSkipFrameNum, static_cast<long>(rc.iBufferFullnessSkip), static_cast<int32_t>(rc.iBufferSizeSkip),
               static_cast<int32_t>(bitrate), sent, static_cast<long long>(rc.uiLastTimeStamp),
               static_cast<long long>(timestamp));
}

void WelsRcSkipUpdate(sWelsEncCtx* context, int32_t d) {
  SWelsSvcRc& rc = context->pWelsSvcRc[d];
  rc.iMaxBrFullness[1] -= rc.iMaxBitsPerFrame;
  rc.iBufferFullnessSkip -= rc.iBitsPerFrame;
  rc.iMaxBrFullness[0] -= rc.iMaxBitsPerFrame;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG, "[Rc] iDid = %d,bits in buffer = %ld, bits in Max bitrate buffer = %ld",
               d, static_cast<long>(rc.iBufferFullnessSkip), static_cast<long>(rc.iMaxBrFullness[0]));
  if (rc.iBufferFullnessSkip < 0) rc.iBufferFullnessSkip = 0;
  rc.iRemainingBits += rc.iBitsPerFrame;
  ++rc.iSkipFrameNum;
  if (rc.iContinualSkipFrames % 3 == 0) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "[Rc] iDid = %d,iContinualSkipFrames(%d) is large", d,
                 rc.iContinualSkipFrames);
  }
}

void WelsRcVbvUpdate(sWelsEncCtx* context) {
  SWelsSvcRc& rc = context->pWelsSvcRc[context->uiDependencyId];
  const int64_t bits = rc.iFrameDqBits;
  const int64_t fullness = rc.iBufferFullnessSkip + bits - rc.iBitsPerFrame;
  rc.iBufferFullnessSkip = fullness < 0 ? 0 : fullness;
  rc.iMaxBrFullness[0] += bits - rc.iMaxBitsPerFrame;
  rc.iMaxBrFullness[1] += bits - rc.iMaxBitsPerFrame;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG, "[Rc] bits in buffer = %ld, bits in Max bitrate buffer = %ld",
               static_cast<long>(rc.iBufferFullnessSkip), static_cast<long>(rc.iMaxBrFullness[0]));
  int64_t planned = 0;
  for (int32_t i = rc.iFrameIndexInWindow + 1; i < kRcWindowFrames; ++i)
    planned += rc.pTemporalOverRc[rc.uiTemporalIdOfFrame[i]].iMinBitsTl;
  const double increase =
      rc.iBitsPerFrame != 0 ? (planned - rc.iRemainingBits) * 100.0 / (8.0 * rc.iBitsPerFrame) - 5.0 : 0.0;
  if ((rc.iBufferFullnessSkip > rc.iBufferSizeSkip && rc.iAverageFrameQp > rc.iSkipQpThreshold) ||
      increase > rc.iRcVaryPercentage) {
    rc.bSkipFlag = true;
  }
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG,
               "[Rc] VBV_Skip,dIncPercent = %f,iRcVaryPercentage = %d,pWelsSvcRc->bSkipFlag = %d", increase,
               rc.iRcVaryPercentage, rc.bSkipFlag);
}

void WelsRcUpdatePadding(sWelsEncCtx* context) {
  SWelsSvcRc& rc = context->pWelsSvcRc[context->uiDependencyId];
  rc.iBufferFullnessPadding += rc.iFrameDqBits - rc.iBitsPerFrame;
  if (rc.iBufferFullnessPadding < (50 - 5 * rc.iBufferSizePadding) / 100) {
    rc.iPaddingSize = static_cast<int32_t>((-rc.iBufferFullnessPadding) >> 3);
    rc.iBufferFullnessPadding = 0;
  } else {
    rc.iPaddingSize = 0;
  }
}

int64_t WelsRcOutputTimeStamp(int64_t in, int64_t previous, float fps) {
  if (previous < in && (previous == -1 || in != 0)) return in;
  return previous + static_cast<int32_t>(1000.0 / fps);
}

}  // namespace wels
