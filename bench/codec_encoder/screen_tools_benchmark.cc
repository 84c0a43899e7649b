// Screen content at equal QP with the rate control off: our encoder with
// the screen tools (screen usage: static and scroll skips, the cross and
// feature searches, the screen partition choice) and without them (camera
// usage), beside x264 at the same QP, on ffmpeg-made 720p screen sources:
// a still cellauto frame (seeded) moved by scroll (0) and a testsrc2 window moved by
// overlay over a flat background (1):
//   BM_OursScreenTools/<source>/<on>  IDR then P pictures at QP 26: fps,
//                                     bytes per frame, PSNR-Y of ffmpeg's
//                                     decoding against the source, and
//                                     decodes_to_recon 1 when ffmpeg's
//                                     framemd5 of the stream equals the
//                                     reconstruction dump's
//   BM_X264Screen/<source>/<preset>   x264 --qp 26 --threads 1, ultrafast (0)
//                                     or veryfast (1), on the same frames

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/api/codec_api.h"
#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "bench/codec_encoder/lavfi_source.h"
#include "codec/encoder/source_picture_test_support.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 60, kQp = 26;

SLavfiSource& Source(int which) {
  static SLavfiSource scrolled(
      "cellauto=size=1280x720:rate=30:seed=7,trim=end_frame=1,loop=loop=-1:size=1,scroll=vertical=0.003", kWidth,
      kHeight, kFrames);
  static SLavfiSource window(
      "color=c=0x303030:size=1280x720:rate=30[bg];testsrc2=size=320x240:rate=30[w];"
      "[bg][w]overlay=x='mod(6*n,960)':y='mod(3*n,480)'",
      kWidth, kHeight, kFrames);
  return which == 0 ? scrolled : window;
}

// PSNR-Y of ffmpeg's decoding of `stream` against the source, frame for
// frame in decoding output order (both read as raw pictures, so that no
// time stamps pair them).
double PsnrY(const std::string& stream, const SLavfiSource& source) {
  const std::string decoded = stream + ".yuv";
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", stream, "-pix_fmt", "yuv420p",
                     "-f", "rawvideo", "-y", decoded});
  const std::vector<std::string> raw = {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "1280x720", "-i"};
  std::vector<std::string> argv = {"ffmpeg", "-nostdin"};
  argv.insert(argv.end(), raw.begin(), raw.end());
  argv.push_back(decoded);
  argv.insert(argv.end(), raw.begin(), raw.end());
  argv.insert(argv.end(), {source.yuv, "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"});
  const std::string log = kiv_test::RunTool(argv);
  const size_t at = log.rfind("PSNR y:");
  return at == std::string::npos ? 0 : atof(log.c_str() + at + 7);
}

SWelsEncParamExt ScreenRunParams(ISVCEncoder* encoder, bool screen_tools) {
  SWelsEncParamExt p;
  encoder->GetDefaultParams(&p);
  p.iUsageType = screen_tools ? SCREEN_CONTENT_REAL_TIME : CAMERA_VIDEO_REAL_TIME;
  p.SCCOpt = screen_tools;
  p.iPicWidth = p.sSpatialLayers[0].iVideoWidth = kWidth;
  p.iPicHeight = p.sSpatialLayers[0].iVideoHeight = kHeight;
  p.iRCMode = RC_OFF_MODE;
  p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 5000000;
  p.fMaxFrameRate = p.sSpatialLayers[0].fFrameRate = 30;
  p.sSpatialLayers[0].iDLayerQp = kQp;
  p.uiIntraPeriod = 0;
  p.bEnableFrameSkip = false;
  p.bEnableReconDump = true;
  return p;
}

void BM_OursScreenTools(benchmark::State& state) {
  SLavfiSource& source = Source(static_cast<int>(state.range(0)));
  const bool tools = state.range(1) == 1;
  ISVCEncoder* encoder = nullptr;
  if (!source.ok() || WelsCreateEncoder(&encoder) != 0) {
    state.SkipWithError("ffmpeg made no source");
    return;
  }
  SWelsEncParamExt p = ScreenRunParams(encoder, tools);
  const std::string stream = source.dir.File(tools ? "on.264" : "off.264");
  const std::string recon = source.dir.File(tools ? "on.rec.yuv" : "off.rec.yuv");
  remove(recon.c_str());
  SReconDumpFile dump = {0, recon.c_str()};
  FILE* out = fopen(stream.c_str(), "wb");
  if (out == nullptr || encoder->InitializeExt(&p) != 0 || encoder->SetOption(ENCODER_OPTION_RECON_DUMP_FILE, &dump) != 0) {
    if (out != nullptr) fclose(out);
    WelsDestroyEncoder(encoder);
    state.SkipWithError("the encoder did not start");
    return;
  }
  int64_t bytes = 0;
  int frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      const SWelsSourcePicture pic =
          wels_test::I420Picture(source.Frame(f), kWidth, kHeight, static_cast<int64_t>(f) * 1000 / 30);
      SWelsFrameBsInfo info = {};
      const auto start = std::chrono::steady_clock::now();
      const int result = encoder->EncodeFrame(&pic, &info);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (result != 0) {
        state.SkipWithError("a frame failed");
        break;
      }
      std::vector<uint8_t> frame;
      bytes += static_cast<int64_t>(AppendFrameBytes(info, &frame));
      fwrite(frame.data(), 1, frame.size(), out);
      ++frames;
    }
  }
  encoder->Uninitialize();
  WelsDestroyEncoder(encoder);
  fclose(out);
  if (frames == 0) return;
  const std::vector<std::string> decoded = kiv_test::FrameMd5(stream, {"-f", "h264"});
  const std::vector<std::string> dumped =
      kiv_test::FrameMd5(recon, {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "1280x720"});
  state.counters["fps"] = frames / seconds;
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frames;
  state.counters["psnr_y"] = PsnrY(stream, source);
  state.counters["decodes_to_recon"] = !decoded.empty() && decoded == dumped ? 1 : 0;
}
BENCHMARK(BM_OursScreenTools)->ArgsProduct({{0, 1}, {1, 0}})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_X264Screen(benchmark::State& state) {
  SLavfiSource& source = Source(static_cast<int>(state.range(0)));
  if (!source.ok() || !kiv_test::HaveVideoTools()) {
    state.SkipWithError("ffmpeg or x264 missing");
    return;
  }
  const std::string stream = source.dir.File("x264.264");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kiv_test::RunTool({"x264", "--quiet", "--threads", "1", "--preset", state.range(1) == 0 ? "ultrafast" : "veryfast",
                       "--qp", std::to_string(kQp), "--input-res", "1280x720", "--fps", "30", "-o", stream,
                       source.yuv});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["fps"] = kFrames * static_cast<double>(state.iterations()) / seconds;
  state.counters["bytes_per_frame"] = static_cast<double>(kiv_test::ReadFileBytes(stream).size()) / kFrames;
  state.counters["psnr_y"] = PsnrY(stream, source);
}
BENCHMARK(BM_X264Screen)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wels
