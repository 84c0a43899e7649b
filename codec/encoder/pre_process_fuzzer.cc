// Random sources through the per-frame pre-processing over a framework
// stand-in: sizes, strides, formats and missing planes, each plane in a
// buffer of exactly its rows, so that any read past them is caught.

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "codec/api/codec_def.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/processing/video_processing.h"

namespace {

using namespace wels;

// Accepts every call, reports success and touches neither pixels nor settings, so the run
// exercises only the pre-processor's own copying, padding and bookkeeping.
class QuietVp : public WelsVP::IWelsVP {
 public:
  int32_t Init(int32_t, void*) override { return 0; }
  int32_t Uninit(int32_t) override { return 0; }
  int32_t Flush(int32_t) override { return 0; }
  int32_t Process(int32_t, WelsVP::VpPicture*, WelsVP::VpPicture*) override { return 0; }
  int32_t Get(int32_t, void*) override { return 0; }
  int32_t Set(int32_t, void*) override { return 0; }
  int32_t SpecialFeature(int32_t, void*, void*) override { return 0; }
};

QuietVp g_vp;
// The factory hands out the one static object, so its release function has nothing to free.
const SVpFactory kQuiet = {[]() -> WelsVP::IWelsVP* { return &g_vp; }, [](WelsVP::IWelsVP*) {}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Even layer sizes from 16 to 64.
  const int32_t layer_w = 16 + 2 * in.ConsumeIntegralInRange<int32_t>(0, 24);
  const int32_t layer_h = 16 + 2 * in.ConsumeIntegralInRange<int32_t>(0, 24);
  SWelsSvcCodingParam param = wels_test::DefaultCodingParam(layer_w, layer_h);
  param.iUsageType = in.ConsumeBool() ? SCREEN_CONTENT_REAL_TIME : CAMERA_VIDEO_REAL_TIME;
  param.bEnableSceneChangeDetect = in.ConsumeBool();
  param.bEnableBide = in.ConsumeBool();
  param.bEnableDenoise = in.ConsumeBool();
  param.bEnableCas = in.ConsumeBool();
  // 0 turns the intra period check off, and 1 makes an IDR due even at a count of zero.
  param.uiIntraPeriod = in.ConsumeIntegralInRange<uint32_t>(0, 4);
  CMemoryAlign memory(16);
  wels_test::LogRecorder log;
  SVAAFrameInfo vaa{};
  sWelsEncCtx context{};
  context.pSvcParam = &param;
  context.pMemAlign = &memory;
  context.sLogCtx = *log.context();
  context.pVaa = &vaa;
  CWelsPreProcess* pre = CWelsPreProcess::Create(&context, kQuiet);
  if (pre == nullptr || pre->AllocSpatialPictures(&context, &param) != 0) abort();
  // The first frame goes through the initialisation; later ones can arrive with another size and
  // take the reset path.
  for (int frame = 0; frame < 3 && in.remaining_bytes() > 0; ++frame) {
    // Sizes reach from empty to 80, beyond the largest layer size of 64, so sources both smaller
    // and larger than the layer occur.
    const int32_t w = in.ConsumeIntegralInRange<int32_t>(0, 80);
    const int32_t h = in.ConsumeIntegralInRange<int32_t>(0, 80);
    int32_t strides[3];
    std::vector<uint8_t> planes[3];
    SWelsSourcePicture source = {};
    source.iColorFormat = in.ConsumeBool() ? videoFormatI420 : in.ConsumeIntegral<int32_t>();
    source.iPicWidth = w;
    source.iPicHeight = h;
    source.uiTimeStamp = frame;
    for (int32_t p = 0; p < 3; ++p) {
      const int32_t plane_w = p == 0 ? w : w / 2, rows = p == 0 ? h : (h + 1) / 2;
      // The stride may fall up to 8 short of the row, to reach the stride checks: a 40-sample row
      // gets 32 to 56.
      strides[p] = in.ConsumeIntegralInRange<int32_t>(plane_w > 8 ? plane_w - 8 : 0, plane_w + 16);
      planes[p].assign(static_cast<size_t>(strides[p]) * rows, static_cast<uint8_t>(frame * 40 + p));
      source.iStride[p] = strides[p];
      // About one plane in sixteen is withheld; an empty buffer is passed as null as well.
      source.pData[p] = in.ConsumeIntegralInRange<int32_t>(0, 15) == 0 || planes[p].empty() ? nullptr : planes[p].data();
    }
    const int32_t count = pre->BuildSpatialPicList(&context, &source);
    // The list can hold at most one entry here: -1 is a failure, 0 an idle layer and 1 a coded
    // one.
    if (count < -1 || count > 1) abort();
  }
  pre->FreeSpatialPictures(&context);
  delete pre;
  // Everything was allocated through this object, so after the release any remaining byte is a
  // leak.
  if (memory.GetMemoryUsage() != 0) abort();
  return 0;
}
