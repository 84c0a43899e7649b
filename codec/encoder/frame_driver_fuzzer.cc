// Random small sources through the encoder core with this build's services:
// sizes up to 64x64, QP, complexity, intra period, slice modes, rate-control
// modes, refinement depths, thorough searches, sub-partitions and screen
// content, a few frames each, the later ones the first moved by a random
// vector with random samples written over; every frame answers 0 (or 64,
// the bounded writer's, after which the run stops), and every buffer is
// given back.

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/frame_driver.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/source_picture_test_support.h"
#include "codec/encoder/svc_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wels;
  FuzzedDataProvider in(data, size);
  const int32_t w = 16 + 2 * in.ConsumeIntegralInRange<int32_t>(0, 24);
  const int32_t h = 16 + 2 * in.ConsumeIntegralInRange<int32_t>(0, 24);
  SWelsEncParamExt ext;
  FillDefaultParams(&ext);
  ext.iPicWidth = ext.sSpatialLayers[0].iVideoWidth = w;
  ext.iPicHeight = ext.sSpatialLayers[0].iVideoHeight = h;
  ext.iTargetBitrate = ext.sSpatialLayers[0].iSpatialBitrate = in.ConsumeIntegralInRange<int32_t>(10000, 2000000);
  ext.fMaxFrameRate = ext.sSpatialLayers[0].fFrameRate = 30;
  ext.iRCMode = in.PickValueInArray({RC_OFF_MODE, RC_QUALITY_MODE, RC_BITRATE_MODE, RC_TIMESTAMP_MODE});
  ext.sSpatialLayers[0].iDLayerQp = in.ConsumeIntegralInRange<int32_t>(0, 51);
  ext.iComplexityMode = static_cast<ECOMPLEXITY_MODE>(in.ConsumeIntegralInRange<int32_t>(0, 2));
  ext.uiIntraPeriod = in.ConsumeIntegralInRange<uint32_t>(0, 2);
  ext.iTemporalLayerNum = in.ConsumeIntegralInRange<int32_t>(1, 3);
  ext.sSpatialLayers[0].sSliceArgument.uiSliceMode =
      in.PickValueInArray({SM_SINGLE_SLICE, SM_FIXEDSLCNUM_SLICE, SM_RASTER_SLICE});
  ext.sSpatialLayers[0].sSliceArgument.uiSliceNum = in.ConsumeIntegralInRange<uint32_t>(0, 4);
  ext.iPaddingFlag = in.ConsumeBool();
  ext.bCalcPSNR = in.ConsumeBool();
  ext.iSubPelRefine = in.ConsumeIntegralInRange<int32_t>(0, 7);
  ext.bEnableSubMbPartition = in.ConsumeBool();
  if (in.ConsumeBool()) ext.iUsageType = SCREEN_CONTENT_REAL_TIME;
  ext.bThoroughMe = in.ConsumeBool();
  SLogContext log = {};
  sWelsEncCtx* context = wels_test::OpenEncoderCore(ext, &log);
  if (context == nullptr) return 0;
  std::vector<uint8_t> first(static_cast<size_t>(w) * h * 3 / 2), picture(first.size());
  for (uint8_t& b : first) b = in.ConsumeIntegral<uint8_t>();
  for (int32_t frame = 0; frame < 4; ++frame) {
    // Each plane moved by (dx, dy) luma samples, edges repeated.
    const int32_t dx = in.ConsumeIntegralInRange<int32_t>(-6, 6) * frame;
    const int32_t dy = in.ConsumeIntegralInRange<int32_t>(-6, 6) * frame;
    for (int32_t plane = 0; plane < 3; ++plane) {
      const int32_t pw = plane == 0 ? w : w / 2, ph = plane == 0 ? h : h / 2, s = plane == 0 ? 1 : 2;
      const size_t at = plane == 0 ? 0 : plane == 1 ? w * h : w * h + w * h / 4;
      for (int32_t y = 0; y < ph; ++y)
        for (int32_t x = 0; x < pw; ++x) {
          const int32_t sx = std::clamp(x + dx / s, 0, pw - 1), sy = std::clamp(y + dy / s, 0, ph - 1);
          picture[at + y * pw + x] = first[at + sy * pw + sx];
        }
    }
    for (int32_t k = in.ConsumeIntegralInRange<int32_t>(0, 64); k > 0; --k)
      picture[in.ConsumeIntegralInRange<size_t>(0, picture.size() - 1)] = in.ConsumeIntegral<uint8_t>();
    SWelsSourcePicture pic = wels_test::I420Picture(picture.data(), w, h, frame * 33);
    SWelsFrameBsInfo out = {};
    const int32_t result = WelsEncoderEncodeExt(context, &out, &pic);
    if (result == 64) break;
    if (result != 0) abort();
    context->sCoreState.iLastTimeStamp = out.uiTimeStamp;
  }
  WelsUninitEncoderExt(&context);
  return 0;
}
