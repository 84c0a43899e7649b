// Whole frames through the encoder core: ffmpeg decodes our streams to the
// pictures our reconstruction dump holds, frame for frame.

#include "codec/encoder/frame_driver.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/decoder/x264_stream.h"
#include "codec/encoder/core_run_test_support.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/frame_type.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/intra_mb_decision.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/skip_decision_test_support.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/svc_encoder.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

using wels_test::CoreRun;
using wels_test::SFrameResult;
using wels_test::SkipAtZeroVector;


class FrameDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  }
};

// A table of cases that ffmpeg checks.
template <typename Case>
class ToolTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  }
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

using FrameDriverRunTest = ToolTest<SRunCase>;

TEST_P(FrameDriverRunTest, FfmpegDecodesTheReconstruction) {
  const SRunCase& c = GetParam();
  SWelsEncParamExt p = CoreRun::Coded(c.width, c.height, c.qp, c.complexity, c.slice_mode, c.slices);
  p.uiIntraPeriod = c.intra_period;
  p.bCalcPSNR = true;
  CoreRun run;
  ASSERT_TRUE(run.Encode(p, c.pattern, c.frames)) << run.error << run.log.Dump();
  for (int f = 0; f < c.frames; ++f) {
    EXPECT_EQ(0, run.results[f].iResult) << "frame " << f << "\n" << run.error << run.log.Dump();
    const int expected = f == 0 || c.intra_period == 1 ? videoFrameTypeIDR : videoFrameTypeP;
    EXPECT_EQ(expected, run.results[f].eFrameType) << "frame " << f;
  }
  EXPECT_EQ("", run.DecodeErrors());
  const std::vector<std::string> dumped = run.Dumped();
  ASSERT_EQ(static_cast<size_t>(c.frames), dumped.size());
  EXPECT_EQ(dumped, run.Decoded());
  const std::vector<double> psnr = run.FfmpegPsnrY();
  ASSERT_EQ(static_cast<size_t>(c.frames), psnr.size());
  for (int f = 0; f < c.frames; ++f) EXPECT_NEAR(psnr[f], run.results[f].fPsnrY, 0.01) << "frame " << f;
}

// Noise in every plane: the most bits a macroblock takes.
constexpr const char* kRandomPlanes =
    "nullsrc=size=176x144:rate=30,geq=lum='random(1)*255':cb='random(2)*255':cr='random(3)*255'";

const SRunCase kRuns[] = {
    {"Testsrc176Qp26", "testsrc2", 176, 144, 26, 3, 1, 0, SM_SINGLE_SLICE, 1},
    {"Mandelbrot176Qp40Satd", "mandelbrot", 176, 144, 40, 3, 1, 2, SM_SINGLE_SLICE, 1},
    {"Testsrc176Qp11", "testsrc2", 176, 144, 11, 2, 1, 0, SM_SINGLE_SLICE, 1},
    {"Testsrc176Qp12", "testsrc2", 176, 144, 12, 2, 1, 0, SM_SINGLE_SLICE, 1},
    {"Testsrc176Qp0", "testsrc2", 176, 144, 0, 2, 1, 2, SM_SINGLE_SLICE, 1},
    {"Testsrc176Qp51", "testsrc2", 176, 144, 51, 2, 1, 0, SM_SINGLE_SLICE, 1},
    {"Testsrc640x368SkipP", "testsrc2", 640, 368, 26, 4, 0, 0, SM_SINGLE_SLICE, 1},
    {"Mandelbrot1280x720Satd", "mandelbrot", 1280, 720, 26, 2, 0, 2, SM_SINGLE_SLICE, 1},
    {"Testsrc176FourSlices", "testsrc2", 176, 144, 26, 3, 0, 2, SM_FIXEDSLCNUM_SLICE, 4},
    {"Mandelbrot176RasterRows", "mandelbrot", 176, 144, 30, 3, 0, 0, SM_RASTER_SLICE, 0},
};

// P pictures through the motion search and the inter decision: moving
// content decodes to our reconstruction frame for frame, and P pictures
// take far fewer bytes than the IDR at the same QP (x264 --preset
// ultrafast at QP 26 makes the pan's P pictures a fifth of its IDR, which it
// codes at QP 23).
struct SInterCase {
  const char* name;
  const char* pattern;  // an ffmpeg lavfi source
  int width;
  int height;
  int qp;
  int frames;
  int complexity;
  int sub_pel_refine;
  bool thorough;
  int slice_mode;
  int slices;
  int temporal_layers;
  double most_p_share;  // of the IDR's bytes, on average
  bool sub_partitions = false;  // bEnableSubMbPartition
  bool screen = false;          // screen content
  bool transform_8x8 = false;   // High profile with the 8x8 transform
  bool tool_level = false;      // iToolLevel: the relaxed intra trials
  bool cabac = false;
  bool trellis = false;  // bTrellis (CABAC only)
};

using FrameDriverInterTest = ToolTest<SInterCase>;

