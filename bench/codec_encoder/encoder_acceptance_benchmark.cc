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
// Sources made at run time: testsrc2 for the camera, a testsrc2 window moved
// over a still background for the screen, 150 pictures at 30 fps.

#include <stdlib.h>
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
  Source(int h, bool screen) : width(h == 720 ? 1280 : 1920), height(h) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string graph = screen ? "color=c=0x303030:size=" + size +
                                           ":rate=30[bg];testsrc2=size=480x320:rate=30[w];"
                                           "[bg][w]overlay=x='mod(6*n,W-w)':y='mod(3*n,H-h)'"
                                     : "testsrc2=size=" + size + ":rate=30";
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", graph, "-frames:v",
                       std::to_string(kFrames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", yuv});
  }
  std::string Size() const { return std::to_string(width) + "x" + std::to_string(height); }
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

// Runs `argv` once, timing it; false when it did not exit 0.
bool Timed(const std::string& command, double* seconds) {
  const auto start = std::chrono::steady_clock::now();
  const int raw = system(command.c_str());
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// Our run: the tool's per-picture lines give the skipped pictures, which a
// receiver shows as the picture before; the decoded stream is expanded so.
bool RunOurs(const Source& source, int kbps, bool screen, int threads, Figures* figures, std::string* error,
             const std::string& options = "") {
  const std::string stream = source.dir.File("ours.264"), log = source.dir.File("ours.log");
  std::string command = std::string(KIV_H264_ENCODE) + " --size " + source.Size() + " --fps 30 --bitrate " +
                        std::to_string(kbps) + " --threads " + std::to_string(threads) +
                        (screen ? " --profile screen " : " ") + options + " " + source.yuv + " " + stream +
                        " >/dev/null 2>" + log;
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
  const std::string command = "x264 --quiet --preset " + std::string(preset) + " --tune zerolatency " + options +
                              " --bitrate " + std::to_string(kbps) +
                              " --threads " + std::to_string(threads) + " --input-res " + source.Size() +
                              " --fps 30 -o " + stream + " " + source.yuv + " >/dev/null 2>&1";
  double seconds = 0;
  if (!Timed(command, &seconds)) return false;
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
  if (w == "ours") state.counters["ours_skipped"] = f.skipped;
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
