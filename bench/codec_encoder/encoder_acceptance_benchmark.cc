// The whole encoder as the encode tool runs it, beside x264 on the same
// frames, size, bitrate and thread count, each run one process reading the
// same I420 file:
//   BM_Encoders/<height>/<screen>/<threads>  720p or 1080p, camera (0) or
//     screen (1) profile, 1, 2 or 4 threads; for ours and for x264
//     --preset ultrafast and veryfast (--tune zerolatency --profile
//     baseline --bitrate --threads): fps, kbit/s, PSNR-Y and SSIM (ffmpeg
//     against the source, a skipped picture shown as the one before it),
//     the pictures our rate control skipped, and our fps as a ratio of
//     each preset's.
//   BM_SpeedBesideX264/<source>  the camera and the best configuration
//     beside ultrafast and veryfast on the acceptance sources (below).
// Sources made at run time: testsrc2 for the camera, a testsrc2 window moved
// over a still background for the screen, a mandelbrot zoom, 150 pictures
// at 30 fps.

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace {

constexpr int kFrames = 150;

struct Source {
  kiv_test::ScopedTempDir dir;
  std::string yuv = dir.File("source.yuv");
  int width, height;
  Source(int h, bool screen)
      : Source(WidthOf(h), h,
               screen ? "color=c=0x303030:size=" + Size(WidthOf(h), h) +
                            ":rate=30[bg];testsrc2=size=480x320:rate=30[w];"
                            "[bg][w]overlay=x='mod(6*n,W-w)':y='mod(3*n,H-h)'"
                      : "testsrc2=size=" + Size(WidthOf(h), h) + ":rate=30") {}
  Source(int w, int h, const std::string& graph) : width(w), height(h) {
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", graph, "-frames:v",
                       std::to_string(kFrames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", yuv});
  }
  static int WidthOf(int h) { return h == 720 ? 1280 : 1920; }
  static std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }
  std::string Size() const { return Size(width, height); }
  size_t FrameBytes() const { return static_cast<size_t>(width) * height * 3 / 2; }
};

Source& SourceOf(int height, bool screen) {
  static Source camera720(720, false), screen720(720, true), camera1080(1080, false), screen1080(1080, true);
  return height == 720 ? (screen ? screen720 : camera720) : (screen ? screen1080 : camera1080);
}

struct Figures {
  double fps = 0, kbps = 0, psnr = 0, ssim = 0;
  int skipped = 0;  // pictures the rate control dropped
};

// A number after `key` in ffmpeg's last summary line holding it.
double After(const std::string& log, const std::string& key) {
  const size_t at = log.rfind(key);
  return at == std::string::npos ? 0 : atof(log.c_str() + at + key.size());
}

// PSNR-Y and SSIM of the pictures in `shown` (I420) against the source.
void Quality(const Source& source, const std::string& shown, Figures* figures) {
  const std::string log = kiv_test::RunTool(
      {"ffmpeg", "-nostdin", "-r", "30", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", source.Size(), "-i", shown,
       "-r", "30", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", source.Size(), "-i", source.yuv, "-lavfi",
       "[0:v]setpts=N[a];[1:v]setpts=N[b];[a][b]psnr=eof_action=endall[c];[0:v]setpts=N[d];[1:v]setpts=N[e];"
       "[d][e]ssim=eof_action=endall[f];[c][f]hstack",
       "-f", "null", "-"});
  figures->psnr = After(log, " y:");
  figures->ssim = After(log, "All:");
}

// The processor time, user and system, of the children waited for so far.
double ChildrenCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `command` once, timing it (and, when asked, the processor time it
// took); false when it did not exit 0.
bool Timed(const std::string& command, double* seconds, double* cpu_seconds = nullptr) {
  const double cpu_start = ChildrenCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const int raw = system(command.c_str());
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (cpu_seconds != nullptr) *cpu_seconds = ChildrenCpuSeconds() - cpu_start;
  return raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// Our run: the tool's per-picture lines give the skipped pictures, which a
// receiver shows as the picture before; the decoded stream is expanded so.
std::string OurCommand(const Source& source, int kbps, bool screen, int threads, const std::string& options) {
  return std::string(KIV_H264_ENCODE) + " --size " + source.Size() + " --fps 30 --bitrate " + std::to_string(kbps) +
         " --threads " + std::to_string(threads) + (screen ? " --profile screen " : " ") + options + " " +
         source.yuv + " " + source.dir.File("ours.264") + " >/dev/null 2>" + source.dir.File("ours.log");
}

std::string X264Command(const Source& source, int kbps, int threads, const char* preset, const std::string& options) {
  return "x264 --quiet --preset " + std::string(preset) + " --tune zerolatency " + options + " --bitrate " +
         std::to_string(kbps) + " --threads " + std::to_string(threads) + " --input-res " + source.Size() +
         " --fps 30 -o " + source.dir.File("x264.264") + " " + source.yuv + " >/dev/null 2>&1";
}

bool RunOurs(const Source& source, int kbps, bool screen, int threads, Figures* figures, std::string* error,
             const std::string& options = "") {
  const std::string stream = source.dir.File("ours.264"), log = source.dir.File("ours.log");
  const std::string command = OurCommand(source, kbps, screen, threads, options);
  double seconds = 0;
  const bool ok = Timed(command, &seconds);
  const std::vector<uint8_t> text = kiv_test::ReadFileBytes(log);
  const std::string lines(text.begin(), text.end());
  if (!ok) {
    *error = lines.substr(lines.size() > 300 ? lines.size() - 300 : 0);
    return false;
  }
  const std::string decoded = source.dir.File("ours.yuv"), shown = source.dir.File("shown.yuv");
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", stream, "-f", "rawvideo",
                     "-pix_fmt", "yuv420p", "-y", decoded});
  const std::vector<uint8_t> pictures = kiv_test::ReadFileBytes(decoded);
  std::vector<uint8_t> expanded;
  size_t next = 0;
  for (int f = 0; f < kFrames; ++f) {
    char pattern[32];
    snprintf(pattern, sizeof(pattern), "\n%d skip ", f);
    const bool skipped = f > 0 && lines.find(pattern) != std::string::npos;
    figures->skipped += skipped ? 1 : 0;
    if (!skipped && (next + 1) * source.FrameBytes() <= pictures.size()) ++next;
    if (next == 0) break;
    const uint8_t* at = pictures.data() + (next - 1) * source.FrameBytes();
    expanded.insert(expanded.end(), at, at + source.FrameBytes());
  }
  kiv_test::WriteFileBytes(shown, expanded);
  figures->fps = kFrames / seconds;
  figures->kbps = kiv_test::ReadFileBytes(stream).size() * 8.0 * 30 / kFrames / 1000;
  Quality(source, shown, figures);
  return true;
}

bool RunX264(const Source& source, int kbps, int threads, const char* preset, Figures* figures,
             const std::string& options = "--profile baseline") {
  const std::string stream = source.dir.File("x264.264");
  double seconds = 0;
  if (!Timed(X264Command(source, kbps, threads, preset, options), &seconds)) return false;
  const std::string decoded = source.dir.File("x264.yuv");
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", stream, "-f", "rawvideo",
                     "-pix_fmt", "yuv420p", "-y", decoded});
  figures->fps = kFrames / seconds;
  figures->kbps = kiv_test::ReadFileBytes(stream).size() * 8.0 * 30 / kFrames / 1000;
  Quality(source, decoded, figures);
  return true;
}