TEST_P(FrameDriverInterTest, FfmpegDecodesTheReconstruction) {
  const SInterCase& c = GetParam();
  SWelsEncParamExt p = CoreRun::Coded(c.width, c.height, c.qp, c.complexity, c.slice_mode, c.slices);
  p.iSubPelRefine = c.sub_pel_refine;
  p.bThoroughMe = c.thorough;
  p.bEnableSubMbPartition = c.sub_partitions;
  if (c.screen) p.iUsageType = SCREEN_CONTENT_REAL_TIME;
  p.bTransform8x8Mode = c.transform_8x8;
  p.iTemporalLayerNum = c.temporal_layers;
  p.iToolLevel = c.tool_level;
  p.iEntropyCodingModeFlag = c.cabac;
  p.bTrellis = c.trellis;
  if (c.transform_8x8) p.sSpatialLayers[0].uiProfileIdc = 100;
  else if (c.cabac) p.sSpatialLayers[0].uiProfileIdc = 77;
  CoreRun run;
  run.inter_decision = MdInterMb;
  ASSERT_TRUE(run.Encode(p, c.pattern, c.frames)) << run.error << run.log.Dump();
  int64_t intra_bytes = 0, inter_bytes = 0;
  for (int f = 0; f < c.frames; ++f) {
    ASSERT_EQ(0, run.results[f].iResult) << "frame " << f << "\n" << run.log.Dump();
    EXPECT_EQ(f == 0 ? videoFrameTypeIDR : videoFrameTypeP, run.results[f].eFrameType) << "frame " << f;
    for (const auto& layer : run.results[f].nal_lengths)
      for (int n : layer) (f == 0 ? intra_bytes : inter_bytes) += n;
  }
  EXPECT_EQ("", run.DecodeErrors());
  const std::vector<std::string> dumped = run.Dumped();
  ASSERT_EQ(static_cast<size_t>(c.frames), dumped.size());
  EXPECT_EQ(dumped, run.Decoded());
  const double share = static_cast<double>(inter_bytes) / (c.frames - 1) / static_cast<double>(intra_bytes);
  EXPECT_LT(share, c.most_p_share) << "IDR " << intra_bytes << " bytes, P " << inter_bytes / (c.frames - 1);
}

// A pan: a window moving 4 samples right and 2 down per frame over a larger
// test picture.
constexpr const char* kPan = "testsrc2=size=1280x720:rate=30,crop=352:288:x='4*n':y='2*n'";
constexpr const char* kPanNoise =
    "testsrc2=size=1280x720:rate=30,crop=176:144:x='3*n':y='n',noise=alls=12:allf=t";

// Screen content: a still cellular pattern scrolled by ffmpeg.
constexpr const char* kScrolledCells =
    "cellauto=s=352x288:rule=110:rate=30:full=0,trim=start_frame=300,setpts=PTS-STARTPTS,"
    "scroll=vertical=0.01:horizontal=0.005";

// Screen content with still regions: a still test picture moved 20 right
// and 9 down per frame over a flat background, and a still page scrolled.
constexpr const char* kMovedWindow =
    "color=c=0x303030:s=352x288:r=30[b];testsrc2=s=160x120:r=30,trim=end_frame=1,loop=loop=-1:size=1[w];"
    "[b][w]overlay=x='16+20*n':y='8+9*n'";
constexpr const char* kScrolledPage =
    "testsrc2=s=352x288:r=30,trim=end_frame=1,loop=loop=-1:size=1,scroll=vertical=0.02";

const SInterCase kInterRuns[] = {
    {"Testsrc176Qp26", "testsrc2", 176, 144, 26, 10, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.5},
    {"Testsrc176Qp26Satd", "testsrc2", 176, 144, 26, 10, 2, 1, false, SM_SINGLE_SLICE, 1, 1, 0.5},
    {"Pan352Qp26", kPan, 352, 288, 26, 12, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.5},
    {"Pan352Qp32RefineThree", kPan, 352, 288, 32, 8, 2, 3, false, SM_SINGLE_SLICE, 1, 1, 0.5},
    {"Pan352Qp20RefineFour", kPan, 352, 288, 20, 6, 0, 4, false, SM_SINGLE_SLICE, 1, 1, 0.5},
    {"Pan352Qp26RefineSevenThorough", kPan, 352, 288, 26, 6, 2, 7, true, SM_SINGLE_SLICE, 1, 1, 0.5},
    {"PanNoise176Qp12", kPanNoise, 176, 144, 12, 5, 0, 2, false, SM_SINGLE_SLICE, 1, 1, 1.0},
    {"Mandelbrot640x368Qp30", "mandelbrot", 640, 368, 30, 6, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.5},
    {"Testsrc1280x720Qp26", "testsrc2", 1280, 720, 26, 4, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.65},
    {"Pan352FourSlices", kPan, 352, 288, 26, 6, 2, 2, false, SM_FIXEDSLCNUM_SLICE, 4, 1, 0.5},
    {"Pan352RasterRows", kPan, 352, 288, 30, 6, 0, 1, false, SM_RASTER_SLICE, 0, 1, 0.5},
    {"Pan352ThreeTemporalLayers", kPan, 352, 288, 26, 9, 0, 2, false, SM_SINGLE_SLICE, 1, 3, 0.6},
    {"Pan352Qp0", kPan, 352, 288, 0, 3, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.9},
    {"Pan352Qp51", kPan, 352, 288, 51, 6, 2, 1, false, SM_SINGLE_SLICE, 1, 1, 0.6},
    {"PanSubPartitions", kPan, 352, 288, 22, 6, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.5, true},
    {"PanSubPartitionsSatdRefineFive", kPan, 352, 288, 26, 6, 2, 5, true, SM_SINGLE_SLICE, 1, 1, 0.5, true},
    {"MandelbrotSubPartitionsSlices", "mandelbrot", 352, 288, 18, 6, 2, 2, false, SM_FIXEDSLCNUM_SLICE, 3, 1, 0.6,
     true},
    {"PanNoiseSubPartitions", kPanNoise, 176, 144, 30, 5, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 1.0, true},
    {"OddSizePan", "testsrc2=size=1280x720:rate=30,crop=350:286:x='3*n':y='n'", 350, 286, 28, 6, 0, 2, false,
     SM_SINGLE_SLICE, 1, 1, 0.6, true},
    {"PanHighProfile8x8Transform", kPan, 352, 288, 24, 6, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.5, true, false,
     true},
    {"PanRelaxedIntra", kPan, 352, 288, 26, 6, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.5, false, false, false, true},
    {"MandelbrotRelaxedIntraSatdSubPartitions", "mandelbrot", 352, 288, 30, 6, 2, 2, false, SM_SINGLE_SLICE, 1, 1,
     0.6, true, false, false, true},
    {"PanNoiseRelaxedIntraCabac", kPanNoise, 176, 144, 24, 5, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 1.0, false, false,
     false, true, true},
    {"PanTrellisCabac", kPan, 352, 288, 26, 6, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.5, false, false, false, false,
     true, true},
    {"PanNoiseTrellisHigh8x8", kPanNoise, 176, 144, 22, 5, 0, 2, false, SM_SINGLE_SLICE, 1, 1, 1.0, false, false,
     true, false, true, true},
    {"MandelbrotHigh8x8CabacSlices", "mandelbrot", 352, 288, 28, 6, 2, 2, false, SM_FIXEDSLCNUM_SLICE, 3, 1, 0.6,
     true, false, true, true, true},
    {"PanNoiseHigh8x8Cavlc", kPanNoise, 176, 144, 16, 5, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 1.0, false, false,
     true},
    {"ScreenScrolledCells", kScrolledCells, 352, 288, 26, 8, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.8, false, true},
    {"ScreenPanSatd", kPan, 352, 288, 30, 6, 2, 2, false, SM_SINGLE_SLICE, 1, 1, 0.6, false, true},
    {"ScreenMovedWindow", kMovedWindow, 352, 288, 26, 8, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.2, false, true},
    {"ScreenScrolledPage", kScrolledPage, 352, 288, 26, 8, 0, 1, false, SM_SINGLE_SLICE, 1, 1, 0.2, false, true},
};
INSTANTIATE_TEST_SUITE_P(Runs, FrameDriverInterTest, ::testing::ValuesIn(kInterRuns),
                         [](const ::testing::TestParamInfo<SInterCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Runs, FrameDriverRunTest, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<SRunCase>& info) { return std::string(info.param.name); });

