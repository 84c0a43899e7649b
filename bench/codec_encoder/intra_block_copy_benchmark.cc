// Intra block copy beside the same screen stream without it, at equal QP
// with the rate control off, on the ffmpeg-made text windows of the tests
// (352x288, 30 pictures, an IDR then P pictures):
//   BM_IntraBlockCopy/<source>/<ibc>  source 0 the scrolling text window,
//                                     1 the moved text window; ibc 1 with
//                                     intra block copy, 0 without: bytes of
//                                     the IDR picture and per P picture,
//                                     encode milliseconds per picture, and
//                                     decodes_to_recon 1 when our decoder
//                                     (with its screen-content switch for
//                                     the copies) gives the reconstruction
//                                     dump's pictures

#include <stdio.h>

#include <chrono>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/api/codec_api.h"
#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/encoder/screen_test_sources.h"
#include "codec/encoder/source_picture_test_support.h"
#include "codec/test_support/decoded_pictures.h"
#include "bench/codec_encoder/lavfi_source.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

constexpr int kWidth = 352, kHeight = 288, kFrames = 30, kQp = 30;

SLavfiSource& Source(int which) {
  static SLavfiSource scrolling(wels_test::ScrollingTextWindow(), kWidth, kHeight, kFrames);
  static SLavfiSource moved(wels_test::MovedTextWindow(), kWidth, kHeight, kFrames);
  return which == 0 ? scrolling : moved;
}

void BM_IntraBlockCopy(benchmark::State& state) {
  SLavfiSource& source = Source(static_cast<int>(state.range(0)));
  const bool ibc = state.range(1) == 1;
  ISVCEncoder* encoder = nullptr;
  if (!source.ok() || WelsCreateEncoder(&encoder) != 0) {
    state.SkipWithError("ffmpeg made no source");
    return;
  }
  SWelsEncParamExt p;
  encoder->GetDefaultParams(&p);
  p.iUsageType = SCREEN_CONTENT_REAL_TIME;
  p.SCCOpt = true;
  p.bEnableIBC = ibc;
  p.iEntropyCodingModeFlag = 1;
  p.iComplexityMode = LOW_COMPLEXITY;
  p.iPicWidth = p.sSpatialLayers[0].iVideoWidth = kWidth;
  p.iPicHeight = p.sSpatialLayers[0].iVideoHeight = kHeight;
  p.iRCMode = RC_OFF_MODE;
  p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 2000000;
  p.fMaxFrameRate = p.sSpatialLayers[0].fFrameRate = 30;
  p.sSpatialLayers[0].iDLayerQp = kQp;
  p.uiIntraPeriod = 0;
  p.bEnableFrameSkip = false;
  p.bEnableReconDump = true;
  const std::string recon = source.dir.File(ibc ? "ibc.rec.yuv" : "plain.rec.yuv");
  remove(recon.c_str());
  SReconDumpFile dump = {0, recon.c_str()};
  if (encoder->InitializeExt(&p) != 0 || encoder->SetOption(ENCODER_OPTION_RECON_DUMP_FILE, &dump) != 0) {
    WelsDestroyEncoder(encoder);
    state.SkipWithError("the encoder did not start");
    return;
  }
  std::vector<uint8_t> stream;
  int64_t idr_bytes = 0, p_bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      const SWelsSourcePicture pic = wels_test::I420Picture(source.Frame(f), kWidth, kHeight,
                                                            static_cast<int64_t>(f) * 1000 / 30);
      SWelsFrameBsInfo info = {};
      const auto start = std::chrono::steady_clock::now();
      const int result = encoder->EncodeFrame(&pic, &info);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (result != 0) {
        state.SkipWithError("a frame failed");
        break;
      }
      (f == 0 ? idr_bytes : p_bytes) += static_cast<int64_t>(AppendFrameBytes(info, &stream));
    }
  }
  encoder->Uninitialize();
  WelsDestroyEncoder(encoder);
  std::vector<std::string> dumped;
  for (const std::string& md5 : kiv_test::FrameMd5(recon, {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "352x288"}))
    dumped.push_back(md5.substr(md5.find_first_not_of(' ')));
  const std::vector<std::string> decoded = wels_test::DecodeWithOurDecoder(stream, ibc).md5;
  state.counters["idr_bytes"] = static_cast<double>(idr_bytes);
  state.counters["p_bytes_per_picture"] = static_cast<double>(p_bytes) / (kFrames - 1);
  state.counters["bytes_per_picture"] = static_cast<double>(idr_bytes + p_bytes) / kFrames;
  state.counters["encode_ms_per_picture"] = 1000 * seconds / kFrames;
  state.counters["decodes_to_recon"] = !decoded.empty() && decoded == dumped ? 1 : 0;
}
BENCHMARK(BM_IntraBlockCopy)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wels
