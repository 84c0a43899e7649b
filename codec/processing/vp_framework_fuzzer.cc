// Drives the framework's method 5 at fuzzed sizes and strides (the decoder
// rescales to sizes a stream sets) over planes that end at a guard page, and
// methods 3, 4, 6, 10 and 12 on fuzzed pictures, masks and scroll offsets,
// and the filters (methods 2, 11, 13 to 17) with fuzzed settings, through
// every CPU word the host runs. Nothing may read or write outside
// its buffers or hit undefined behaviour.

#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/fuzz_input.h"
#include "codec/processing/video_processing.h"
#include "codec/processing/vp_framework.h"
#include "codec/processing/vp_params.h"
#include "codec/test_support/kernel_check.h"

namespace {

using namespace WelsVP;
using wels::FuzzInput;

// A 4:2:0 picture whose planes each end at a guard page: `margin` rows and
// columns before the origin (the intra costs read one), a stride of at least
// the width plus 32 (the halving writes past half its width), one row below.
class GuardedPicture {
 public:
  GuardedPicture(int32_t width, int32_t height, int32_t margin, uint8_t stride_extra, uint8_t seed) {
    picture_ = {};
    for (int p = 0; p < 3; ++p) {
      // A picture one sample wide has chroma planes of width 0; the 32 added to the stride and the
      // extra row still give them a non-empty buffer.
      const int32_t w = p ? width >> 1 : width, h = p ? height >> 1 : height;
      const int32_t m = p ? margin / 2 : margin;
      // Each plane takes its own bits of stride_extra, so the two chroma strides can differ: 0x21
      // adds 1 to Y, 8 to U and 2 to V.
      const int32_t stride = w + 2 * m + 32 + ((stride_extra >> (2 * p)) & 31);
      planes_[p] = std::make_unique<wels_test::GuardedBuffer>(static_cast<size_t>(stride) * (h + m + 1));
      uint8_t* data = planes_[p]->data();
      // The step seed | 1 is never 0, so even seed 0 gives a ramp and not a flat plane, and i >> 7
      // shifts it every 128 samples.
      for (size_t i = 0; i < planes_[p]->size(); ++i)
        data[i] = static_cast<uint8_t>(seed * 131 + i * (seed | 1) + (i >> 7));
      picture_.pPixel[p] = data + static_cast<size_t>(m) * stride + m;
      picture_.iStride[p] = stride;
    }
    picture_.iSizeInBits = 8;
    picture_.sRect = VpRect{0, 0, width, height};
    picture_.eFormat = kVpFormatI420;
  }
  VpPicture* vp() { return &picture_; }