// CABAC slices: I and P pictures of moving content decode to our
// reconstruction, the PPS says so, and the stream is smaller than the CAVLC
// one of the same source at the same QP.
struct SCabacCase : SRunCase {
  bool transform_8x8;  // High profile with the 8x8 transform
  bool sub_partitions;
};

using FrameDriverCabacTest = ToolTest<SCabacCase>;

TEST_P(FrameDriverCabacTest, FfmpegDecodesTheReconstructionFromFewerBytes) {
  const SCabacCase& c = GetParam();
  int64_t bytes[2] = {0, 0};  // CAVLC, CABAC
  for (int cabac : {0, 1}) {
    SCOPED_TRACE(cabac ? "CABAC" : "CAVLC");
    SWelsEncParamExt p = CoreRun::Coded(c.width, c.height, c.qp, c.complexity, c.slice_mode, c.slices);
    p.iEntropyCodingModeFlag = cabac;
    p.sSpatialLayers[0].uiProfileIdc = c.transform_8x8 ? 100 : cabac ? 77 : 66;  // High, Main, Baseline
    p.uiIntraPeriod = c.intra_period;
    p.bTransform8x8Mode = c.transform_8x8;
    p.bEnableSubMbPartition = c.sub_partitions;
    CoreRun run;
    run.inter_decision = MdInterMb;
    ASSERT_TRUE(run.Encode(p, c.pattern, c.frames)) << run.error << run.log.Dump();
    for (int f = 0; f < c.frames; ++f) {
      ASSERT_EQ(0, run.results[f].iResult) << "frame " << f << "\n" << run.log.Dump();
      const int expected = f == 0 || c.intra_period == 1 ? videoFrameTypeIDR : videoFrameTypeP;
      EXPECT_EQ(expected, run.results[f].eFrameType) << "frame " << f;
      for (const auto& layer : run.results[f].nal_lengths)
        for (int n : layer) bytes[cabac] += n;
    }
    EXPECT_EQ("", run.DecodeErrors());
    const std::vector<std::string> dumped = run.Dumped();
    ASSERT_EQ(static_cast<size_t>(c.frames), dumped.size());
    EXPECT_EQ(dumped, run.Decoded());
    const auto pps = wels_test::TraceHeaderSections(run.StreamPath(), "Picture Parameter Set");
    ASSERT_FALSE(pps.empty());
    for (const auto& section : pps) EXPECT_EQ(cabac, wels_test::Field(section, "entropy_coding_mode_flag"));
  }
  EXPECT_LT(bytes[1], bytes[0]);
  printf("%s: CAVLC %lld bytes, CABAC %lld bytes\n", c.name, static_cast<long long>(bytes[0]),
         static_cast<long long>(bytes[1]));
}

