// Whole frames through the encoder core: ffmpeg decodes our streams to the
// pictures our reconstruction dump holds, frame for frame.

#include "codec/encoder/frame_driver.h"

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/skip_reconstruction.h"
#include "codec/encoder/slice.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

// Until the inter decision is built: every macroblock of a P slice is a
// P_Skip at vector 0, which is what the skip prediction of neighbours at
// vector 0 gives, so the stream stays decodable.
void SkipAtZeroVector(sWelsEncCtx* context, SWelsMD*, SSlice*, SMB* mb, SMbCache* cache) {
  const SDqLayer* layer = context->pCurDqLayer;
  const SPicture* ref = context->pRefList0[0];
  const SBlockCopyKernels& copy = context->pFuncList->sCopyFuncs;
  const int32_t x = 16 * mb->iMbCol, y = 16 * mb->iMbRow;
  copy.pfBlockCopy16x16(cache->pSkipMb, 16, ref->pData[0] + y * ref->iLineSize[0] + x, ref->iLineSize[0]);
  copy.pfBlockCopy8x8(cache->pSkipMb + 256, 8, ref->pData[1] + y / 2 * ref->iLineSize[1] + x / 2, ref->iLineSize[1]);
  copy.pfBlockCopy8x8(cache->pSkipMb + 320, 8, ref->pData[2] + y / 2 * ref->iLineSize[2] + x / 2, ref->iLineSize[2]);
  mb->uiMbType = MB_TYPE_SKIP;
  mb->uiCbp = 0;
  for (int32_t i = 0; i < 16; ++i) mb->sMv[i] = SMVUnitXY{0, 0};
  for (int32_t i = 0; i < 4; ++i) mb->pRefIndex[i] = 0;
  ReconstructSkipMb(context->pFuncList, layer, mb, cache);
}

// This build's services with the test's skip decision for P slices.
class SkipDecisionServices : public IWelsEncoderServices {
 public:
  int32_t RequestMtResource(sWelsEncCtx* c, int32_t f, int32_t s, bool l) override {
    return base_->RequestMtResource(c, f, s, l);
  }
  void JoinSliceThreads(sWelsEncCtx* c) override { base_->JoinSliceThreads(c); }
  void ReleaseMtResource(sWelsEncCtx* c) override { base_->ReleaseMtResource(c); }
  int32_t RequestVaa(sWelsEncCtx* c, int32_t mbs) override { return base_->RequestVaa(c, mbs); }
  void FreeVaa(sWelsEncCtx* c) override { base_->FreeVaa(c); }
  int32_t RequestFeatureSearchPreparation(sWelsEncCtx* c, SDqLayer* l) override {
    return base_->RequestFeatureSearchPreparation(c, l);
  }
  void FreeFeatureSearchPreparation(sWelsEncCtx* c, SDqLayer* l) override { base_->FreeFeatureSearchPreparation(c, l); }
  int32_t FillMvdCostTable(sWelsEncCtx* c) override { return base_->FillMvdCostTable(c); }
  int32_t InitEntropyTables(sWelsEncCtx* c) override { return base_->InitEntropyTables(c); }
  int32_t CreatePreprocess(sWelsEncCtx* c) override { return base_->CreatePreprocess(c); }
  void DestroyPreprocess(sWelsEncCtx* c) override { base_->DestroyPreprocess(c); }
  PInterMdFunc InterMbDecision() override { return SkipAtZeroVector; }

 private:
  IWelsEncoderServices* base_ = DefaultEncoderServices();
};

struct SRunCase {
  const char* name;
  const char* pattern;  // an ffmpeg lavfi source
  int width;
  int height;
  int qp;
  int frames;
  uint32_t intra_period;  // 1: every picture IDR
  int complexity;
  int slice_mode;  // SM_SINGLE_SLICE, SM_FIXEDSLCNUM_SLICE or SM_RASTER_SLICE
  int slices;
};

class FrameDriverTest : public ::testing::TestWithParam<SRunCase> {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
    char dir[] = "/tmp/enc_frames_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override {
    if (!dir_.empty()) kiv_test::RunTool({"rm", "-rf", dir_});
  }

  std::string Size(const SRunCase& c) const { return std::to_string(c.width) + "x" + std::to_string(c.height); }

  // The source frames as one I420 file.
  std::vector<uint8_t> Source(const SRunCase& c) {
    const std::string path = dir_ + "/source.yuv";
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                       std::string(c.pattern) + "=size=" + Size(c) + ":rate=30", "-frames:v", std::to_string(c.frames),
                       "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", path});
    return kiv_test::ReadFileBytes(path);
  }

  SWelsSvcCodingParam Param(const SRunCase& c) {
    SWelsSvcCodingParam p = wels_test::DefaultCodingParam(c.width, c.height);
    p.iRCMode = RC_OFF_MODE;
    p.sSpatialLayers[0].iDLayerQp = c.qp;
    p.uiIntraPeriod = c.intra_period;
    p.iComplexityMode = static_cast<ECOMPLEXITY_MODE>(c.complexity);
    p.sSpatialLayers[0].sSliceArgument.uiSliceMode = static_cast<SliceModeEnum>(c.slice_mode);
    p.sSpatialLayers[0].sSliceArgument.uiSliceNum = c.slices;
    p.bEnableReconDump = true;
    snprintf(p.sLayerInternals[0].sRecFileName, sizeof p.sLayerInternals[0].sRecFileName, "%s/rec.yuv", dir_.c_str());
    return p;
  }

  std::string dir_;
};

