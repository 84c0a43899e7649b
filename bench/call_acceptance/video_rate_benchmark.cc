// The video sender's rate at the library's defaults, second by second: two
// applications (one production service each, host candidates) through the
// forwarding stand-in with transport-wide feedback, each pushing 20 s of
// numbered testsrc2 pictures at 30 fps as its camera (the default profile,
// 640x480 at 15 fps) beside pushed PCM, on a clean link and at 10 % loss
// with 50 +- 50 ms of jitter. Each second from a sender's first picture,
// the mean of the two ways: the camera encoder's target (its service's own
// lines), the sent rate (what the applications sent the stand-in, from its
// capture), the profile's pictures of that second the viewer did not get
// (the frame dropper's drops on the clean link with viewers of decoded
// pictures, where nothing after the encoder loses one: the service has no
// figure of the dropper's own at its default log level), and the size steps
// (the video adapter's size changes of the camera stream, both senders).
// Beside it in the same run the aiortc pair makes the same call (no audio):
// its sent rate, read the same way. With KIV_VIDEO_RATE_TABLE set, the
// seconds are written there as a table (tools/plot-video-rate.py draws it).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/call_acceptance/aiortc_video_anchor.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/call_acceptance/video_figures.h"
#include "test/call_acceptance/video_link_figures.h"
#include "test/support/frame_number_code.h"
#include "test/support/scoped_temp_dir.h"