const SCabacCase kCabacRuns[] = {
    {{"Testsrc176IntraQp26", "testsrc2", 176, 144, 26, 3, 1, 0, SM_SINGLE_SLICE, 1}, false, false},
    {{"Testsrc176IntraQp0", "testsrc2", 176, 144, 0, 2, 1, 2, SM_SINGLE_SLICE, 1}, false, false},
    {{"Testsrc176IntraQp51", "testsrc2", 176, 144, 51, 2, 1, 0, SM_SINGLE_SLICE, 1}, false, false},
    {{"Pan352Qp26", kPan, 352, 288, 26, 8, 0, 0, SM_SINGLE_SLICE, 1}, false, false},
    {{"Pan352Qp12", kPan, 352, 288, 12, 4, 0, 2, SM_SINGLE_SLICE, 1}, false, false},
    {{"Pan352Qp40", kPan, 352, 288, 40, 6, 0, 0, SM_SINGLE_SLICE, 1}, false, false},
    {{"PanNoise176Qp20", kPanNoise, 176, 144, 20, 5, 0, 0, SM_SINGLE_SLICE, 1}, false, false},
    {{"Pan352FourSlices", kPan, 352, 288, 26, 6, 0, 2, SM_FIXEDSLCNUM_SLICE, 4}, false, false},
    {{"Mandelbrot352RasterRows", "mandelbrot", 352, 288, 30, 5, 0, 0, SM_RASTER_SLICE, 0}, false, false},
    {{"PanSubPartitions", kPan, 352, 288, 22, 6, 0, 0, SM_SINGLE_SLICE, 1}, false, true},
    {{"PanHigh8x8Transform", kPan, 352, 288, 24, 6, 0, 0, SM_SINGLE_SLICE, 1}, true, true},
    {{"Testsrc1280x720Qp26", "testsrc2", 1280, 720, 26, 4, 0, 0, SM_SINGLE_SLICE, 1}, false, false},
};
INSTANTIATE_TEST_SUITE_P(Runs, FrameDriverCabacTest, ::testing::ValuesIn(kCabacRuns),
                         [](const ::testing::TestParamInfo<SCabacCase>& info) { return std::string(info.param.name); });

// Noise in every plane, an IDR of 176x144: at the lowest QPs the picture
// takes more than the frame's bitstream buffer (1.5 bytes per sample plus
// 803, rounded down to a multiple of 4) even as x264 codes it, and the
// writer's bounded buffer answers 64 with nothing put out (fatal for the
// interface class, so the run stops there); at QP 36, where x264 needs less
// than two thirds of it (the room the NAL units' emulation prevention may
// need), the pictures are coded and decode to our reconstruction.
TEST_F(FrameDriverTest, RandomPlanesOverflowAtTheLowestQpsAndDecodeAbove) {
  constexpr int kBufferBytes = (3 * 176 * 144 / 2 + 803) / 4 * 4;
  const struct Case {
    int qp;
    bool overflows;
  } cases[] = {{3, true}, {6, true}, {36, false}};
  for (int cabac : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (cabac ? "CABAC" : "CAVLC") << " QP " << c.qp);
      SWelsEncParamExt p = CoreRun::Defaults(176, 144);
      p.iEntropyCodingModeFlag = cabac;
      p.sSpatialLayers[0].iDLayerQp = c.qp;
      p.uiIntraPeriod = 1;
      CoreRun run;
      run.stop_at_failure = true;
      ASSERT_TRUE(run.Encode(p, kRandomPlanes, 2)) << run.error << run.log.Dump();
      // x264's first picture of the same planes at the same QP, all intra.
      const std::string reference = run.SourcePath() + ".x264.264";
      kiv_test::RunTool({"x264", "--quiet", "--threads", "1", "--input-res", "176x144", "--frames", "1", "--qp",
                         std::to_string(c.qp), "--keyint", "1", "--profile", "baseline", "--preset", "ultrafast",
                         "-o", reference, run.SourcePath()});
      const size_t x264_bytes = kiv_test::ReadFileBytes(reference).size();
      ASSERT_GT(x264_bytes, 0u);
      printf("%s QP %d: x264 %zu bytes, buffer %d bytes\n", cabac ? "CABAC" : "CAVLC", c.qp, x264_bytes,
             kBufferBytes);
      if (c.overflows) {
        ASSERT_GT(x264_bytes, static_cast<size_t>(kBufferBytes));
        ASSERT_EQ(1u, run.results.size());
        EXPECT_EQ(ENC_RETURN_VLCOVERFLOWFOUND, run.results[0].iResult);
        EXPECT_TRUE(run.results[0].bytes.empty());
      } else {
        ASSERT_LT(3 * x264_bytes, 2u * kBufferBytes);
        ASSERT_EQ(2u, run.results.size());
        for (const SFrameResult& r : run.results) EXPECT_EQ(0, r.iResult);
        EXPECT_EQ("", run.DecodeErrors());
        const std::vector<std::string> dumped = run.Dumped();
        EXPECT_EQ(2u, dumped.size());
        EXPECT_EQ(dumped, run.Decoded());
      }
    }
  }
}

// PSNR-Y falls as QP rises.
TEST_F(FrameDriverTest, PsnrFallsWithQp) {
  double last = 1000;
  for (int qp : {12, 26, 40}) {
    SWelsEncParamExt p = CoreRun::Defaults(176, 144);
    p.sSpatialLayers[0].iDLayerQp = qp;
    CoreRun run;
    ASSERT_TRUE(run.Encode(p, "testsrc2", 1, false)) << run.error << run.log.Dump();
    const std::vector<double> psnr = run.FfmpegPsnrY();
    ASSERT_EQ(1u, psnr.size());
    EXPECT_LT(psnr[0], last) << "QP " << qp;
    last = psnr[0];
  }
}

