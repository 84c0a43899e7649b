// The encoder's front over the real picture-processing framework beside
// what it competes with, on ffmpeg's test pattern (camera) and a scrolled
// cellular automaton (screen):
//   BM_BuildSpatialPicList/<case>  one frame's spatial pictures: 0 a 1920x1080
//                                  source into 1280x720, 1 1280x720 as is
//   BM_FfmpegBilinearScale         ffmpeg's bilinear scale of the same
//                                  1080p frames to 720p (one thread, the run
//                                  with the scale minus the run without)
//   BM_CopyFrame/<case>            memcpy of the source frame's bytes
//   BM_AnalyzeSpatialPic           a 720p P frame's analysis against its
//                                  reference (block statistics, background,
//                                  adaptive quantisation)
//   BM_Sad16x16Pass                one 16x16 SAD of every macroblock of the
//                                  same pair
//   BM_ScreenSceneChange           a 720p screen frame's scene change against
//                                  four candidates (all compared) with the
//                                  scroll detection
//   BM_FourSad8x8Passes            four 8x8 SAD passes over the same pictures
// Each reports frames per second.

#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/api/codec_app_def.h"
#include "codec/common/cpu_features.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/distortion_kernels.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/source_picture_test_support.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/encoder/vaa_memory.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

constexpr int kFrames = 8;

// `frames` I420 pictures of a lavfi graph, empty without ffmpeg.
std::vector<uint8_t> Frames(const std::string& graph, int frames) {
  if (!kiv_test::HaveVideoTools()) return {};
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.path() + "/frames.yuv";
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", graph, "-frames:v",
                     std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", path});
  return kiv_test::ReadFileBytes(path);
}

const std::vector<uint8_t>& Camera1080p() {
  static const std::vector<uint8_t> frames = Frames("testsrc2=size=1920x1080:rate=30", kFrames);
  return frames;
}
const std::vector<uint8_t>& Camera720p() {
  static const std::vector<uint8_t> frames = Frames("testsrc2=size=1280x720:rate=30", kFrames);
  return frames;
}
const std::vector<uint8_t>& Screen720p() {
  static const std::vector<uint8_t> frames =
      Frames("cellauto=s=1280x720:rule=110:rate=30:full=0,trim=start_frame=40,scroll=vertical=0.004", kFrames);
  return frames;
}

SWelsSourcePicture SourceOf(const std::vector<uint8_t>& frames, int index, int width, int height) {
  const size_t size = static_cast<size_t>(width) * height * 3 / 2;
  return wels_test::I420Picture(const_cast<uint8_t*>(frames.data()) + (index % kFrames) * size, width, height, 0);
}

// An encoder context with a 1280x720 layer, its analysis record and the
// pre-processor over the real framework.
struct SFront {
  CMemoryAlign memory{16};
  SWelsSvcCodingParam param;
  sWelsEncCtx context{};
  CWelsPreProcess* pre = nullptr;
  explicit SFront(bool screen, int32_t refs = 1) {
    param = wels_test::DefaultCodingParam(1280, 720);
    if (screen) {
      // Two long-term pictures make room for `refs` source references.
      param.iUsageType = SCREEN_CONTENT_REAL_TIME;
      param.iNumRefFrame = param.iMaxNumRefFrame = refs;
      param.iLTRRefNum = 2;
    }
    param.bEnableSceneChangeDetect = false;
    param.bSkipVaaCalculation = false;
    context.pSvcParam = &param;
    context.pMemAlign = &memory;
    if (RequestVaa(&context, 80 * 45) != 0) return;
    pre = CWelsPreProcess::Create(&context);
    if (pre != nullptr && pre->AllocSpatialPictures(&context, &param) != 0) Release();
  }
  ~SFront() { Release(); }
  void Release() {
    if (pre != nullptr) pre->FreeSpatialPictures(&context);
    delete pre;
    pre = nullptr;
    FreeVaa(&context);
  }
};

