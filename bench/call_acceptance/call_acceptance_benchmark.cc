// The audio acceptance's figures as a benchmark, ours beside aiortc's through
// the same forwarding stand-in and the same impairment relays:
// - ours: two applications of the engine library (one production service
//   each) in the namespaces of a veth pair with host candidates
//   (TwoApplicationCall); alice pushes 10 s of speech, bob a 1 kHz tone;
// - aiortc's: the anchor, two aiortc peers (forwarding_anchor.py), the same
//   material, in a network namespace of its own.
// Per publish loss (0, 10, 20, 30 % with 50 +- 50 ms of delay): the receiving
// quality figures of both directions (call_audio_figures.py, each utterance
// aligned on its own, through AudioFigures for both columns), the spread of
// the mouth-to-ear delay of the speech over 0.5 s windows
// (call_delay_spread.py), and the CPU of each participant's process while it
// sends and receives audio (/proc/<pid>/stat), in per cent of one core: our
// core service, the aiortc peer's whole process. Figures are reported, not
// held to bounds.
#include <stdlib.h>

#include <chrono>
#include <string>

#include "benchmark/benchmark.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/child_process.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"

namespace {

using kiv_test::TwoApplicationCall;

// What the two listeners of one call heard, measured the same way for both
// columns (AudioFigures, AudioDelaySpread): alice the tone, bob the speech.
struct CallFigures {
  Json::Value tone;
  Json::Value speech;
  Json::Value spread;  // of the speech's delay
  bool ok() const { return tone.isObject() && speech.isObject() && spread.isObject(); }
};

// The figures of a listener as counters named "<prefix><figure>".
void Report(benchmark::State& state, const std::string& prefix, const Json::Value& figures) {
  for (const char* name : {"level_db", "frequency_hz", "envelope_corr", "envelope_corr_whole",
                           "gaps", "tone_present"}) {
    if (figures.isMember(name)) state.counters[prefix + name] = figures[name].asDouble();
  }
}

void ReportCall(benchmark::State& state, const CallFigures& figures, double cpu_percent) {
  Report(state, "tone_", figures.tone);
  Report(state, "speech_", figures.speech);
  state.counters["speech_delay_median_ms"] = figures.spread["median_ms"].asDouble();
  state.counters["speech_delay_p90_ms"] = figures.spread["p90_ms"].asDouble();
  state.counters["speech_delay_windows"] = figures.spread["windows"].asDouble();
  state.counters["cpu_percent_per_participant"] = cpu_percent;
}

void BM_OursThroughTheForwardingStandIn(benchmark::State& state) {
  kiv_test::ScopedTempDir material("kiv_call_bench_");
  std::string speech, tone, made;
  if (!kiv_test::MakeCallMaterial(material, &speech, &tone, &made)) {
    state.SkipWithError(("no material: " + made).c_str());
    return;
  }
  for (auto _ : state) {
    TwoApplicationCall call(
        {2, static_cast<int>(state.range(0)), kiv_test::MeasuredAudioConfiguration()});
    std::string error;
    if (!call.network_ok() || !call.Start() || !call.JoinAndConnect()) error = call.error();
    double cpu_before[2] = {call.ServiceCpuSeconds(TwoApplicationCall::kAlice),
                            call.ServiceCpuSeconds(TwoApplicationCall::kBob)};
    const auto start = std::chrono::steady_clock::now();
    if (error.empty() && !call.PushAndRecord(speech, tone)) error = call.error();
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu_percent = 0;
    for (TwoApplicationCall::Name name : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob})
      cpu_percent += 50.0 * (call.ServiceCpuSeconds(name) - cpu_before[name]) / wall_s;
    const CallFigures figures = {call.Figures(TwoApplicationCall::kAlice, 1000),
                                 call.Figures(TwoApplicationCall::kBob),
                                 call.DelaySpread(TwoApplicationCall::kBob)};
    if (error.empty() && !figures.ok()) error = call.error();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    ReportCall(state, figures, cpu_percent);
    call.LeaveAndRelease();
  }
}
BENCHMARK(BM_OursThroughTheForwardingStandIn)
    ->ArgName("loss_percent")
    ->Arg(0)->Arg(10)->Arg(20)->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_AiortcThroughTheForwardingStandIn(benchmark::State& state) {
  for (auto _ : state) {
    // Its own namespace: the anchor's fixtures listen on the loopback, and a
    // veth end gives aiortc a host address (it gathers none on the loopback).
    kiv_test::ScopedNetNamespace net;
    if (!net.ok() || !net.Run({"ip", "link", "set", "lo", "up"}) ||
        !net.Run({"ip", "link", "add", "v0", "type", "veth", "peer", "name", "v1"}) ||
        !net.Run({"ip", "addr", "add", "203.0.113.1/24", "dev", "v0"}) ||
        !net.Run({"ip", "link", "set", "v0", "up"}) || !net.Run({"ip", "link", "set", "v1", "up"})) {
      state.SkipWithError("no network namespace");
      return;
    }
    kiv_test::ScopedTempDir out("kiv_call_bench_anchor_");
    const std::string output = kiv_test::RunCommand(
        "/usr/bin/python3 '" + kiv_test::FixturePath("forwarding_anchor.py") + "' --calls --out '" +
        out.path() + "' --loss " + std::to_string(state.range(0) / 100.0) + " 2>&1");
    const size_t line = output.rfind("{\"loss\"");
    const Json::Value run =
        kiv_test::ParseJson(line == std::string::npos ? "" : output.substr(line));
    if (!run.isObject()) {
      state.SkipWithError(("the anchor failed: " + output.substr(0, 2000)).c_str());
      return;
    }
    // The files and times the peers wrote, measured as ours are.
    const std::string dir = run["dir"].asString() + "/";
    const Json::Value& alice = run["peers"]["alice"];
    const Json::Value& bob = run["peers"]["bob"];
    std::string error;
    const CallFigures figures = {
        kiv_test::AudioFigures(dir + "bob.sent.wav", bob["sent_t0"].asDouble(),
                               dir + "alice.heard.wav", alice["heard_t0"].asDouble(), 1000, out,
                               &error),
        kiv_test::AudioFigures(dir + "alice.sent.wav", alice["sent_t0"].asDouble(),
                               dir + "bob.heard.wav", bob["heard_t0"].asDouble(), 0, out, &error),
        kiv_test::AudioDelaySpread(dir + "alice.sent.wav", alice["sent_t0"].asDouble(),
                                   dir + "bob.heard.wav", bob["heard_t0"].asDouble(), out,
                                   &error)};
    if (!figures.ok()) {
      state.SkipWithError(error.c_str());
      return;
    }
    ReportCall(state, figures,
               (alice["cpu_percent"].asDouble() + bob["cpu_percent"].asDouble()) / 2);
  }
}
BENCHMARK(BM_AiortcThroughTheForwardingStandIn)
    ->ArgName("loss_percent")
    ->Arg(0)->Arg(10)->Arg(20)->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
