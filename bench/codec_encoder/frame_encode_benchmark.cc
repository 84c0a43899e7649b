// Whole pictures through the encoder beside x264 on the same source:
//   BM_OursIntra720p/0,1  our encoder, 720p testsrc2, one thread, CAVLC (0)
//                         or CABAC (1), QP 26, every picture intra: frames
//                         per second, bytes per frame, PSNR-Y
//   BM_X264Intra720p/0,1  x264 --preset ultrafast (0) and veryfast (1),
//                         --threads 1 --keyint 1 --qp 26 on the same frames
//   BM_X264Intra720pRate  x264 ultrafast at our CAVLC bitrate (--bitrate)
//   BM_OursCamera720p/0,1 our encoder (CAVLC, CABAC) on 30 frames of 720p testsrc2 as an
//                         IDR and P pictures, bitrate mode at 1 Mbit/s:
//                         fps, bytes per frame, PSNR-Y, achieved kbit/s
//   BM_X264Camera720p/0,1 x264 --preset ultrafast (0) and veryfast (1)
//                         --tune zerolatency --bitrate 1000 --threads 1 on
//                         the same frames
//   BM_OursSizeLimited720p  the camera run with slices of at most 1200
//                         bytes (CAVLC): fps, PSNR-Y, slices per frame
//   BM_X264SizeLimited720p  x264 ultrafast --tune zerolatency --bitrate
//                         1000 --slice-max-size 1200 --threads 1
//   BM_OursSlices1080p/1,2,4  our encoder, 1080p testsrc2 in 4 fixed slices
//                         at 4 Mbit/s on 1, 2 and 4 slice threads (fps by
//                         the wall clock, the slices coding elsewhere)
//   BM_X264Slices1080p/1,2,4  x264 ultrafast --tune zerolatency --bitrate
//                         4000 --sliced-threads --slices 4 --threads 1, 2, 4

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/frame_driver.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/source_picture_test_support.h"
#include "codec/encoder/svc_encoder.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 10, kCameraFrames = 30, kQp = 26;

// The source frames, made once.
struct SSource {
  kiv_test::ScopedTempDir dir;
  std::string yuv = dir.File("source.yuv");
  std::vector<uint8_t> bytes;
  int frames;
  int width;
  int height;
  SSource(int count, int w = kWidth, int h = kHeight) : frames(count), width(w), height(h) {
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                       "testsrc2=size=" + Size() + ":rate=30", "-frames:v", std::to_string(frames), "-pix_fmt",
                       "yuv420p", "-f", "rawvideo", "-y", yuv});
    bytes = kiv_test::ReadFileBytes(yuv);
  }
  std::string Size() const { return std::to_string(width) + "x" + std::to_string(height); }
};
SSource& Source() {
  static SSource source(kFrames);
  return source;
}
SSource& CameraSource() {
  static SSource source(kCameraFrames);
  return source;
}
SSource& Source1080p() {
  static SSource source(kCameraFrames, 1920, 1080);
  return source;
}

double g_our_kbps = 0;

// Our encoder over the frames of `src`, one thread, CAVLC or CABAC: intra
// only at QP 26 with the rate control off, or an IDR and P pictures in
// bitrate mode.
// The coding variants of a run beside the defaults.
struct SRunOptions {
  int slice_bytes = 0;  // size-limited slices of at most that
  int fixed_slices = 0;
  int threads = 1;
  int bitrate = 1000000;
};

double RunOurs(benchmark::State& state, SSource& src, bool intra_only, bool cabac, const SRunOptions& o = {}) {
  const std::vector<uint8_t>& source = src.bytes;
  const int count = src.frames;
  const int width = src.width, height = src.height;
  const size_t frame_bytes = static_cast<size_t>(width) * height * 3 / 2;
  if (source.size() != frame_bytes * count) {
    state.SkipWithError("ffmpeg made no source");
    return 0;
  }
  SWelsEncParamExt ext;
  FillDefaultParams(&ext);
  ext.iPicWidth = ext.sSpatialLayers[0].iVideoWidth = width;
  ext.iPicHeight = ext.sSpatialLayers[0].iVideoHeight = height;
  ext.iRCMode = intra_only ? RC_OFF_MODE : RC_BITRATE_MODE;
  ext.iTargetBitrate = ext.sSpatialLayers[0].iSpatialBitrate = intra_only ? 5000000 : o.bitrate;
  ext.iMultipleThreadIdc = static_cast<uint16_t>(o.threads);
  ext.fMaxFrameRate = ext.sSpatialLayers[0].fFrameRate = 30;
  ext.sSpatialLayers[0].iDLayerQp = kQp;
  ext.uiIntraPeriod = intra_only ? 1 : 0;
  ext.bCalcPSNR = true;
  ext.iEntropyCodingModeFlag = cabac ? 1 : 0;
  if (o.slice_bytes > 0) {
    ext.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_SIZELIMITED_SLICE;
    ext.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint = o.slice_bytes;
  } else if (o.fixed_slices > 0) {
    ext.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
    ext.sSpatialLayers[0].sSliceArgument.uiSliceNum = o.fixed_slices;
  }
  SWelsSvcCodingParam param;
  memset(&param, 0, sizeof param);
  TranslateParamExt(ext, &param);
  SLogContext log = {};
  sWelsEncCtx* context = nullptr;
  if (WelsInitEncoderExt(&context, &param, &log, nullptr) != 0) {
    state.SkipWithError("the encoder did not start");
    return 0;
  }
  int64_t bytes = 0, frames = 0, slices = 0, coded = 0;
  double psnr = 0;
  for (auto _ : state) {
    const int f = static_cast<int>(frames % count);
    uint8_t* base = const_cast<uint8_t*>(source.data()) + frame_bytes * f;
    SWelsSourcePicture pic = wels_test::I420Picture(base, width, height, frames * 33);
    SWelsFrameBsInfo out = {};
    if (WelsEncoderEncodeExt(context, &out, &pic) != 0) {
      state.SkipWithError("a frame failed");
      break;
    }
    context->sCoreState.iLastTimeStamp = out.uiTimeStamp;
    bytes += out.iFrameSizeInBytes;
    for (int l = 0; l < out.iLayerNum; ++l) {
      if (out.sLayerInfo[l].uiLayerType != 1) continue;
      psnr += out.sLayerInfo[l].rPsnr[0];
      slices += out.sLayerInfo[l].iNalCount;
      ++coded;
    }
    ++frames;
  }
  WelsUninitEncoderExt(&context);
  if (frames == 0) return 0;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frames;
  // Over the pictures coded: the rate control may skip some.
  state.counters["psnr_y"] = coded > 0 ? psnr / coded : 0;
  state.counters["coded_frames"] = static_cast<double>(coded);
  state.counters["slices_per_frame"] = coded > 0 ? static_cast<double>(slices) / coded : 0;
  const double kbps = static_cast<double>(bytes) * 8 * 30 / frames / 1000;
  state.counters["kbps_at_30fps"] = kbps;
  return kbps;
}