TEST_P(FrameDriverTest, FfmpegDecodesTheReconstruction) {
  const SRunCase& c = GetParam();
  const std::vector<uint8_t> source = Source(c);
  const size_t frame_bytes = static_cast<size_t>(c.width) * c.height * 3 / 2;
  ASSERT_EQ(frame_bytes * c.frames, source.size());

  wels_test::LogRecorder log;
  SkipDecisionServices services;
  SWelsSvcCodingParam param = Param(c);
  sWelsEncCtx* context = nullptr;
  ASSERT_EQ(0, WelsInitEncoderExt(&context, &param, log.context(), nullptr, &services)) << log.Dump();

  std::vector<uint8_t> stream;
  std::vector<int> types;
  for (int f = 0; f < c.frames; ++f) {
    SWelsSourcePicture pic = {};
    pic.iColorFormat = videoFormatI420;
    pic.iPicWidth = c.width;
    pic.iPicHeight = c.height;
    uint8_t* base = const_cast<uint8_t*>(source.data()) + frame_bytes * f;
    pic.pData[0] = base;
    pic.pData[1] = base + c.width * c.height;
    pic.pData[2] = pic.pData[1] + c.width * c.height / 4;
    pic.iStride[0] = c.width;
    pic.iStride[1] = pic.iStride[2] = c.width / 2;
    pic.uiTimeStamp = f * 33;
    SWelsFrameBsInfo out = {};
    ASSERT_EQ(0, WelsEncoderEncodeExt(context, &out, &pic)) << "frame " << f << "\n" << log.Dump();
    types.push_back(out.eFrameType);
    for (int l = 0; l < out.iLayerNum; ++l) {
      const SLayerBsInfo& layer = out.sLayerInfo[l];
      int bytes = 0;
      for (int n = 0; n < layer.iNalCount; ++n) bytes += layer.pNalLengthInByte[n];
      stream.insert(stream.end(), layer.pBsBuf, layer.pBsBuf + bytes);
    }
  }
  WelsUninitEncoderExt(&context);
  EXPECT_EQ(videoFrameTypeIDR, types[0]);
  for (int f = 1; f < c.frames; ++f) {
    EXPECT_EQ(c.intra_period == 1 ? videoFrameTypeIDR : videoFrameTypeP, types[f]) << "frame " << f;
  }

  const std::string h264 = dir_ + "/ours.264";
  ASSERT_TRUE(kiv_test::WriteFileBytes(h264, stream));
  EXPECT_EQ("", kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", h264, "-f", "null",
                                   "-"}));
  const std::vector<std::string> decoded = kiv_test::FrameMd5(h264, {"-f", "h264"});
  const std::vector<std::string> dumped =
      kiv_test::FrameMd5(dir_ + "/rec.yuv", {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", Size(c)});
  ASSERT_EQ(static_cast<size_t>(c.frames), dumped.size());
  EXPECT_EQ(dumped, decoded);
}

const SRunCase kRuns[] = {
    {"Testsrc176Qp26", "testsrc2", 176, 144, 26, 3, 1, 0, SM_SINGLE_SLICE, 1},
    {"Mandelbrot176Qp40Satd", "mandelbrot", 176, 144, 40, 3, 1, 2, SM_SINGLE_SLICE, 1},
    {"Testsrc176Qp12", "testsrc2", 176, 144, 12, 2, 1, 0, SM_SINGLE_SLICE, 1},
    {"Testsrc176Qp0", "testsrc2", 176, 144, 0, 2, 1, 2, SM_SINGLE_SLICE, 1},
    {"Testsrc176Qp51", "testsrc2", 176, 144, 51, 2, 1, 0, SM_SINGLE_SLICE, 1},
    {"Testsrc640x368SkipP", "testsrc2", 640, 368, 26, 4, 0, 0, SM_SINGLE_SLICE, 1},
    {"Testsrc176FourSlices", "testsrc2", 176, 144, 26, 3, 0, 2, SM_FIXEDSLCNUM_SLICE, 4},
    {"Mandelbrot176RasterRows", "mandelbrot", 176, 144, 30, 3, 0, 0, SM_RASTER_SLICE, 0},
};

INSTANTIATE_TEST_SUITE_P(Runs, FrameDriverTest, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<SRunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wels