void Report(benchmark::State& state, const char* who, const Figures& f) {
  const std::string w = who;
  state.counters[w + "_fps"] = f.fps;
  state.counters[w + "_kbps"] = f.kbps;
  state.counters[w + "_psnr_y"] = f.psnr;
  state.counters[w + "_ssim"] = f.ssim;
  if (w.compare(0, 4, "x264") != 0) state.counters[w + "_skipped"] = f.skipped;
}

void BM_Encoders(benchmark::State& state) {
  if (!kiv_test::HaveVideoTools()) {
    state.SkipWithError("ffmpeg or x264 missing");
    return;
  }
  const int height = static_cast<int>(state.range(0));
  const bool screen = state.range(1) != 0;
  const int threads = static_cast<int>(state.range(2));
  const int kbps = height == 720 ? 1000 : 2500;
  const Source& source = SourceOf(height, screen);
  Figures ours, ultrafast, veryfast;
  std::string error;
  for (auto _ : state) {
    if (!RunOurs(source, kbps, screen, threads, &ours, &error)) {
      state.SkipWithError(("our encoder refused: " + error).c_str());
      return;
    }
    if (!RunX264(source, kbps, threads, "ultrafast", &ultrafast) ||
        !RunX264(source, kbps, threads, "veryfast", &veryfast)) {
      state.SkipWithError("x264 failed");
      return;
    }
  }
  Report(state, "ours", ours);
  Report(state, "x264_ultrafast", ultrafast);
  Report(state, "x264_veryfast", veryfast);
  state.counters["fps_vs_ultrafast"] = ours.fps / ultrafast.fps;
  state.counters["fps_vs_veryfast"] = ours.fps / veryfast.fps;
}
BENCHMARK(BM_Encoders)
    ->ArgsProduct({{720, 1080}, {0, 1}, {1, 2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The camera profile at 720p and 1 Mbit/s, one thread, beside x264 under
// the same QP range and profile (x264 has no frame skipping, so its rate
// runs over where the range's ceiling binds):
//   BM_CameraQuality/<variant>  0 the profile (QP 22..34, Baseline),
//     1 QP 12..51, 2 QP 12..51 CABAC (Main), 3 QP 12..51 High with the 8x8
//     transform, 4 the same with trellis
void BM_CameraQuality(benchmark::State& state) {
  if (!kiv_test::HaveVideoTools()) {
    state.SkipWithError("ffmpeg or x264 missing");
    return;
  }
  struct Variant {
    const char* ours;
    const char* x264;
  };
  static const Variant kVariants[] = {
      {"", "--profile baseline --qpmin 22 --qpmax 34"},
      {"--qp 12:51", "--profile baseline --qpmin 12 --qpmax 51"},
      {"--qp 12:51 --cabac", "--profile main --qpmin 12 --qpmax 51"},
      {"--qp 12:51 --high", "--profile high --qpmin 12 --qpmax 51"},
      {"--qp 12:51 --high --trellis", "--profile high --qpmin 12 --qpmax 51"},
  };
  const Variant& v = kVariants[state.range(0)];
  const Source& source = SourceOf(720, false);
  Figures ours, ultrafast, veryfast;
  std::string error;
  for (auto _ : state) {
    if (!RunOurs(source, 1000, false, 1, &ours, &error, v.ours)) {
      state.SkipWithError(("our encoder refused: " + error).c_str());
      return;
    }
    if (!RunX264(source, 1000, 1, "ultrafast", &ultrafast, v.x264) ||
        !RunX264(source, 1000, 1, "veryfast", &veryfast, v.x264)) {
      state.SkipWithError("x264 failed");
      return;
    }
  }
  Report(state, "ours", ours);
  Report(state, "x264_ultrafast", ultrafast);
  Report(state, "x264_veryfast", veryfast);
}
BENCHMARK(BM_CameraQuality)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

// The acceptance sources at their rates, one thread: the camera
// configuration (the tool's defaults) beside x264 --preset ultrafast and the
// best one (CABAC, High, QP 12..51) beside --preset veryfast, both with
// --tune zerolatency at the same bitrate and x264's own profile for its
// preset:
//   BM_SpeedBesideX264/<source>  0 testsrc2 720p at 1.5 Mbit/s, 1 a
//     mandelbrot zoom 640x360 at 0.6 Mbit/s
// PSNR-Y and kbit/s from the first run of each; fps from the fastest of
// kRounds runs, ours and x264 alternating, so that a busy machine slows
// both alike, counted in the processor time each process took (user and
// system; one thread, so its wall time on an idle core), which other
// engineers' load disturbs less than the wall clock. Run it pinned to one
// core (taskset -c N): the encoders inherit the pinning.
constexpr int kRounds = 5;

void BM_SpeedBesideX264(benchmark::State& state) {
  if (!kiv_test::HaveVideoTools()) {
    state.SkipWithError("ffmpeg or x264 missing");
    return;
  }
  static Source testsrc(1280, 720, "testsrc2=size=1280x720:rate=30");
  static Source mandelbrot(640, 360, "mandelbrot=size=640x360:rate=30");
  const bool first = state.range(0) == 0;
  const Source& source = first ? testsrc : mandelbrot;
  const int kbps = first ? 1500 : 600;
  const std::string camera = "", best = "--qp 12:51 --high";
  Figures ours_camera, ours_best, ultrafast, veryfast;
  std::string error;
  for (auto _ : state) {
    if (!RunOurs(source, kbps, false, 1, &ours_camera, &error, camera) ||
        !RunOurs(source, kbps, false, 1, &ours_best, &error, best)) {
      state.SkipWithError(("our encoder refused: " + error).c_str());
      return;
    }
    if (!RunX264(source, kbps, 1, "ultrafast", &ultrafast, "") ||
        !RunX264(source, kbps, 1, "veryfast", &veryfast, "")) {
      state.SkipWithError("x264 failed");
      return;
    }
    for (Figures* f : {&ours_camera, &ultrafast, &ours_best, &veryfast}) f->fps = 0;
    struct Timing {
      std::string command;
      Figures* figures;
    };
    const Timing timings[] = {{OurCommand(source, kbps, false, 1, camera), &ours_camera},
                              {X264Command(source, kbps, 1, "ultrafast", ""), &ultrafast},
                              {OurCommand(source, kbps, false, 1, best), &ours_best},
                              {X264Command(source, kbps, 1, "veryfast", ""), &veryfast}};
    for (int round = 0; round < kRounds; ++round) {
      for (const Timing& t : timings) {
        double seconds = 0, cpu_seconds = 0;
        if (Timed(t.command, &seconds, &cpu_seconds) && cpu_seconds > 0 && kFrames / cpu_seconds > t.figures->fps)
          t.figures->fps = kFrames / cpu_seconds;
      }
    }
  }
  Report(state, "camera", ours_camera);
  Report(state, "x264_ultrafast", ultrafast);
  Report(state, "best", ours_best);
  Report(state, "x264_veryfast", veryfast);
  state.counters["camera_vs_ultrafast"] = ours_camera.fps / ultrafast.fps;
  state.counters["best_vs_veryfast"] = ours_best.fps / veryfast.fps;
}
BENCHMARK(BM_SpeedBesideX264)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