 private:
  std::unique_ptr<wels_test::GuardedBuffer> planes_[3];
  VpPicture picture_;
};

// The unsigned cast keeps the remainder from going negative, so the result is 1 to limit and never
// 0: -1 becomes 65535, which with limit 4096 gives 4095 + 1 = 4096.
int32_t Size(FuzzInput& in, int32_t limit) { return 1 + (static_cast<uint16_t>(in.Int16()) % limit); }

void FuzzDownsampling(IWelsVP* vp, FuzzInput& in) {
  const int32_t sw = Size(in, 4096), sh = Size(in, 96);
  // Targets reach twice the source each way, so both enlarging and shrinking occur; the width
  // stops at 4096, as with sw = 3000, where 6000 is cut.
  const int32_t dw = Size(in, sw * 2 < 4096 ? sw * 2 : 4096), dh = Size(in, sh * 2);
  GuardedPicture src(sw, sh, 0, in.Byte(), in.Byte()), dst(dw, dh, 0, in.Byte(), in.Byte());
  // The status is ignored, here and below: a refused picture is an acceptable outcome, and only a
  // bad access or undefined behaviour fails the run.
  vp->Process(kVpMethodDownsampling, src.vp(), dst.vp());
}

void FuzzAnalysis(IWelsVP* vp, FuzzInput& in) {
  const int32_t w = Size(in, 320), h = Size(in, 240);
  // The analysis methods address both pictures with one set of strides
  // (and refuse pictures that differ), so mostly the two share them.
  const uint8_t extra = in.Byte(), other = in.Byte();
  GuardedPicture cur(w, h, 16, extra, in.Byte()), ref(w, h, 16, other & 0x80 ? other : extra, in.Byte());
  // Whole blocks alone count: with a side below 16 samples mbs is 0, and with one below 8 blocks
  // is 0 too, hence the minimum of one entry in the arrays below.
  const int32_t mbs = (w >> 4) * (h >> 4), blocks = (w >> 3) * (h >> 3);
  switch (in.Byte() % 5) {
    case 0:
    case 1: {
      const int32_t method = in.Byte() & 1 ? kVpMethodSceneChangeScreen : kVpMethodSceneChangeVideo;
      wels_test::GuardedBuffer map(blocks > 0 ? blocks : 1);
      SceneChangeReport report = {};
      report.pStaticBlockIdc = map.data();
      report.sScrollResult.bScrollDetectFlag = in.Byte() & 1;
      report.sScrollResult.iScrollMvX = in.Int16();
      report.sScrollResult.iScrollMvY = in.Int16();
      // The framework outlives this call, so Set comes before Process in every case here to hand
      // over this run's arrays; those of an earlier run are gone.
      vp->Set(method, &report);
      vp->Process(method, cur.vp(), ref.vp());
      vp->Get(method, &report);
      break;
    }
    case 2: {
      std::vector<int32_t> sad(4 * mbs + 1), ssd(mbs + 1), sum(mbs + 1), square(mbs + 1), sd(4 * mbs + 1);
      std::vector<int32_t> intra8(4 * mbs + 1), intra16(mbs + 1);
      std::vector<uint8_t> mad(4 * mbs + 1);
      VaaCalcInfo info = {};
      info.sad8x8 = sad.data();
      info.pSsd16x16 = ssd.data();
      info.pSum16x16 = sum.data();
      info.pSumOfSquare16x16 = square.data();
      info.pSumOfDiff8x8 = sd.data();
      info.pMad8x8 = mad.data();
      info.pIntraSad8x8 = intra8.data();
      // The two intra fields differ in length although their names are alike: this one gets one
      // entry per macroblock, pIntraSad8x8 gets four.
      info.intrasad8x8 = intra16.data();
      info.iIntraCostSwitch = in.Byte() & 1;
      info.iIntraBlockSize = in.Byte() & 1 ? 16 : 8;
      const uint8_t switches = in.Byte();
      // Three bits of one byte cover all eight combinations: 5 sets iCalcVar and iCalcSsd and
      // clears iCalcBgd.
      VaaSetup setup = {switches & 1, (switches >> 1) & 1, (switches >> 2) & 1, &info};
      vp->Set(kVpMethodVaaCalculation, &setup);
      vp->Process(kVpMethodVaaCalculation, cur.vp(), ref.vp());
      break;
    }
    case 3: {
      std::vector<int32_t> goms((h >> 4) + 1);
      ScreenComplexitySetup setup = {};
      setup.iMbRowInGom = in.Byte() % 4;
      setup.pGomComplexity = goms.data();
      setup.iIdrFlag = in.Byte() & 1;
      setup.sScrollResult.bScrollDetectFlag = in.Byte() & 1;
      setup.sScrollResult.iScrollMvX = in.Int16();
      setup.sScrollResult.iScrollMvY = in.Int16();
      vp->Set(kVpMethodComplexityAnalysisScreen, &setup);
      vp->Process(kVpMethodComplexityAnalysisScreen, cur.vp(), ref.vp());
      break;
    }
    default: {
      ScrollReport report = {};
      report.bMaskInfoAvailable = in.Byte() & 1;
      report.iMaskTop = in.Int16();
      report.iMaskLeft = in.Int16();
      report.iMaskWidth = in.Int16();
      report.iMaskHeight = in.Int16();
      vp->Set(kVpMethodScrollDetection, &report);
      vp->Process(kVpMethodScrollDetection, cur.vp(), ref.vp());
      vp->Get(kVpMethodScrollDetection, &report);
      break;
    }
  }
}

// The in-place filters with fuzzed settings; rotation reaches -4 here.
void FuzzFilters(IWelsVP* vp, FuzzInput& in) {
  const int32_t w = Size(in, 320), h = Size(in, 240);
  GuardedPicture picture(w, h, 0, in.Byte(), in.Byte()), second(w, h, 0, in.Byte(), in.Byte());
  // Spans -8 to just below 8, since -32768 / 4096 is -8, so negative strengths are drawn too.
  const float strength = static_cast<float>(in.Int16()) / 4096.0f;
  switch (in.Byte() % 7) {
    case 0: {
      NrsharpSetup setup = {static_cast<float>(in.Int16()) / 4096.0f, strength};
      vp->Set(kVpMethodPxfNrsharp, &setup);
      vp->Process(kVpMethodPxfNrsharp, picture.vp(), nullptr);
      break;
    }
    case 1: {
      CasSetup setup = {strength};
      vp->Set(kVpMethodPxfCas, &setup);
      vp->Process(kVpMethodPxfCas, picture.vp(), nullptr);
      break;
    }
    case 2: {
      EqSetup setup = {strength, static_cast<double>(in.Int16()) / 16384.0};
      vp->Set(kVpMethodPxfEq, &setup);
      vp->Process(kVpMethodPxfEq, picture.vp(), nullptr);
      break;
    }
    case 3: {
      // iBoxSize runs from 0 to 8, odd and even, and iNrStrength over the full 16-bit range.
      AnsSetup setup = {strength, in.Int16(), in.Byte() % 9};
      vp->Set(kVpMethodPxfAns, &setup);
      vp->Process(kVpMethodPxfAns, picture.vp(), nullptr);
      break;
    }
    case 4: {
      // Masks 0 to 15 include 0, which names no plane, and the bit of value 8, which stands for
      // none of the three.
      BideSetup setup = {in.Byte() % 16};
      vp->Set(kVpMethodPxfBide, &setup);
      vp->Process(kVpMethodPxfBide, picture.vp(), nullptr);
      break;
    }
    case 5:
      vp->Process(kVpMethodDenoise, picture.vp(), nullptr);
      break;
    default:
      vp->Process(kVpMethodImageRotating, picture.vp(), second.vp());
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each framework is built on first use and kept, so its method objects carry over from one input
  // to the next.
  static std::unique_ptr<IWelsVP> frameworks[wels::kFuzzWordCount];
  FuzzInput in(data, size);
  const uint32_t index = in.Byte() % wels::kFuzzWordCount;
  if (!frameworks[index]) {
    // The override need only last through the constructor, where the method objects are built from
    // the CPU word; it ends with this block. The host's own word is detected first, as part of the
    // argument.
    wels::ScopedCpuFeatureOverrideForTesting cpu(wels::FuzzWord(wels::WelsCpuFeatureDetect(nullptr), index));
    int32_t result;
    frameworks[index].reset(new CVpFrameWork(1, &result));
  }
  switch (in.Byte() % 3) {
    case 0:
      FuzzDownsampling(frameworks[index].get(), in);
      break;
    case 1:
      FuzzAnalysis(frameworks[index].get(), in);
      break;
    default:
      FuzzFilters(frameworks[index].get(), in);
      break;
  }
  return 0;
}
