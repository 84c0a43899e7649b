// The media transport across real processes and a veth pair (the rig of
// test/media_transport), against the aiortc stand-in:
// - publish set-up, from our application's publish call until our log tells
//   ICE connected and DTLS connected on that call, median and 90th
//   percentile over 20 publishes, in connect mode 1 (through coturn) and
//   mode 2 (host candidates);
// - the service's CPU while connected and idle over 10 s (/proc/<pid>/stat),
//   in per cent of one core: our channel sends nothing, the stand-in's audio
//   keeps arriving.
// The reference beside them is dtls_reference_benchmark (the openssl tools'
// DTLS handshake across the same veth); run both in one session. Skipped
// where no namespaces can be made or a tool is missing.
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/media_transport/media_transport_figures.h"
#include "benchmark/benchmark.h"
#include "test/media_transport/impaired/media_transport_impaired_readings.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/proc_stat.h"
#include "test/support/pump_until.h"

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

// utime + stime of a process in seconds, from /proc/<pid>/stat.
std::optional<double> CpuSeconds(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const std::optional<long long> utime = kiv_test::ProcStatField(stat, 14);
  const std::optional<long long> stime = kiv_test::ProcStatField(stat, 15);
  if (!utime || !stime) return std::nullopt;
  return static_cast<double>(*utime + *stime) / sysconf(_SC_CLK_TCK);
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
  for (auto _ : state) {
    const std::optional<double> before = CpuSeconds(service);
    // The measurement window itself: the connected call is left alone.
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const std::optional<double> after = CpuSeconds(service);
    if (!before || !after) {
      state.SkipWithError("cannot read the service's /proc stat");
      return;
    }
    percent = 100.0 * (*after - *before) / kIdleSeconds;
  }
  state.counters["service_cpu_percent_of_one_core"] = percent;
  rig.Leave();
}
BENCHMARK(BM_ConnectedIdleServiceCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
