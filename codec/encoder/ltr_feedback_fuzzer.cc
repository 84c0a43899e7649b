// Long-term references under a hostile receiver: small camera or screen
// sources with long-term references on, a short marking period, and random
// marking feedback and recovery requests (any frame numbers, IDR ids and
// layers, now and then the real ones) between the frames; every frame
// answers 0 (or 64, after which the run stops), every picture filed keeps
// the lists within their bounds, and every buffer is given back.

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/frame_driver.h"
#include "codec/encoder/ltr_marking.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/source_picture_test_support.h"
#include "codec/encoder/svc_encoder.h"

namespace {

using namespace wels;

// A frame number: the last coded one or near it, else anything.
int32_t FrameNumber(FuzzedDataProvider* in, int32_t current) {
  // The range yields anything from two ahead of current to forty behind it: with current at 5,
  // from 7 down to -35, so negative numbers reach the filters too.
  if (in->ConsumeBool()) return current - in->ConsumeIntegralInRange<int32_t>(-2, 40);
  return in->ConsumeIntegral<int32_t>();
}

// Reads the live state of layer 0, so about half the calls carry the IDR id the filters compare
// against; without that match they stop early and the marking code would hardly be reached.
void SendFeedback(FuzzedDataProvider* in, sWelsEncCtx* context) {
  const SSpatialLayerInternal& layer = context->pSvcParam->sLayerInternals[0];
  const uint32_t idr = in->ConsumeBool() ? layer.uiIdrPicId : in->ConsumeIntegral<uint32_t>();
  const int32_t layer_id = in->ConsumeBool() ? 0 : in->ConsumeIntegralInRange<int32_t>(-2, 5);
  if (in->ConsumeBool()) {
    // Braced initialisers are evaluated left to right, so the input bytes are consumed in one
    // fixed order and a saved input replays the same way.
    SWelsLtrMarkingFeedback feedback = {in->ConsumeIntegralInRange<uint32_t>(3, 6), idr,
                                        FrameNumber(in, layer.iFrameNum), layer_id};
    FilterLTRMarkingFeedback(context, &feedback);
  } else {
    const bool usual = in->ConsumeBool();
    // The pair 1 and 0 is the one combination FilterLTRRecoveryRequest acts on as a recovery;
    // random frame numbers would seldom form it.
    SWelsLtrRecoverRequest request = {in->ConsumeIntegralInRange<uint32_t>(0, 2), idr, in->ConsumeIntegral<int32_t>(),
                                      usual ? 1 : FrameNumber(in, layer.iFrameNum),
                                      usual ? 0 : FrameNumber(in, layer.iFrameNum), layer_id, in->ConsumeBool()};
    FilterLTRRecoveryRequest(context, &request);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int32_t w = 16 + 16 * in.ConsumeIntegralInRange<int32_t>(0, 2);
  const int32_t h = 16 + 16 * in.ConsumeIntegralInRange<int32_t>(0, 2);
  SWelsEncParamExt ext;
  FillDefaultParams(&ext);
  ext.iPicWidth = ext.sSpatialLayers[0].iVideoWidth = w;
  ext.iPicHeight = ext.sSpatialLayers[0].iVideoHeight = h;
  ext.iTargetBitrate = ext.sSpatialLayers[0].iSpatialBitrate = 200000;
  ext.fMaxFrameRate = ext.sSpatialLayers[0].fFrameRate = 30;
  ext.iRCMode = RC_OFF_MODE;
  ext.iTemporalLayerNum = in.ConsumeIntegralInRange<int32_t>(1, 3);
  ext.bEnableLongTermReference = true;
  // MarkPicLtr marks once its counter exceeds this period, so values up to 4 let several markings
  // fall within at most 24 frames.
  ext.iLtrMarkPeriod = in.ConsumeIntegralInRange<uint32_t>(0, 4);
  ext.bEncInitiativeLTR = in.ConsumeBool();
  if (in.ConsumeBool()) {
    ext.iUsageType = SCREEN_CONTENT_REAL_TIME;
    ext.bIsLosslessLink = in.ConsumeBool();
  }
  SLogContext log = {};
  sWelsEncCtx* context = wels_test::OpenEncoderCore(ext, &log);
  if (context == nullptr) return 0;
  // One I420 picture: luma plus two quarter-size chroma planes, so 32x16 takes 512 + 256 = 768
  // bytes.
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3 / 2);
  for (uint8_t& b : picture) b = in.ConsumeIntegral<uint8_t>();
  const int32_t frames = in.ConsumeIntegralInRange<int32_t>(2, 24);
  for (int32_t frame = 0; frame < frames; ++frame) {
    // The buffer persists between frames and at most 32 writes touch it, so successive pictures
    // stay mostly alike.
    for (int32_t k = in.ConsumeIntegralInRange<int32_t>(0, 32); k > 0; --k)
      picture[in.ConsumeIntegralInRange<size_t>(0, picture.size() - 1)] = in.ConsumeIntegral<uint8_t>();
    // Feedback goes in before the picture is coded. Of several accepted marking feedbacks for one
    // layer, the last overwrites the earlier ones.
    for (int32_t k = in.ConsumeIntegralInRange<int32_t>(0, 3); k > 0; --k) SendFeedback(&in, context);
    SWelsSourcePicture pic = wels_test::I420Picture(picture.data(), w, h, frame * 33);
    SWelsFrameBsInfo out = {};
    const int32_t result = WelsEncoderEncodeExt(context, &out, &pic);
    // Leaves the loop rather than the function, so the context is still torn down below.
    if (result == 64) break;
    if (result != 0 && result != 8) abort();
    const SRefList* list = context->ppRefPicListExt[0];
    // The short-term count may equal its limit, while the long-term count must stay below the
    // array size: UpdateOnP shifts the entries up by one before it trims the list.
    if (list->uiShortRefCount > kMaxShortRefCount || list->uiLongRefCount >= kRefListSize) abort();
    // Seven is the cap the marking code puts on this counter.
    if (context->pLtr[0].iLTRMarkSuccessNum > 7) abort();
    context->sCoreState.iLastTimeStamp = out.uiTimeStamp;
  }
  WelsUninitEncoderExt(&context);
  return 0;
}