namespace {

using kiv_test::TwoApplicationCall;

constexpr int kSeconds = 20;
constexpr int kPushedFps = 30;
constexpr int kProfileFps = 15;

struct Second {
  double target_kbps = 0;
  double sent_kbps = 0;
  double missing = 0;
  int size_steps = 0;
};

// The value at `at` of a stepwise figure: the last one set at or before it.
template <typename Value>
Value LastAt(const std::vector<std::pair<double, Value>>& values, double at) {
  Value last = Value();
  for (const auto& value : values) {
    if (value.first > at) break;
    last = value.second;
  }
  return last;
}

// Adds to `seconds` what `sender` sent and its viewer missed, each second
// from the sender's first picture: the camera encoder's target, the
// profile's pictures of that second the viewer did not get (`frames`, its
// VideoFigures), and the size steps of the sender's camera stream. Returns
// the sender's first picture in wall seconds.
double AddSecondsOf(TwoApplicationCall* call, TwoApplicationCall::Name sender,
                    const Json::Value& frames, std::vector<Second>* seconds) {
  const TwoApplicationCall::Name viewer =
      sender == TwoApplicationCall::kAlice ? TwoApplicationCall::kBob : TwoApplicationCall::kAlice;
  const kiv_test::VideoRun run = call->VideoRunOf(viewer);
  const double start_s = kiv_test::WallSecondsOf(kiv_test::FirstPushNs(run.push_times));
  const std::string logs = call->app(sender)->log_path();
  const auto targets = kiv_test::CameraEncoderTargets(logs);
  for (const auto& line : kiv_test::ServiceLogLines(logs, "Frame size changed")) {
    const int at = static_cast<int>(line.first - start_s);
    if (at >= 0 && at < kSeconds && line.second.find("Input: 160x") == std::string::npos)
      ++(*seconds)[at].size_steps;
  }
  std::vector<int> seen(kSeconds, 0);
  std::map<long, bool> distinct;
  for (const Json::Value& frame : frames) distinct[static_cast<long>(frame["number"].asInt64())] = true;
  for (const auto& number : distinct)
    if (number.first / kPushedFps < kSeconds) ++seen[number.first / kPushedFps];
  for (int s = 0; s < kSeconds; ++s) {
    (*seconds)[s].target_kbps += LastAt(targets, start_s + s + 1) / 1000.0 / 2;
    (*seconds)[s].missing += std::max(0, kProfileFps - seen[s]) / 2.0;
  }
  return start_s;
}

// The kbit/s the two applications sent the stand-in's media port, second
// by second from `start_s`, halved: one way's mean (every address a call
// sends from, its subscriber's reports too).
std::vector<double> SentBySecond(const std::string& pcap, double start_s) {
  const Json::Value by_address = kiv_test::PublishedKbpsBySecond(pcap, start_s, kSeconds);
  printf("kbit/s sent to the stand-in by address, each second: %s\n",
         by_address.toStyledString().c_str());
  std::vector<double> sent(kSeconds, 0);
  for (const Json::Value& address : by_address)
    for (int s = 0; s < kSeconds; ++s) sent[s] += address[s].asDouble() / 2;
  return sent;
}

// Prints one call's seconds ("ours", or "aiortc": its sent rate alone) and
// adds them to the table, when one is named (its first column 1 for the
// aiortc pair's, 0 for ours).
void Report(const char* who, int loss, const std::vector<Second>& seconds,
            benchmark::State* state) {
  const bool ours = std::string(who) == "ours";
  printf("%s, %d %% loss, the two ways' mean each second: %s\n", who, loss,
         ours ? "target kbit/s, sent kbit/s to the stand-in, profile pictures not seen of 15, size "
                "steps (both)"
              : "sent kbit/s to the stand-in");
  double target = 0, sent = 0, missing = 0, steps = 0;
  const char* path = getenv("KIV_VIDEO_RATE_TABLE");
  const bool fresh = path && !std::ifstream(path).good();
  std::ofstream out;
  if (path) out.open(path, std::ios::app);
  if (fresh) out << "aiortc\tloss\tt_s\ttarget_kbps\tsent_kbps\tmissing\tsize_steps\n";
  for (size_t s = 0; s < seconds.size(); ++s) {
    const Second& second = seconds[s];
    if (ours)
      printf("%2zu %7.1f %7.1f %4.1f %2d\n", s, second.target_kbps, second.sent_kbps,
             second.missing, second.size_steps);
    else
      printf("%2zu %7.1f\n", s, second.sent_kbps);
    if (path)
      out << !ours << "\t" << loss << "\t" << s << "\t"
          << second.target_kbps << "\t"
          << second.sent_kbps << "\t" << second.missing << "\t" << second.size_steps << "\n";
    target += second.target_kbps;
    sent += second.sent_kbps;
    missing += second.missing;
    steps += second.size_steps;
  }
  state->counters["sent_kbps_mean"] = sent / seconds.size();
  if (!ours) return;
  state->counters["target_kbps_mean"] = target / seconds.size();
  state->counters["missing_per_s"] = missing / seconds.size();
  state->counters["size_steps"] = steps;
}

void BM_OursVideoRateBySecond(benchmark::State& state) {
  const int loss = static_cast<int>(state.range(0));
  kiv_test::ScopedTempDir material("kiv_video_rate_bench_");
  std::string speech, tone, made;
  TwoApplicationCall::PushedVideo video;
  video.width = 640;
  video.height = 360;
  if (kiv_test::MakeCallMaterial(material, &speech, &tone, &made))
    video.raw = kiv_test::MakeNumberedVideo(material.path(), "testsrc2.yuv", "testsrc2", 640, 360,
                                            kSeconds * kPushedFps, &made);
  if (video.raw.empty()) {
    state.SkipWithError(("no material: " + made).c_str());
    return;
  }
  for (auto _ : state) {
    TwoApplicationCall::Options options;
    options.connect_mode = 2;
    options.video = true;
    options.server_feedback = "transport-wide";
    options.publish_loss_percent = loss;
    // Decoded pictures on the clean link (no key frame every 2 s for the
    // pass-through receiver); at loss the library's default access units,
    // read whatever the picture's size.
    options.decoded_viewers = loss == 0;
    options.standin_pcap = material.File("standin.pcap");
    TwoApplicationCall call(options);
    std::string error;
    if (!call.network_ok() || !call.Start() || !call.JoinAndConnect() ||
        !call.PushAndRecord(speech, tone, &video))
      error = call.error();
    std::vector<Second> seconds(kSeconds);
    double first_picture_s = 0;
    for (TwoApplicationCall::Name sender : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob}) {
      const TwoApplicationCall::Name viewer = sender == TwoApplicationCall::kAlice
                                                  ? TwoApplicationCall::kBob
                                                  : TwoApplicationCall::kAlice;
      Json::Value frames;
      if (error.empty())
        kiv_test::VideoFigures(call.VideoRunOf(viewer), call.dir(), &error, &frames);
      if (error.empty()) first_picture_s = AddSecondsOf(&call, sender, frames, &seconds);
    }
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    call.LeaveAndRelease();
    call.StopAll();
    const std::vector<double> sent = SentBySecond(options.standin_pcap, first_picture_s);
    for (int s = 0; s < kSeconds; ++s) seconds[s].sent_kbps = sent[s];
    Report("ours", loss, seconds, &state);
  }
}
BENCHMARK(BM_OursVideoRateBySecond)
    ->ArgName("loss")
    ->Arg(0)->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_AiortcVideoRate(benchmark::State& state) {
  kiv_test::ScopedTempDir dir("kiv_video_rate_bench_aiortc_");
  std::string error;
  kiv_test::AiortcVideoCall call;
  call.material = kiv_test::MakeNumberedVideo(dir.path(), "testsrc2.yuv", "testsrc2", 640, 360,
                                              kSeconds * kPushedFps, &error);
  call.width = 640;
  call.height = 360;
  call.loss_percent = static_cast<int>(state.range(0));
  call.pcap = dir.File("standin.pcap");
  if (call.material.empty()) {
    state.SkipWithError(("no material: " + error).c_str());
    return;
  }
  for (auto _ : state) {
    if (!kiv_test::RunAiortcVideoCall(call, dir, &error).isObject()) {
      state.SkipWithError(error.c_str());
      return;
    }
    // aiortc encodes every pushed picture; its seconds give the sent rate
    // alone, from alice's first picture.
    std::vector<Second> seconds(kSeconds);
    const kiv_test::VideoRun run = kiv_test::AiortcViewOf(call, dir, kiv_test::AiortcPeer::kBob);
    const std::vector<double> sent =
        SentBySecond(call.pcap, kiv_test::WallSecondsOf(kiv_test::FirstPushNs(run.push_times)));
    for (int s = 0; s < kSeconds; ++s) seconds[s].sent_kbps = sent[s];
    Report("aiortc", call.loss_percent, seconds, &state);
  }
}
BENCHMARK(BM_AiortcVideoRate)
    ->ArgName("loss")
    ->Arg(0)->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