void BM_OursIntra720p(benchmark::State& state) {
  const double kbps = RunOurs(state, Source(), true, state.range(0) == 1);
  if (state.range(0) == 0) g_our_kbps = kbps;
}
BENCHMARK(BM_OursIntra720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OursCamera720p(benchmark::State& state) { RunOurs(state, CameraSource(), false, state.range(0) == 1); }
BENCHMARK(BM_OursCamera720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(kCameraFrames);

void BM_OursSizeLimited720p(benchmark::State& state) {
  SRunOptions o;
  o.slice_bytes = 1200;
  RunOurs(state, CameraSource(), false, false, o);
}
BENCHMARK(BM_OursSizeLimited720p)->Unit(benchmark::kMillisecond)->Iterations(kCameraFrames);

// One x264 run over the frames: time per frame, bytes per frame, PSNR-Y.
void RunX264(benchmark::State& state, SSource& source, const std::vector<std::string>& options) {
  const int count = source.frames;
  const std::string out = source.dir.File("x264.264");
  std::vector<std::string> argv = {"x264", "--psnr", "--input-res", source.Size(), "--fps", "30", "-o", out};
  if (std::find(options.begin(), options.end(), "--threads") == options.end()) {
    argv.insert(argv.begin() + 1, {"--threads", "1"});
  }
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(source.yuv);
  std::string log;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    log = kiv_test::RunTool(argv);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The summary line comes last (a line per frame type before it).
  const size_t at = log.rfind("PSNR Mean Y:");
  if (at == std::string::npos) {
    state.SkipWithError("x264 gave no PSNR");
    return;
  }
  const double frames = static_cast<double>(state.iterations()) * count;
  state.counters["fps"] = frames / seconds;
  state.counters["bytes_per_frame"] = static_cast<double>(kiv_test::ReadFileBytes(out).size()) / count;
  state.counters["psnr_y"] = atof(log.c_str() + at + 12);
}

void BM_X264Intra720p(benchmark::State& state) {
  RunX264(state, Source(),
          {"--keyint", "1", "--preset", state.range(0) == 0 ? "ultrafast" : "veryfast", "--qp", std::to_string(kQp)});
}
BENCHMARK(BM_X264Intra720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_X264Intra720pRate(benchmark::State& state) {
  if (g_our_kbps <= 0) {
    state.SkipWithError("our run gave no bitrate");
    return;
  }
  RunX264(state, Source(),
          {"--keyint", "1", "--preset", "ultrafast", "--bitrate", std::to_string(static_cast<int>(g_our_kbps))});
}
BENCHMARK(BM_X264Intra720pRate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_X264Camera720p(benchmark::State& state) {
  RunX264(state, CameraSource(),
          {"--preset", state.range(0) == 0 ? "ultrafast" : "veryfast", "--tune", "zerolatency", "--bitrate", "1000"});
}
BENCHMARK(BM_X264Camera720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_X264SizeLimited720p(benchmark::State& state) {
  RunX264(state, CameraSource(),
          {"--preset", "ultrafast", "--tune", "zerolatency", "--bitrate", "1000", "--slice-max-size", "1200"});
}
BENCHMARK(BM_X264SizeLimited720p)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OursSlices1080p(benchmark::State& state) {
  SRunOptions o;
  o.fixed_slices = 4;
  o.threads = static_cast<int>(state.range(0));
  o.bitrate = 4000000;
  RunOurs(state, Source1080p(), false, false, o);
}
BENCHMARK(BM_OursSlices1080p)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(kCameraFrames)->UseRealTime();

void BM_X264Slices1080p(benchmark::State& state) {
  RunX264(state, Source1080p(),
          {"--preset", "ultrafast", "--tune", "zerolatency", "--bitrate", "4000", "--sliced-threads", "--slices", "4",
           "--threads", std::to_string(state.range(0))});
}
BENCHMARK(BM_X264Slices1080p)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace wels