void BM_BuildSpatialPicList(benchmark::State& state) {
  const bool scaled = state.range(0) == 0;
  const std::vector<uint8_t>& frames = scaled ? Camera1080p() : Camera720p();
  SFront front(false);
  if (frames.empty() || front.pre == nullptr) {
    state.SkipWithError("ffmpeg or the framework missing");
    return;
  }
  int index = 0;
  for (auto _ : state) {
    const SWelsSourcePicture source = SourceOf(frames, index++, scaled ? 1920 : 1280, scaled ? 1080 : 720);
    benchmark::DoNotOptimize(front.pre->BuildSpatialPicList(&front.context, &source));
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildSpatialPicList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double SecondsOf(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  kiv_test::RunTool(argv);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FfmpegBilinearScale(benchmark::State& state) {
  if (!kiv_test::HaveVideoTools()) {
    state.SkipWithError("ffmpeg missing");
    return;
  }
  constexpr int kScaled = 120;
  kiv_test::ScopedTempDir dir;
  const std::string raw = dir.path() + "/1080p.yuv";
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                     "-frames:v", std::to_string(kScaled), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", raw});
  const auto run = [&](const std::string& filter) {
    return SecondsOf({"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-filter_threads", "1", "-f", "rawvideo",
                      "-pix_fmt", "yuv420p", "-s", "1920x1080", "-i", raw, "-vf", filter, "-f", "null", "-"});
  };
  for (auto _ : state) {
    const double with = run("scale=1280:720:flags=bilinear"), without = run("null");
    state.SetIterationTime(std::max(0.0, with - without) / kScaled);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegBilinearScale)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CopyFrame(benchmark::State& state) {
  const size_t bytes = state.range(0) == 0 ? 1920 * 1080 * 3 / 2 : 1280 * 720 * 3 / 2;
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Two frames through the list: the second is analysed against the first.
void BM_AnalyzeSpatialPic(benchmark::State& state) {
  SFront front(false);
  if (Camera720p().empty() || front.pre == nullptr) {
    state.SkipWithError("ffmpeg or the framework missing");
    return;
  }
  front.param.bEnableBackgroundDetection = true;
  front.param.bEnableAdaptiveQuant = true;
  front.context.eSliceType = 0;
  SWelsSourcePicture source = SourceOf(Camera720p(), 0, 1280, 720);
  front.pre->BuildSpatialPicList(&front.context, &source);
  front.pre->UpdateSpatialPictures(&front.context, &front.param, 0, 0);
  source = SourceOf(Camera720p(), 1, 1280, 720);
  front.pre->BuildSpatialPicList(&front.context, &source);
  for (auto _ : state) benchmark::DoNotOptimize(front.pre->AnalyzeSpatialPic(&front.context, 0));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyzeSpatialPic)->Unit(benchmark::kMillisecond);

// `passes` SAD passes of `size` blocks over frames 1 against 0.
void SadPasses(benchmark::State& state, const std::vector<uint8_t>& frames, int32_t size, int passes) {
  if (frames.empty()) {
    state.SkipWithError("ffmpeg missing");
    return;
  }
  SDistortionKernels kernels;
  WelsInitDistortionFuncs(&kernels, WelsCpuFeatureDetect(nullptr));
  const PSampleSadSatdCostFunc sad = kernels.pfBlockSad[size == 16 ? BLOCK_16x16 : BLOCK_8x8];
  const SWelsSourcePicture cur = SourceOf(frames, 1, 1280, 720), ref = SourceOf(frames, 0, 1280, 720);
  for (auto _ : state) {
    int64_t total = 0;
    for (int pass = 0; pass < passes; ++pass)
      for (int32_t y = 0; y < 720; y += size)
        for (int32_t x = 0; x < 1280; x += size)
          total += sad(cur.pData[0] + y * 1280 + x, 1280, ref.pData[0] + y * 1280 + x, 1280);
    benchmark::DoNotOptimize(total);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Sad16x16Pass(benchmark::State& state) { SadPasses(state, Camera720p(), 16, 1); }
BENCHMARK(BM_Sad16x16Pass)->Unit(benchmark::kMillisecond);

// Four source references unlike the screen picture (camera frames), so
// that no candidate ends the search early: each is compared.
void BM_ScreenSceneChange(benchmark::State& state) {
  SFront front(true, 4);
  if (Screen720p().empty() || Camera720p().empty() || front.pre == nullptr || front.pre->SpatialPicCount(0) < 5 ||
      front.context.pVaa->pVaaBlockStaticIdc[3] == nullptr) {
    state.SkipWithError("ffmpeg or the framework missing");
    return;
  }
  const SWelsSourcePicture source = SourceOf(Screen720p(), 4, 1280, 720);
  front.pre->BuildSpatialPicList(&front.context, &source);
  for (int k = 1; k <= 4; ++k) {
    SPicture* pic = front.pre->SpatialPic(0, k);
    const SWelsSourcePicture earlier = SourceOf(Camera720p(), k - 1, 1280, 720);
    for (int32_t y = 0; y < 720; ++y) memcpy(pic->pData[0] + y * pic->iLineSize[0], earlier.pData[0] + y * 1280, 1280);
    pic->bUsedAsRef = true;
    pic->uiTemporalId = 0;
    pic->iFrameNum = k;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(front.pre->SceneChangeDetect(front.pre->GetLayerSourcePicture(0), nullptr));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenSceneChange)->Unit(benchmark::kMillisecond);

void BM_FourSad8x8Passes(benchmark::State& state) { SadPasses(state, Screen720p(), 8, 4); }
BENCHMARK(BM_FourSad8x8Passes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wels