// The first frame: a parameter-set description (kind 0, IDR, sub-sequence
// 0), then the IDR slices; P pictures: sub-sequence 3 + temporal id, NAL 1.
TEST_F(FrameDriverTest, LayerDescriptionsOfIdrAndP) {
  CoreRun run;
  ASSERT_TRUE(run.Encode(CoreRun::Defaults(176, 144), "testsrc2", 2)) << run.error << run.log.Dump();
  const std::vector<SLayerBsInfo>& first = run.results[0].sLayers;
  ASSERT_EQ(2u, first.size());
  EXPECT_EQ(0, first[0].uiLayerType);
  EXPECT_EQ(videoFrameTypeIDR, first[0].eFrameType);
  EXPECT_EQ(0, first[0].iSubSeqId);
  EXPECT_EQ(1, first[1].uiLayerType);
  EXPECT_EQ(0, first[1].iSubSeqId);
  const std::vector<SLayerBsInfo>& second = run.results[1].sLayers;
  ASSERT_EQ(1u, second.size());
  EXPECT_EQ(videoFrameTypeP, second[0].eFrameType);
  EXPECT_EQ(3, second[0].iSubSeqId);
  EXPECT_EQ(-1, first[1].iRefPoc);
  EXPECT_EQ(0, second[0].iRefPoc);
  EXPECT_EQ(2, second[0].iPoc);
  std::vector<int64_t> nal_types;
  for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
    if (s.Get("nal_unit_type")) nal_types.push_back(*s.Get("nal_unit_type"));
  }
  EXPECT_EQ((std::vector<int64_t>{7, 8, 5, 1}), nal_types);
}

// GOP 4: temporal ids 0, 2, 1, 2 give nal_ref_idc 3, 0, 1, 0; the picture
// after a non-reference picture keeps its frame_num.
TEST_F(FrameDriverTest, TemporalLayersSetNalRefIdcAndFrameNum) {
  SWelsEncParamExt p = CoreRun::Defaults(176, 144);
  p.iTemporalLayerNum = 3;
  CoreRun run;
  ASSERT_TRUE(run.Encode(p, "testsrc2", 8)) << run.error << run.log.Dump();
  std::vector<int64_t> ref_idc, frame_num;
  for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
    if (s.Get("nal_unit_type") && (*s.Get("nal_unit_type") == 1 || *s.Get("nal_unit_type") == 5))
      ref_idc.push_back(*s.Get("nal_ref_idc"));
    if (s.Get("frame_num") && s.Get("first_mb_in_slice")) frame_num.push_back(*s.Get("frame_num"));
  }
  EXPECT_EQ((std::vector<int64_t>{3, 0, 1, 0, 3, 0, 1, 0}), ref_idc);
  EXPECT_EQ((std::vector<int64_t>{0, 1, 1, 2, 2, 3, 3, 4}), frame_num);
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());
  for (int f = 1; f < 8; ++f) {
    const int tid = (std::vector<int>{0, 2, 1, 2})[f % 4];
    EXPECT_EQ(3 + tid, run.results[f].sLayers.back().iSubSeqId) << "frame " << f;
  }
}

// 30 fps in, 15 out: every second call codes nothing and says why.
TEST_F(FrameDriverTest, HalfOutputRateSkipsEverySecondCall) {
  SWelsEncParamExt p = CoreRun::Defaults(176, 144);
  p.sSpatialLayers[0].fFrameRate = 15;
  p.iTemporalLayerNum = 2;
  CoreRun run;
  ASSERT_TRUE(run.Encode(p, "testsrc2", 4)) << run.error << run.log.Dump();
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(0, run.results[f].iResult);
    EXPECT_EQ(f % 2 == 0 ? (f == 0 ? videoFrameTypeIDR : videoFrameTypeP) : videoFrameTypeSkip,
              run.results[f].eFrameType)
        << "frame " << f;
  }
  EXPECT_TRUE(run.log.Has(WELS_LOG_DEBUG,
                          "[Rc] Frame timestamp = 33, skip one frame due to preprocessing return (temporal layer "
                          "settings or else)"))
      << run.error << run.log.Dump();
  EXPECT_EQ(2u, run.Decoded().size());
}

// A forced IDR in the middle: the next picture is an IDR with the next
// idr_pic_id and POC 0.
TEST_F(FrameDriverTest, ForcedIdrRestartsTheCounters) {
  CoreRun run;
  run.force_idr_at = 2;
  ASSERT_TRUE(run.Encode(CoreRun::Defaults(176, 144), "testsrc2", 3)) << run.error << run.log.Dump();
  EXPECT_EQ(videoFrameTypeIDR, run.results[2].eFrameType);
  EXPECT_TRUE(run.log.Has(WELS_LOG_INFO, "ForceCodingIDR(iDid 0-0)at InputFrameCount=0\n")) << run.error << run.log.Dump();
  std::vector<int64_t> idr_ids, pocs;
  for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
    if (s.Get("idr_pic_id")) idr_ids.push_back(*s.Get("idr_pic_id"));
    if (s.Get("pic_order_cnt_lsb")) pocs.push_back(*s.Get("pic_order_cnt_lsb"));
  }
  EXPECT_EQ(2u, idr_ids.size());
  if (idr_ids.size() == 2) EXPECT_EQ(idr_ids[0] + 1, idr_ids[1]);
  EXPECT_EQ((std::vector<int64_t>{0, 2, 0}), pocs);
  EXPECT_EQ(run.Dumped(), run.Decoded());
}

