// The media transport across real processes and a veth pair (the rig of
// test/media_transport), against the aiortc stand-in:
// - publish set-up, from our application's publish call until our log tells
//   ICE connected and DTLS connected on that call, median and 90th
//   percentile over 20 publishes, in connect mode 1 (through coturn) and
//   mode 2 (host candidates);
// - the service's CPU while connected and idle over 10 s (/proc/<pid>/stat),
//   in per cent of one core: our channel sends nothing, the stand-in's audio
//   keeps arriving;
// - the plain service's CPU (production media) over 10 s of the stand-in's
//   tone arriving in a subscribed call (decoded, mixed and played on the
//   virtual device), then over 10 s of the same call silenced, same run.
// The reference beside them, in the same binary and run, is the openssl
// tools' DTLS handshake across the same veth (dtls_reference_benchmark.cc).
// Skipped where no namespaces can be made or a tool is missing.

#include <chrono>
#include <string>
#include <vector>

#include "bench/media_transport/media_transport_figures.h"
#include "benchmark/benchmark.h"
#include "test/media_transport/impaired/media_transport_impaired_readings.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/audio_material.h"
#include "test/support/proc_stat.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"

namespace {

using kiv_test::MediaTransportRig;

constexpr int kRounds = 20;
constexpr int kStepMs = 30000;
constexpr int kIdleSeconds = 10;

double WallMsNow() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A started rig in |mode| whose channel sends one packet only; empty error
// when it runs.
std::string StartRig(MediaTransportRig* rig) {
  if (!rig->network_ok()) return "no namespaces: " + rig->error();
  const std::string missing = rig->MissingTools();
  if (!missing.empty()) return missing;
  return rig->Start() ? "" : rig->error();
}

MediaTransportRig::Options Quiet(int connect_mode) {
  MediaTransportRig::Options options;
  options.connect_mode = connect_mode;
  options.capture = false;
  options.script = {50, 1, 111};
  return options;
}

// When the publish call's ICE and DTLS became connected, by our log.
struct Connected {
  double ice_ms = -1;
  double dtls_ms = -1;
};

Connected WaitForConnected(const MediaTransportRig& rig, const std::string& call) {
  Connected at;
  kiv_test::PumpUntil(
      [&] {
        const std::vector<kiv_test::FileText> logs = rig.RunLogs();
        at.ice_ms = kiv_test::LoggedAtMs(logs, "call_id:" + call + ", new_state:connected",
                                         "on ice connection change");
        at.dtls_ms = kiv_test::LoggedAtMs(logs, call + "]", "DTLS handshake complete.");
        return at.ice_ms > 0 && at.dtls_ms > 0;
      },
      kStepMs);
  return at;
}

void BM_PublishToIceAndDtlsConnected(benchmark::State& state) {
  std::vector<double> ice, dtls;
  std::string error;
  for (auto _ : state) {
    // A rig of its own per round: after a leave and a new join the same
    // service refuses the publish as already published (0x01030302), so
    // each round starts from a fresh service.
    for (int round = 0; round < kRounds && error.empty(); ++round) {
      MediaTransportRig rig(Quiet(static_cast<int>(state.range(0))));
      error = StartRig(&rig);
      if (!error.empty()) break;
      if (!rig.Join()) {
        error = rig.error();
        break;
      }
      const double called = WallMsNow();
      if (!rig.Publish()) {
        error = rig.error();
        break;
      }
      const Connected at = WaitForConnected(rig, rig.publish_call());
      if (at.ice_ms < 0 || at.dtls_ms < 0) {
        error = "the publish did not connect";
        break;
      }
      ice.push_back(at.ice_ms - called);
      dtls.push_back(at.dtls_ms - called);
      rig.Leave();
    }
  }
  if (!error.empty()) {
    state.SkipWithError(("round " + std::to_string(ice.size() + 1) + ": " + error).c_str());
    return;
  }
  kiv_bench::ReportMedianAndP90(state, "ice_connected", ice);
  kiv_bench::ReportMedianAndP90(state, "dtls_connected", dtls);
}
BENCHMARK(BM_PublishToIceAndDtlsConnected)
    ->ArgName("mode")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The service's CPU in per cent of one core over the next 10 s; negative
// when its /proc stat cannot be read.
double CpuPercentOverIdleWindow(pid_t service) {
  return kiv_test::ProcessCpuPercentOver(service, kIdleSeconds).value_or(-1);
}

void BM_ConnectedIdleServiceCpu(benchmark::State& state) {
  MediaTransportRig rig(Quiet(1));
  std::string error = StartRig(&rig);
  if (error.empty() && !rig.JoinAndPublish()) error = rig.error();
  const pid_t service = rig.participant() ? rig.participant()->service_pid() : 0;
  if (error.empty() && WaitForConnected(rig, rig.publish_call()).dtls_ms < 0)
    error = "the publish did not connect";
  if (error.empty() && service <= 0) error = "no service pid";
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  double percent = 0;
  // The measurement window itself: the connected call is left alone.
  for (auto _ : state) percent = CpuPercentOverIdleWindow(service);
  if (percent < 0) {
    state.SkipWithError("cannot read the service's /proc stat");
    return;
  }
  state.counters["service_cpu_percent_of_one_core"] = percent;
  rig.Leave();
}
BENCHMARK(BM_ConnectedIdleServiceCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProductionServiceCpuWithAudioThenSilent(benchmark::State& state) {
  kiv_test::ScopedTempDir sounds("kiv_media_transport_bench_");
  kiv_test::WavAudio tone;
  tone.sample_rate = 48000;
  tone.channels = 1;
  tone.samples = kiv_test::SoxSine(48000, 440, 8192, 30);
  MediaTransportRig::Options options;
  options.capture = false;
  options.production_media = true;
  options.standin_audio = sounds.File("standin.wav");
  std::string error = kiv_test::WriteWavFile(options.standin_audio, tone) ? "" : "no tone file";
  MediaTransportRig rig(options);
  if (error.empty()) error = StartRig(&rig);
  if (error.empty() && !rig.Join()) error = rig.error();
  if (error.empty() && !rig.WaitForSubscribe(kStepMs)) error = "no subscription";
  const std::string call = rig.subscribe_call();
  if (error.empty() && (!rig.WaitForStandinState(call, "connected", kStepMs) ||
                        !rig.WaitForStandinSent(call, 50, kStepMs)))
    error = "the subscription carries no audio";
  const pid_t service = rig.participant() ? rig.participant()->service_pid() : 0;
  if (error.empty() && service <= 0) error = "no service pid";
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  double with_audio = 0, silent = 0;
  for (auto _ : state) {
    with_audio = CpuPercentOverIdleWindow(service);
    rig.room()->Control("POST", "standin", R"({"op":"silence","id":")" + call + R"("})");
    silent = CpuPercentOverIdleWindow(service);
  }
  if (with_audio < 0 || silent < 0) {
    state.SkipWithError("cannot read the service's /proc stat");
    return;
  }
  state.counters["service_cpu_percent_audio_arriving"] = with_audio;
  state.counters["service_cpu_percent_call_silent"] = silent;
  rig.Leave();
}
BENCHMARK(BM_ProductionServiceCpuWithAudioThenSilent)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
