// CPU seconds per played second of a 720p30 H.264 + AAC clip made at start
// (getrusage of this process while the player plays it in real time) beside
// `ffmpeg -i clip -f null -` on the same clip (getrusage of the child), both
// with automatic threads, and the ratio; and the per-picture copy of a 720p
// I420 picture beside memcpy of its bytes.
#include <string.h>
#include <sys/resource.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "ua/player/ff_picture_output.h"
#include "ua/player/kivrtc_ff_player.h"
#include "ua/player/test_support/ffmpeg_test_clips.h"

namespace {

// Must equal the duration given to both sources in Clip(), since the CPU figures are divided by
// it.
constexpr double kClipSeconds = 5.0;

// User plus system time: 1.25 s of user and 0.5 s of system time give 1.75. RUSAGE_SELF covers all
// threads of the process, RUSAGE_CHILDREN only children that have ended and been waited for.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The clip is encoded on the first call and its path reused afterwards. The benchmark calls this
// ahead of its loop, which keeps the encoding out of the measured spans.
const std::string& Clip() {
  static TestClips clips;
  static std::string path = clips.Make(
      "720p30.mp4",
      "-f lavfi -i testsrc2=size=1280x720:rate=30:duration=5 -f lavfi -i "
      "sine=sample_rate=48000:duration=5 -ac 2 -c:v libx264 -pix_fmt yuv420p -c:a aac");
  return path;
}

// Takes every picture and PCM block; tells when the clip completed.
class Sink : public FFPlayerEventHandler, public FFPlayerDataHandler {
 public:
  void OnMsgNotify(int msg, int arg) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The argument is a playback state only for this message; other messages wake the waiter,
    // which checks its condition again and sleeps on.
    if (msg == kFfpMsgPlaybackStateChanged)
      state_ = arg;
    changed_.notify_all();
  }
  void OnCodecMsgNotify(const PlayerCodecParams*) override {}
  int OnVideoData(PlayerVideoFrame frame) override {
    // The handler owns the picture's buffer. Without this free each 720p picture, about 1.4 MB,
    // would leak.
    free(frame.data);
    return 0;
  }
  int OnAudioData(PlayerAudioFrame) override { return 0; }
  int OnVideoInfoChange(int, int, int) override { return 0; }
  // Returns at once if the state is already reached. Only the latest state is kept, so one that is
  // replaced before the waiter looks goes unseen.
  void WaitFor(int state) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return state_ == state; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int state_ = 0;
};

void BM_PlayerCpuPerPlayedSecond(benchmark::State& state) {
  const std::string& path = Clip();
  double player_cpu = 0, ffmpeg_cpu = 0;
  for (auto _ : state) {
    // Declared before the player so that it outlives it, as the player holds pointers to it. A new
    // sink per iteration also keeps the last run's completed state from ending the wait early.
    Sink sink;
    FFPlayer player;
    player.SetEventHandler(&sink);
    player.SetDataHandler(&sink);
    player.Init();
    // Read after Init and again before Stop, so the span holds opening and playing the clip but
    // neither setup nor teardown.
    double before = CpuSeconds(RUSAGE_SELF);
    player.Prepare(path.c_str());
    sink.WaitFor(kMediaPlayerStatePrepared);
    player.Start();
    sink.WaitFor(kMediaPlayerStateCompleted);
    player_cpu += CpuSeconds(RUSAGE_SELF) - before;
    player.Stop();
    player.Uninit();
    // The children's total also holds earlier commands, so only the difference across this one
    // counts.
    before = CpuSeconds(RUSAGE_CHILDREN);
    RunCommand("ffmpeg -nostdin -loglevel error -i '" + path + "' -f null -");
    ffmpeg_cpu += CpuSeconds(RUSAGE_CHILDREN) - before;
  }
  // Two iterations make 10 played seconds, so 1 s of CPU in all is reported as 0.1.
  double played = kClipSeconds * state.iterations();
  state.counters["player_cpu_s_per_s"] = player_cpu / played;
  state.counters["ffmpeg_cpu_s_per_s"] = ffmpeg_cpu / played;
  state.counters["ratio"] = ffmpeg_cpu > 0 ? player_cpu / ffmpeg_cpu : 0;
}
BENCHMARK(BM_PlayerCpuPerPlayedSecond)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

// Size and format are set before av_frame_get_buffer, which derives the planes from them. The
// caller releases the frame with av_frame_free.
AVFrame* Picture720p() {
  AVFrame* frame = av_frame_alloc();
  frame->width = 1280;
  frame->height = 720;
  frame->format = AV_PIX_FMT_YUV420P;
  av_frame_get_buffer(frame, 32);
  // Whole rows are filled, padding included; the chroma planes have half the luma's 720 rows.
  for (int plane = 0; plane < 3; ++plane)
    memset(frame->data[plane], 100 + plane, frame->linesize[plane] * (plane ? 360 : 720));
  return frame;
}

void BM_PictureCopy720p(benchmark::State& state) {
  AVFrame* frame = Picture720p();
  for (auto _ : state) {
    // Every round gets a new buffer and frees it, so allocation is part of this time, whereas the
    // memcpy reference writes into one buffer throughout.
    PictureOutput out = BuildPictureOutput(frame, AVRational{1, 1});
    benchmark::DoNotOptimize(out.frame.data);
    free(out.frame.data);
  }
  av_frame_free(&frame);
}
BENCHMARK(BM_PictureCopy720p);

void BM_MemcpyOf720pPicture(benchmark::State& state) {
  AVFrame* frame = Picture720p();
  // Counts full rows with any padding. With unpadded rows this is 921600 luma bytes and twice
  // 230400 for chroma, so V lands at offset 1152000.
  size_t size = frame->linesize[0] * 720 + (frame->linesize[1] + frame->linesize[2]) * 360;
  std::vector<uint8_t> out(size);
  for (auto _ : state) {
    memcpy(out.data(), frame->data[0], frame->linesize[0] * 720);
    memcpy(out.data() + frame->linesize[0] * 720, frame->data[1], frame->linesize[1] * 360);
    memcpy(out.data() + frame->linesize[0] * 720 + frame->linesize[1] * 360, frame->data[2],
           frame->linesize[2] * 360);
    benchmark::DoNotOptimize(out.data());
  }
  av_frame_free(&frame);
}
BENCHMARK(BM_MemcpyOf720pPicture);

}  // namespace