// A 1080p source into a 720p layer goes through the framework's scaling:
// the decoded pictures stay close to ffmpeg's bilinear scaling of it.
TEST_F(FrameDriverTest, LargerSourceIsScaledToTheLayer) {
  SWelsEncParamExt p = CoreRun::Defaults(1280, 720);
  CoreRun run;
  run.source_width = 1920;
  run.source_height = 1080;
  ASSERT_TRUE(run.Encode(p, "testsrc2", 1)) << run.error << run.log.Dump();
  EXPECT_EQ(run.Dumped(), run.Decoded());
  const std::string out = kiv_test::RunTool(
      {"ffmpeg", "-nostdin", "-f", "h264", "-i", run.StreamPath(), "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
       "1920x1080", "-i", run.SourcePath(), "-lavfi", "[1:v]scale=1280:720:flags=bilinear[s];[0:v][s]psnr", "-f",
       "null", "-"});
  const size_t at = out.find("average:");
  ASSERT_NE(std::string::npos, at) << out;
  EXPECT_GE(atof(out.c_str() + at + 8), 30.0) << out.substr(at);
}

// With scene-change detection a cut 40 frames after the IDR becomes a key
// frame; one 10 frames after it does not (too close to the IDR).
TEST_F(FrameDriverTest, SceneCutsBecomeKeyFramesAwayFromTheIdr) {
  for (int cut : {40, 10}) {
    SWelsEncParamExt p = CoreRun::Defaults(176, 144);
    p.bEnableSceneChangeDetect = true;
    CoreRun run;
    const std::string graph = "testsrc2=size=176x144:rate=30:duration=" + std::to_string(cut / 30.0) +
                              "[a];mandelbrot=size=176x144:rate=30[b];[a][b]concat=n=2:v=1:a=0";
    ASSERT_TRUE(run.Encode(p, graph, cut + 5, false)) << run.error << run.log.Dump();
    const std::string frames = kiv_test::RunTool({"ffprobe", "-v", "error", "-show_entries", "frame=key_frame", "-of",
                                                  "csv=p=0", "-f", "h264", run.StreamPath()});
    std::vector<int> keys;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i] == '0' || frames[i] == '1') keys.push_back(frames[i] - '0');
    }
    ASSERT_EQ(static_cast<size_t>(cut + 5), keys.size()) << frames;
    EXPECT_EQ(1, keys[0]);
    EXPECT_EQ(cut == 40 ? 1 : 0, keys[cut]) << "cut " << cut;
    int later_keys = 0;
    for (int f = 1; f < cut + 5; ++f) later_keys += f != cut ? keys[f] : 0;
    EXPECT_EQ(0, later_keys) << "cut " << cut;
  }
}

// A filler unit of 300 bytes: trace_headers reads 300 ff_byte; a raw
// buffer without the room answers 32.
TEST_F(FrameDriverTest, PaddingUnit) {
  wels_test::LogRecorder log;
  SWelsSvcCodingParam param;
  memset(&param, 0, sizeof param);
  TranslateParamExt(CoreRun::Defaults(176, 144), &param);
  sWelsEncCtx* context = nullptr;
  ASSERT_EQ(0, WelsInitEncoderExt(&context, &param, log.context(), nullptr)) << log.Dump();
  // A grey picture first, so that the filler unit follows a decodable one.
  std::vector<uint8_t> grey(176 * 144 * 3 / 2, 128);
  SWelsSourcePicture pic = {};
  pic.iColorFormat = videoFormatI420;
  pic.iPicWidth = 176;
  pic.iPicHeight = 144;
  pic.pData[0] = grey.data();
  pic.pData[1] = grey.data() + 176 * 144;
  pic.pData[2] = pic.pData[1] + 176 * 144 / 4;
  pic.iStride[0] = 176;
  pic.iStride[1] = pic.iStride[2] = 88;
  SWelsFrameBsInfo out = {};
  ASSERT_EQ(0, WelsEncoderEncodeExt(context, &out, &pic)) << log.Dump();
  std::vector<uint8_t> unit(context->pFrameBs, context->pFrameBs + context->iFrameBsPos);
  ResetFrameOutput(context);
  int32_t written = 0;
  ASSERT_EQ(0, WelsWritePaddingNal(context, 300, &written));
  EXPECT_EQ(context->iFrameBsPos, written);
  unit.insert(unit.end(), context->pFrameBs, context->pFrameBs + written);
  SBsWriter& bs = context->pOut->sBsWriter;
  const int32_t room = static_cast<int32_t>(bs.pEndBuf - bs.pCurBuf);
  EXPECT_EQ(ENC_RETURN_MEMOVERFLOWFOUND, WelsWritePaddingNal(context, room + 1, &written));
  // The frame driver asks only for what fits.
  EXPECT_EQ(300, PaddingThatFits(context, 300));
  const int32_t fits = PaddingThatFits(context, 1 << 30);
  EXPECT_GT(fits, 0);
  EXPECT_LT(fits, room);
  EXPECT_EQ(0, WelsWritePaddingNal(context, fits, &written));
  WelsUninitEncoderExt(&context);

  char dir[] = "/tmp/enc_pad_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/pad.264";
  ASSERT_TRUE(kiv_test::WriteFileBytes(path, unit));
  int filler_bytes = 0;
  bool filler = false;
  for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(path)) {
    if (s.title.find("Filler Data") == std::string::npos) continue;
    filler = true;
    for (const auto& field : s.fields) filler_bytes += field.first.rfind("ff_byte", 0) == 0 ? 1 : 0;
  }
  kiv_test::RunTool({"rm", "-rf", dir});
  EXPECT_TRUE(filler);
  EXPECT_EQ(300, filler_bytes);
}

