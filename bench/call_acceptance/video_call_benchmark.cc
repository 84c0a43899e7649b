// The video acceptance's call as a benchmark: two applications of the
// engine library (one production service each, host candidates) through the
// forwarding stand-in, each pushing numbered testsrc2 pictures at 30 fps as
// its camera (the camera profile of the pushed size at 30 fps) beside pushed
// PCM (speech and a 1 kHz tone) for 10 s, and watching the other. Per size:
// the CPU of each participant's service while it sends and receives (in
// per cent of one core, /proc/<pid>/stat), and the glass-to-glass delay of
// the pictures alice sees of bob (push call to her video observer, one
// CLOCK_MONOTONIC): median and p95, with the share of pictures received;
// and each service's wake-ups a second (its threads' voluntary context
// switches) over 6 s of the pushed pictures, from 7 s into the push (past
// the 5 s settling and the pictures' first second), with its share per
// thread printed.
// Figures are reported, not held to bounds (at 1280x720 the first frames
// meet the initial frame drop of the 300 kbit/s start bitrate, which steps
// the picture down to 480 wide, at times 320, before any feedback).
// Beside it in the same run, the aiortc pair (the video acceptance's
// anchor, aiortc_video_anchor.h) makes the same call with the same
// pictures, without audio (room_video_peer.py says why): the CPU of each
// aiortc process (its whole peer: H.264 by libx264 and ffmpeg, the
// transports) over the material's span, and the delay of the pictures
// alice sees of bob, from aiortc's sender taking the frame to her decoder
// giving it out (one CLOCK_MONOTONIC).
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "bench/support/cpu_window.h"
#include "benchmark/benchmark.h"
#include "test/call_acceptance/aiortc_video_anchor.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/call_acceptance/video_figures.h"
#include "test/support/frame_number_code.h"
#include "test/support/proc_stat.h"
#include "test/support/scoped_temp_dir.h"

namespace {

using kiv_test::TwoApplicationCall;

// The material of a call at `width` (16:9, 30 fps) in `material`'s
// directory; empty with the reason in *why.
std::string MaterialOf(const kiv_test::ScopedTempDir& material, int width, std::string* why) {
  return kiv_test::MakeNumberedVideo(material.path(), "testsrc2.yuv", "testsrc2", width,
                                     width * 9 / 16, kiv_test::kCallVideoFrames, why);
}

// The delay and share of the pictures a viewer saw, as counters.
void CountSeen(const Json::Value& seen, benchmark::State* state) {
  state->counters["delay_median_ms"] = seen["delay_ms"]["median"].asDouble();
  state->counters["delay_p95_ms"] = seen["delay_ms"]["p95"].asDouble();
  state->counters["received_fraction"] = seen["received_fraction"].asDouble();
  state->counters["fps"] = seen["fps"].asDouble();
  state->counters["width"] = seen["width"].asDouble();
}

// The wake-ups' window within the push.
constexpr int kWindowStartSeconds = 7;
constexpr int kWindowSeconds = 6;

// The camera profiles of 640x360 and 1280x720 at 30 fps.
constexpr int kProfile640x360At30 = 8;
constexpr int kProfile1280x720At30 = 14;

void BM_OursTwoWayVideoCall(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = width * 9 / 16;
  kiv_test::ScopedTempDir material("kiv_video_bench_");
  std::string speech, tone, made;
  TwoApplicationCall::PushedVideo video;
  video.width = width;
  video.height = height;
  if (kiv_test::MakeCallMaterial(material, &speech, &tone, &made))
    video.raw = MaterialOf(material, width, &made);
  if (video.raw.empty()) {
    state.SkipWithError(("no material: " + made).c_str());
    return;
  }
  for (auto _ : state) {
    TwoApplicationCall::Options options;
    options.connect_mode = 2;
    options.video = true;
    options.video_profile = width == 640 ? kProfile640x360At30 : kProfile1280x720At30;
    TwoApplicationCall call(options);
    std::string error;
    if (!call.network_ok() || !call.Start() || !call.JoinAndConnect()) error = call.error();
    const double cpu_before[2] = {call.ServiceCpuSeconds(TwoApplicationCall::kAlice),
                                  call.ServiceCpuSeconds(TwoApplicationCall::kBob)};
    const auto start = std::chrono::steady_clock::now();
    std::optional<kiv_test::ProcessCpuWindow> windows[2];
    std::thread window_thread;
    if (error.empty()) {
      const pid_t pids[2] = {call.app(TwoApplicationCall::kAlice)->service_pid(),
                             call.app(TwoApplicationCall::kBob)->service_pid()};
      window_thread = std::thread([&windows, pids] {
        std::this_thread::sleep_for(std::chrono::seconds(kWindowStartSeconds));
        std::thread bob([&] { windows[1] = kiv_test::ProcessCpuWindowOver(pids[1], kWindowSeconds); });
        windows[0] = kiv_test::ProcessCpuWindowOver(pids[0], kWindowSeconds);
        bob.join();
      });
    }
    if (error.empty() && !call.PushAndRecord(speech, tone, &video)) error = call.error();
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (window_thread.joinable()) window_thread.join();
    if (error.empty() && (!windows[0] || !windows[1])) error = "cannot read a service's /proc stat";
    double cpu_percent = 0;
    for (TwoApplicationCall::Name name : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob})
      cpu_percent += 50.0 * (call.ServiceCpuSeconds(name) - cpu_before[name]) / wall_s;
    const Json::Value seen =
        kiv_test::VideoFigures(call.VideoRunOf(TwoApplicationCall::kAlice), call.dir(), &error);
    if (!error.empty() || !seen.isObject()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.counters["cpu_percent_per_participant"] = cpu_percent;
    CountSeen(seen, &state);
    const char* const names[2] = {"alice", "bob"};
    for (int i = 0; i < 2; ++i) {
      kiv_bench::PrintWindow(std::string(names[i]) + "'s service at " + std::to_string(width) +
                                 " wide, sending and receiving",
                             *windows[i]);
      state.counters[std::string(names[i]) + "_service_wakeups_per_second"] =
          kiv_bench::WakeupsPerSecond(*windows[i]);
    }
    call.LeaveAndRelease();
  }
}
BENCHMARK(BM_OursTwoWayVideoCall)
    ->ArgName("width")
    ->Arg(640)->Arg(1280)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_AiortcTwoWayVideoCall(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  kiv_test::ScopedTempDir dir("kiv_video_bench_aiortc_");
  std::string error;
  kiv_test::AiortcVideoCall call;
  call.material = MaterialOf(dir, width, &error);
  call.width = width;
  call.height = width * 9 / 16;
  if (call.material.empty()) {
    state.SkipWithError(("no material: " + error).c_str());
    return;
  }
  for (auto _ : state) {
    const Json::Value peers = kiv_test::RunAiortcVideoCall(call, dir, &error);
    Json::Value seen;
    if (peers.isObject()) {
      seen = kiv_test::VideoFigures(kiv_test::AiortcViewOf(call, dir, kiv_test::AiortcPeer::kAlice),
                                    dir, &error);
    }
    if (!error.empty() || !seen.isObject()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.counters["cpu_percent_per_participant"] =
        (peers["alice"]["cpu_percent"].asDouble() + peers["bob"]["cpu_percent"].asDouble()) / 2;
    CountSeen(seen, &state);
  }
}
BENCHMARK(BM_AiortcTwoWayVideoCall)
    ->ArgName("width")
    ->Arg(640)->Arg(1280)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
