// Decoding speed of CAVLC and CABAC streams: 300 frames of x264 Baseline,
// Main, High (CAVLC) and High (CABAC, 3 references) at 720p and 1080p from
// ffmpeg's testsrc2, and Baseline, Main and High from its mandelbrot, decoded
// access unit by access unit under CPU word 0 and the host word, each
// beside `ffmpeg -threads 1 -c:v h264 -f null` timed in the same run
// (counter vs_ffmpeg: our fps over ffmpeg's by the wall clock; vs_ffmpeg_cpu
// the same by CPU time, ours the decoding thread's, ffmpeg's its process's
// user and system time, which a loaded machine disturbs less). ffmpeg's
// fixed cost, its process start, the probe of the input and the set-up of
// its decoder, is taken off its times first: it is the least of three runs
// of the same command with `-frames:v 0`, which decode no picture (counter
// ffmpeg_start_cpu_ms). With the allocator's peak beside the pictures' own
// size; and the deblocking of a 1080p picture per macroblock beside a read of
// its samples.

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/common/cpu_features.h"
#include "codec/decoder/deblocking.h"
#include "codec/decoder/test_frame_md5.h"
#include "codec/decoder/test_mb_layer.h"
#include "codec/decoder/wels_decoder.h"
#include "codec/decoder/x264_stream.h"

namespace wels {
namespace {

constexpr int kFrames = 300;

struct StreamSpec {
  const char* family;
  const char* name;
  int width;
  int height;
  int refs;  // x264's: 2 under --preset faster unless the options say
  const char* options;
  const char* source = "testsrc2";  // ffmpeg's lavfi source
};

constexpr StreamSpec kSpecs[] = {
    {"CavlcDecode", "baseline_720p", 1280, 720, 2, "--profile baseline --bitrate 2500"},
    {"CavlcDecode", "baseline_1080p", 1920, 1080, 2, "--profile baseline --bitrate 5000"},
    {"CavlcDecode", "high_cavlc_720p", 1280, 720, 2, "--profile high --no-cabac --8x8dct --bitrate 2500"},
    {"CavlcDecode", "high_cavlc_1080p", 1920, 1080, 2, "--profile high --no-cabac --8x8dct --bitrate 5000"},
    {"CabacDecode", "high_720p", 1280, 720, 3, "--profile high --8x8dct --ref 3 --bitrate 2500"},
    {"CabacDecode", "high_1080p", 1920, 1080, 3, "--profile high --8x8dct --ref 3 --bitrate 5000"},
    {"CabacDecode", "main_720p", 1280, 720, 2, "--profile main --bitrate 2500"},
    {"CabacDecode", "main_1080p", 1920, 1080, 2, "--profile main --bitrate 5000"},
    {"CavlcDecode", "mandelbrot_baseline_720p", 1280, 720, 2, "--profile baseline --bitrate 2500", "mandelbrot"},
    {"CavlcDecode", "mandelbrot_baseline_1080p", 1920, 1080, 2, "--profile baseline --bitrate 5000", "mandelbrot"},
    {"CabacDecode", "mandelbrot_main_720p", 1280, 720, 2, "--profile main --bitrate 2500", "mandelbrot"},
    {"CabacDecode", "mandelbrot_main_1080p", 1920, 1080, 2, "--profile main --bitrate 5000", "mandelbrot"},
    {"CabacDecode", "mandelbrot_high_720p", 1280, 720, 3, "--profile high --8x8dct --ref 3 --bitrate 2500",
     "mandelbrot"},
    {"CabacDecode", "mandelbrot_high_1080p", 1920, 1080, 3, "--profile high --8x8dct --ref 3 --bitrate 5000",
     "mandelbrot"},
};

// The stream file of a spec, made once per run.
struct MadeStream {
  std::string path;
  std::vector<uint8_t> bytes;
};

const MadeStream& StreamOf(const StreamSpec& spec) {
  static std::map<std::string, MadeStream>* made = new std::map<std::string, MadeStream>();
  auto it = made->find(spec.name);
  if (it != made->end()) return it->second;
  static std::string dir = [] {
    char dir_template[] = "/tmp/decode_bench_XXXXXX";
    return std::string(mkdtemp(dir_template));
  }();
  MadeStream s;
  s.path = dir + "/" + spec.name + ".264";
  wels_test::Run(std::string("ffmpeg -loglevel error -f lavfi -i ") + spec.source +
                 "=size=" + std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                 ":rate=30 -frames:v " + std::to_string(kFrames) + " -pix_fmt yuv420p -f yuv4mpegpipe - | x264 --quiet "
                 "--preset faster --bframes 0 " + spec.options + " --demuxer y4m -o " + s.path + " - 2>/dev/null");
  FILE* f = fopen(s.path.c_str(), "rb");
  if (f != nullptr) {
    int c;
    while ((c = fgetc(f)) != EOF) s.bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
  }
  return made->emplace(spec.name, std::move(s)).first->second;
}

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// User and system time of the waited-for children.
double ChildrenCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct FfmpegTimes {
  double wall;
  double cpu;
};

// The times of one run of ffmpeg decoding the stream to the null muxer, with
// `output_options` before the output.
FfmpegTimes FfmpegTimesOf(const std::string& path, const std::string& output_options) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ChildrenCpuSeconds();
  wels_test::Run("ffmpeg -loglevel error -threads 1 -c:v h264 -i " + path + " " + output_options + " -f null - 2>&1");
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ChildrenCpuSeconds() - cpu_start};
}