// Screen content: the source references and the scene change against them
// choose the references; the pictures decode to our reconstruction.
TEST_F(FrameDriverTest, ScreenContent) {
  SWelsEncParamExt p = CoreRun::Defaults(176, 144);
  p.iUsageType = SCREEN_CONTENT_REAL_TIME;
  CoreRun run;
  ASSERT_TRUE(run.Encode(p, "testsrc2", 5)) << run.error << run.log.Dump();
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(0, run.results[f].iResult) << "frame " << f << "\n" << run.error << run.log.Dump();
    EXPECT_EQ(f == 0 ? videoFrameTypeIDR : videoFrameTypeP, run.results[f].eFrameType) << "frame " << f;
  }
  EXPECT_TRUE(run.log.Has(WELS_LOG_DEBUG, "iVaaFrameSceneChangeIdc = 0,codingIdx = 1")) << run.error << run.log.Dump();
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());
}

// Bitrate mode, 640x360 at 500 kbit/s and 15 fps, QP 12..42: the first
// IDR at QP 26 (without adaptive quantisation, whose average offset would
// move it); the stream decodes to our reconstruction.
TEST_F(FrameDriverTest, BitrateModeFirstIdrQp) {
  SWelsEncParamExt p = CoreRun::Defaults(640, 360);
  p.iRCMode = RC_BITRATE_MODE;
  p.bEnableAdaptiveQuant = false;
  p.fMaxFrameRate = 15;
  p.sSpatialLayers[0].fFrameRate = 15;
  p.iMinQp = 12;
  p.iMaxQp = 42;
  CoreRun run;
  ASSERT_TRUE(run.Encode(p, "testsrc2", 6)) << run.error << run.log.Dump();
  for (int f = 0; f < 6; ++f) EXPECT_EQ(0, run.results[f].iResult) << "frame " << f;
  std::vector<int64_t> deltas;
  for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
    if (s.Get("slice_qp_delta")) deltas.push_back(*s.Get("slice_qp_delta"));
  }
  ASSERT_EQ(6u, deltas.size());
  EXPECT_EQ(0, deltas[0]);
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());
}

// Quality mode with every picture intra: macroblocks take their group's QP,
// written as mb_qp_delta; every picture decodes to our reconstruction.
TEST_F(FrameDriverTest, QualityModeGroupQps) {
  SWelsEncParamExt p = CoreRun::Defaults(352, 288);
  p.iRCMode = RC_QUALITY_MODE;
  p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 200000;
  p.uiIntraPeriod = 1;
  CoreRun run;
  ASSERT_TRUE(run.Encode(p, "mandelbrot", 4)) << run.error << run.log.Dump();
  for (int f = 0; f < 4; ++f) EXPECT_EQ(0, run.results[f].iResult) << "frame " << f;
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());
}

// Bitrate mode with frame skipping at 300 kbit/s, peak 360 kbit/s: the IDR
// overfills the buffer and P pictures are skipped (an IDR due never is);
// ffprobe counts the input frames less our skips.
TEST_F(FrameDriverTest, SkippedFramesAreMissingFromTheStream) {
  SWelsEncParamExt p = CoreRun::Defaults(640, 368);
  p.iRCMode = RC_BITRATE_MODE;
  p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 300000;
  p.iMaxBitrate = p.sSpatialLayers[0].iMaxSpatialBitrate = 360000;
  p.bEnableFrameSkip = true;
  CoreRun run;
  ASSERT_TRUE(run.Encode(p, "testsrc2", 20, false)) << run.error << run.log.Dump();
  int skips = 0;
  for (const SFrameResult& r : run.results) {
    EXPECT_EQ(0, r.iResult);
    skips += r.eFrameType == videoFrameTypeSkip;
  }
  EXPECT_GT(skips, 0);
  EXPECT_EQ(20u - skips, run.Decoded().size());
}

// Padding on a still source in bitrate mode: the filler bytes trace_headers
// reads are the requests' sum.
TEST_F(FrameDriverTest, PaddingFillsAStillSource) {
  SWelsEncParamExt p = CoreRun::Defaults(176, 144);
  p.iRCMode = RC_BITRATE_MODE;
  p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 400000;
  p.iPaddingFlag = 1;
  p.bEnableFrameSkip = false;
  CoreRun run;
  ASSERT_TRUE(run.Encode(p, "color=c=gray:size=176x144:rate=30", 20, false)) << run.error << run.log.Dump();
  int64_t requested = 0;
  for (const SFrameResult& r : run.results) {
    // A filler unit follows the picture: start code, header, the bytes, the
    // trailing 0x80.
    const size_t last = r.sLayers.size() - 1;
    if (r.sLayers.size() > 1 && r.sLayers[last].uiLayerType == 0 && r.sLayers[last - 1].uiLayerType == 1)
      requested += r.nal_lengths[last][0] - 6;
  }
  int64_t traced = 0;
  for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
    if (s.title.find("Filler Data") == std::string::npos) continue;
    for (const auto& field : s.fields) traced += field.first.rfind("ff_byte", 0) == 0 ? 1 : 0;
  }
  EXPECT_GT(requested, 0);
  EXPECT_EQ(requested, traced);
}

// Upper temporal layers coded intra, so that they take far more bits than
// their target.
void IntraAboveLayerZero(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache) {
  if (context->uiTemporalId == 0) {
    SkipAtZeroVector(context, md, slice, mb, cache);
    return;
  }
  MdIntraMb(context, md, mb, cache);
}

// The rate control's plan for upper layers: almost nothing.
void ScriptedTargets(sWelsEncCtx* context, int64_t timestamp) {
  WelsRcPictureInit(context, timestamp);
  if (context->uiTemporalId > 0) {
    context->pWelsSvcRc[0].iTargetBits = 16;
    context->iPrevT0Bytes = 1;
  }
}