constexpr int kStartRuns = 3;

// ffmpeg's times for decoding the stream's pictures: those of a whole run less
// its fixed cost, which `start` gets: the least of kStartRuns runs that stop
// before the first picture (`-frames:v 0`: process start, input probe and
// decoder set-up).
FfmpegTimes FfmpegDecodeTimes(const std::string& path, FfmpegTimes* start) {
  *start = FfmpegTimesOf(path, "-frames:v 0");
  for (int run = 1; run < kStartRuns; ++run) {
    const FfmpegTimes again = FfmpegTimesOf(path, "-frames:v 0");
    start->wall = std::min(start->wall, again.wall);
    start->cpu = std::min(start->cpu, again.cpu);
  }
  const FfmpegTimes whole = FfmpegTimesOf(path, "");
  return {whole.wall - start->wall, whole.cpu - start->cpu};
}

void Decode(benchmark::State& state, const StreamSpec& spec, bool host_cpu) {
  if (!wels_test::HaveTools()) return state.SkipWithError("x264 or ffmpeg missing");
  const MadeStream& stream = StreamOf(spec);
  if (stream.bytes.empty()) return state.SkipWithError("no stream");
  std::unique_ptr<ScopedCpuFeatureOverrideForTesting> word;
  if (!host_cpu) word.reset(new ScopedCpuFeatureOverrideForTesting(0));
  const auto units = wels_test::AccessUnitRanges(stream.bytes);
  int64_t frames = 0;
  double seconds = 0, cpu_seconds = 0;
  int64_t peak_memory = 0;
  for (auto _ : state) {
    CWelsDecoder decoder;
    SDecodingParam param = {};
    param.uiTargetDqLayer = 255;
    decoder.Initialize(&param);
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = ThreadCpuSeconds();
    for (const auto& range : units) {
      unsigned char* planes[3];
      SWelsDecBufferInfo info = {};
      decoder.DecodeFrameNoDelay(stream.bytes.data() + range.first, static_cast<int>(range.second - range.first),
                                 planes, &info);
      frames += info.iBufferStatus == 1;
      peak_memory = std::max(peak_memory, decoder.MemoryUsage());
    }
    cpu_seconds += ThreadCpuSeconds() - cpu_start;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double ours = frames / seconds;
  const double ours_cpu = frames / cpu_seconds;
  FfmpegTimes ffmpeg_start;
  const FfmpegTimes ffmpeg_times = FfmpegDecodeTimes(stream.path, &ffmpeg_start);
  const double ffmpeg = kFrames / ffmpeg_times.wall;
  const double ffmpeg_cpu = kFrames / ffmpeg_times.cpu;
  state.counters["fps"] = ours;
  state.counters["ffmpeg_fps"] = ffmpeg;
  state.counters["vs_ffmpeg"] = ours / ffmpeg;
  state.counters["cpu_fps"] = ours_cpu;
  state.counters["ffmpeg_cpu_fps"] = ffmpeg_cpu;
  state.counters["vs_ffmpeg_cpu"] = ours_cpu / ffmpeg_cpu;
  state.counters["ffmpeg_start_cpu_ms"] = ffmpeg_start.cpu * 1e3;
  // The allocator's peak beside the planes of the references and two more
  // pictures, unpadded.
  state.counters["peak_memory_mb"] = peak_memory / 1e6;
  state.counters["pictures_mb"] = spec.width * spec.height * 1.5 * (spec.refs + 2) / 1e6;
  state.SetLabel(std::string(spec.name) + (host_cpu ? ", host CPU word" : ", CPU word 0") +
                 "; ffmpeg's time less its start");
}

void RegisterDecodes() {
  for (const StreamSpec& spec : kSpecs) {
    for (bool host : {false, true}) {
      benchmark::RegisterBenchmark(
          (std::string(spec.family) + "/" + spec.name + (host ? "/host" : "/word0")).c_str(),
          [&spec, host](benchmark::State& state) { Decode(state, spec, host); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
}
const bool kRegistered = (RegisterDecodes(), true);

// A 1080p layer of P16x16 macroblocks, half with coded blocks, vectors that
// differ by a sample between neighbours: every edge gets strength 1 or 2.
class DeblockLayer {
 public:
  DeblockLayer() : layer_(120, 68) {
    DqLayer& l = layer_.layer();
    const int32_t n = 120 * 68;
    for (int32_t mb = 0; mb < n; ++mb) {
      l.pMbType[mb] = MB_TYPE_16x16;
      l.pSliceIdc[mb] = 0;
      l.pLumaQp[mb] = 30;
      l.pChromaQp[mb][0] = l.pChromaQp[mb][1] = 29;
      for (int32_t b = 0; b < 16; ++b) {
        l.pNzc[mb][b] = (mb + b) & 1;
        l.pMv[0][mb][b][0] = static_cast<int16_t>(4 * (mb & 3));
      }
    }
    layer_.ext().sSliceHeader.uiDisableDeblockingFilterIdc = 0;
    l.sLayerSlice.iMbCountInSlice = n;
    WelsInitDeblockFuncs(&layer_.ctx()->sDeblockingFunc, WelsCpuFeatureDetect(nullptr));
    // Picture content: a ramp with steps the filters act on.
    PPicture pic = layer_.pic();
    for (int32_t y = 0; y < 1088; ++y) {
      for (int32_t x = 0; x < 1920; ++x) pic->pPlane[0][y * pic->iStride[0] + x] = static_cast<uint8_t>((x / 4 + y / 4) & 63);
    }
  }
  MbHarness& harness() { return layer_; }

 private:
  MbHarness layer_;
};

void DeblockPerMb(benchmark::State& state) {
  DeblockLayer layer;
  for (auto _ : state) WelsDeblockingFilterSlice(layer.harness().ctx());
  state.SetItemsProcessed(state.iterations() * 120 * 68);
  state.SetLabel("items: macroblocks of a 1080p P picture, bS 1 and 2 edges, host CPU word");
}
BENCHMARK(DeblockPerMb)->Unit(benchmark::kMillisecond);

void ReadMbSamples(benchmark::State& state) {
  DeblockLayer layer;
  PPicture pic = layer.harness().pic();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t mb = 0; mb < 120 * 68; ++mb) {
      const int32_t x = mb % 120, y = mb / 120;
      const uint8_t* luma = pic->pPlane[0] + 16 * (y * pic->iStride[0] + x);
      for (int32_t r = 0; r < 16; ++r) {
        for (int32_t c = 0; c < 16; ++c) sum += luma[r * pic->iStride[0] + c];
      }
      for (int32_t p = 1; p < 3; ++p) {
        const uint8_t* chroma = pic->pPlane[p] + 8 * (y * pic->iStride[1] + x);
        for (int32_t r = 0; r < 8; ++r) {
          for (int32_t c = 0; c < 8; ++c) sum += chroma[r * pic->iStride[1] + c];
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 120 * 68);
  state.SetLabel("items: macroblocks whose 384 samples are read once (the reference)");
}
BENCHMARK(ReadMbSamples)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wels