// A picture of temporal layer 2 far above its target becomes a layer-0
// reference: nal_ref_idc 3 and the marking flag inserted into its coded
// header; the stream decodes to our reconstruction. So on one thread with
// one slice, and with two slices on two threads, where each slice's unit is
// made again.
TEST_F(FrameDriverTest, OversizedUpperLayerPictureBecomesLayerZero) {
  for (int run_kind = 0; run_kind < 4; ++run_kind) {
    const int cabac = run_kind & 1;
    const bool threaded = run_kind >= 2;
    SCOPED_TRACE(std::string(cabac ? "CABAC" : "CAVLC") + (threaded ? ", two threads" : ""));
    SWelsEncParamExt p = CoreRun::Defaults(176, 144);
    if (threaded) {
      p.iMultipleThreadIdc = 2;
      p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
      p.sSpatialLayers[0].sSliceArgument.uiSliceNum = 2;
      p.iLoopFilterDisableIdc = 2;
    }
    p.iRCMode = RC_BITRATE_MODE;
    p.iTemporalLayerNum = 3;
    p.bSceneChangeT0 = true;
    p.bEnableFrameSkip = false;
    p.iEntropyCodingModeFlag = cabac;
    CoreRun run;
    run.inter_decision = IntraAboveLayerZero;
    run.after_init = [](sWelsEncCtx* context) { context->pFuncList->sWelsRcFunc.pfWelsRcPictureInit = ScriptedTargets; };
    ASSERT_TRUE(run.Encode(p, "testsrc2", 3)) << run.error << run.log.Dump();
    bool promoted = false;
    for (const auto& line : run.log.lines()) promoted = promoted || line.text.find("changed t2 to t0") != std::string::npos;
    EXPECT_TRUE(promoted) << run.log.Dump();
    std::vector<int64_t> ref_idc, marking;
    for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
      if (s.Get("nal_unit_type") && *s.Get("nal_unit_type") == 1) ref_idc.push_back(*s.Get("nal_ref_idc"));
      if (s.Get("adaptive_ref_pic_marking_mode_flag")) marking.push_back(*s.Get("adaptive_ref_pic_marking_mode_flag"));
    }
    const size_t slices = threaded ? 2 : 1;
    ASSERT_GE(ref_idc.size(), slices);
    ASSERT_GE(marking.size(), slices);
    for (size_t i = 0; i < slices; ++i) {
      EXPECT_EQ(3, ref_idc[i]);
      EXPECT_EQ(0, marking[i]);
    }
    EXPECT_EQ("", run.DecodeErrors());
    EXPECT_EQ(run.Dumped(), run.Decoded());
  }
}

// Rate control off with adaptive quantisation: a P picture's QP moves by
// the analysis's average offset in hundredths, one step down whenever the
// analysis ran (its macroblock weights lie within 0.3..3, their offsets
// within 0.15..1.5), within the application's QP range; the IDR keeps the
// layer's QP, as every picture does without adaptive quantisation. Each
// stream decodes to our reconstruction.
TEST_F(FrameDriverTest, RateControlOffMovesPPicturesByTheAdaptiveOffset) {
  constexpr int kLayerQp = 30;
  const struct Case {
    bool aq;
    int min_qp, max_qp;  // 0, 51: the defaults
    int idr_qp, p_qp;
  } cases[] = {
      {false, 0, 51, kLayerQp, kLayerQp},
      {true, 0, 51, kLayerQp, kLayerQp - 1},
      {true, 33, 40, kLayerQp, 33},
      {true, 20, 27, kLayerQp, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "adaptive quantisation " << c.aq << ", QP range " << c.min_qp << ".."
                                    << c.max_qp);
    SWelsEncParamExt p = CoreRun::Defaults(176, 144);
    p.bEnableAdaptiveQuant = c.aq;
    p.iMinQp = c.min_qp;
    p.iMaxQp = c.max_qp;
    p.sSpatialLayers[0].iDLayerQp = kLayerQp;
    CoreRun run;
    run.inter_decision = MdInterMb;
    ASSERT_TRUE(run.Encode(p, "testsrc2", 5)) << run.error << run.log.Dump();
    std::vector<int64_t> qps;
    for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
      if (s.Get("slice_qp_delta")) qps.push_back(26 + *s.Get("slice_qp_delta"));
    }
    EXPECT_EQ((std::vector<int64_t>{c.idr_qp, c.p_qp, c.p_qp, c.p_qp, c.p_qp}), qps);
    EXPECT_EQ("", run.DecodeErrors());
    EXPECT_EQ(run.Dumped(), run.Decoded());
  }
}

// QP 26 is the PPS's initial QP: slice_qp_delta 0; QP 40: 14.
TEST_F(FrameDriverTest, SliceQpDeltaFollowsTheLayerQp) {
  for (int qp : {26, 40}) {
    SWelsEncParamExt p = CoreRun::Defaults(176, 144);
    p.sSpatialLayers[0].iDLayerQp = qp;
    CoreRun run;
    ASSERT_TRUE(run.Encode(p, "testsrc2", 1, false)) << run.error << run.log.Dump();
    std::vector<int64_t> deltas;
    for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
      if (s.Get("slice_qp_delta")) deltas.push_back(*s.Get("slice_qp_delta"));
    }
    EXPECT_EQ((std::vector<int64_t>{qp - 26}), deltas);
  }
}

}  // namespace
}  // namespace wels
