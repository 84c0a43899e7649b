// A participation through the real engine library, the real core service and
// the loopback room server, over HTTP and over WebSocket signalling:
// - join latency, JoinChannel until OnJoinChannelResult, median and 90th
//   percentile over 20 joins, with the signalling requests one join costs;
// - the CPU time a joined service spends idle over 10 s (/proc/<pid>/stat),
//   in per cent of one core, and its threads' wake-ups per second (voluntary
//   context switches), whole and per thread name, beside what a bare wake-up
//   costs on this machine;
// - over HTTP, leave latency, LeaveChannel until OnLeaveChannelResult, and
//   release latency, Release until the service process is gone.
// The WebSocket road runs in a network namespace of its own (the agent on
// port 80); where none can be made its benchmarks are skipped.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/cpu_window.h"
#include "benchmark/benchmark.h"
#include "test/faults/room_participant.h"
#include "test/participation/participant_process.h"
#include "test/participation/websocket_room.h"
#include "test/support/proc_stat.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using kiv_test::ParticipantProcess;
using kiv_test::RoomParticipant;

// What the servers of a participation received so far, by counter name.
using Received = std::map<std::string, size_t>;

constexpr int kIdleWindowSeconds = 10;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A participant over HTTP signalling at a room server of its own, in this
// process.
struct Participation {
  Participation() : room({"--hold", "5"}), participant(room, "bench-user") {}
  bool ok() const { return room.started() && participant.ok(); }

  // Joins (or leaves) and waits for the answer; the observer's event text.
  std::string Join() {
    participant.observer().Clear();
    if (participant.Join() != 0) return "not sent";
    return participant.observer().WaitForPrefix("join:", 20000);
  }
  std::string Leave() {
    participant.observer().Clear();
    if (participant.engine()->LeaveChannel() != 0) return "not sent";
    return participant.observer().WaitForPrefix("leave:", 20000);
  }
  Received Seen() const {
    return {{"requests", room.Requests().size()}, {"polls", room.Requests("polling").size()}};
  }

  kiv_test::RoomServerProcess room;
  RoomParticipant participant;
};

// An application on the WebSocket road (its own process, as in the
// participation tests) at a room server in a network namespace of its own.
struct WebSocketParticipation {
  // Empty when the application is ready; else why not.
  std::string Setup() {
    if (!ws.namespace_ok() || !ws.Start()) return "WebSocket road not measured: " + ws.error();
    ParticipantProcess::Options options;
    if (!ws.PrepareWebSocketStart(logs.path(), &options)) {
      return "the participation that stores the WebSocket configuration failed";
    }
    participant.reset(new ParticipantProcess(options));
    return participant->ready() ? "" : "no engine";
  }

  // Joins (or leaves) and waits for the answer; the observer's event text.
  // A join that fell back to HTTP would measure the other road: it is marked.
  std::string Join() {
    const size_t agent_joins = ws.AgentMessages("join").size();
    if (!participant->Join("bench-ws", "bench-user", ws.room().base_url(),
                           {kiv_test::WebSocketRoom::kAgent})) {
      return "not sent";
    }
    const std::string joined = participant->WaitForEventPrefix("join:", ++joins);
    return ws.AgentMessages("join").size() == agent_joins + 1 ? joined : joined + " over HTTP";
  }
  std::string Leave() {
    if (!participant->Leave()) return "not sent";
    return participant->WaitForEventPrefix("leave:", ++leaves);
  }
  // HTTP requests at the room server, requests at the key endpoint and
  // messages at the agent.
  Received Seen() {
    const Json::Value log = ws.AgentLog();
    const size_t http = ws.room().Requests().size();
    const size_t keys = log["key_requests"].size();
    const size_t messages = log["messages"].size();
    return {{"requests", http + keys + messages},
            {"http_requests", http},
            {"key_requests", keys},
            {"ws_messages", messages}};
  }

  kiv_test::WebSocketRoom ws;
  kiv_test::ScopedTempDir logs{"kiv_bench_ws_"};
  std::unique_ptr<ParticipantProcess> participant;
  size_t joins = 0;
  size_t leaves = 0;
};

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = static_cast<size_t>(fraction * (samples.size() - 1) + 0.5);
  return samples[std::min(index, samples.size() - 1)];
}

// Joins and leaves once per iteration; records the joins' median and 90th
// percentile and, per join, how much each of the servers' counters grew
// until the join was answered ("<name>_per_join").
template <typename Road>
void MeasureJoins(benchmark::State& state, Road& road) {
  std::vector<double> join_ms;
  Received grown;
  for (auto _ : state) {
    const Received before = road.Seen();
    const Clock::time_point start = Clock::now();
    const std::string joined = road.Join();
    const double elapsed = MillisSince(start);
    const Received after = road.Seen();
    if (joined != "join:0") {
      state.SkipWithError(("join answered " + joined).c_str());
      return;
    }
    for (const auto& [name, count] : after) grown[name] += count - before.at(name);
    state.SetIterationTime(elapsed / 1000);
    join_ms.push_back(elapsed);
    if (road.Leave() != "leave:0") {
      state.SkipWithError("leave not answered");
      return;
    }
  }
  state.counters["median_ms"] = Percentile(join_ms, 0.5);
  state.counters["p90_ms"] = Percentile(join_ms, 0.9);
  for (const auto& [name, count] : grown) {
    state.counters[name + "_per_join"] = static_cast<double>(count) / join_ms.size();
  }
}

// Records the CPU time and wake-ups of a joined, idle service over 10 s and
// prints its share per thread name, beside what a bare wake-up costs on this
// machine (the floor under the wake-ups counted).
void MeasureIdle(benchmark::State& state, pid_t pid, const std::string& title) {
  // The join's one-time work (the DTLS certificate made on the RoutineThread,
  // up to a few hundred ms of CPU) may still run after its answer: it is not
  // the cost of being idle.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  std::optional<kiv_test::ProcessCpuWindow> window;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    window = kiv_test::ProcessCpuWindowOver(pid, kIdleWindowSeconds);
    state.SetIterationTime(MillisSince(start) / 1000);
  }
  if (!window) {
    state.SkipWithError("cannot read the service's /proc stat");
    return;
  }
  const double wakeup_us = kiv_bench::BareWakeupCpuMicroseconds();
  kiv_bench::PrintWindow(title, *window);
  printf("a bare wake-up of a sleeping thread: %.1f us of CPU\n", wakeup_us);
  fflush(stdout);
  state.counters["cpu_percent_of_one_core"] = window->percent;
  state.counters["cpu_ms"] = window->percent * kIdleWindowSeconds * 10;
  // The same from the threads' time on a processor, in nanoseconds where the
  // whole counts 10 ms ticks.
  double scheduled = 0;
  for (const kiv_test::ThreadCpuShare& share : window->threads) scheduled += share.percent;
  state.counters["scheduled_cpu_percent"] = scheduled;
  state.counters["wakeups_per_s"] = kiv_bench::WakeupsPerSecond(*window);
  state.counters["bare_wakeup_cpu_us"] = wakeup_us;
}

void BM_JoinLatency(benchmark::State& state) {
  Participation participation;
  if (!participation.ok()) {
    state.SkipWithError("no engine");
    return;
  }
  MeasureJoins(state, participation);
}
BENCHMARK(BM_JoinLatency)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleCpuOfAJoinedService(benchmark::State& state) {
  Participation participation;
  if (!participation.ok() || participation.Join() != "join:0") {
    state.SkipWithError("not joined");
    return;
  }
  MeasureIdle(state, participation.participant.service_pid(), "the joined idle service");
  participation.Leave();
}
BENCHMARK(BM_IdleCpuOfAJoinedService)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LeaveAndRelease(benchmark::State& state) {
  std::vector<double> leave_ms;
  std::vector<double> release_ms;
  for (auto _ : state) {
    Participation participation;
    if (!participation.ok() || participation.Join() != "join:0") {
      state.SkipWithError("not joined");
      return;
    }
    Clock::time_point start = Clock::now();
    if (participation.Leave() != "leave:0") {
      state.SkipWithError("leave not answered");
      return;
    }
    leave_ms.push_back(MillisSince(start));
    start = Clock::now();
    if (!participation.participant.ReleaseAndCheckServiceGone()) {
      state.SkipWithError("service still running");
      return;
    }
    release_ms.push_back(MillisSince(start));
    state.SetIterationTime((leave_ms.back() + release_ms.back()) / 1000);
  }
  state.counters["leave_median_ms"] = Percentile(leave_ms, 0.5);
  state.counters["leave_p90_ms"] = Percentile(leave_ms, 0.9);
  state.counters["release_median_ms"] = Percentile(release_ms, 0.5);
  state.counters["release_p90_ms"] = Percentile(release_ms, 0.9);
}
BENCHMARK(BM_LeaveAndRelease)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JoinLatencyOverWebSocket(benchmark::State& state) {
  WebSocketParticipation participation;
  const std::string not_ready = participation.Setup();
  if (!not_ready.empty()) {
    state.SkipWithError(not_ready.c_str());
    return;
  }
  MeasureJoins(state, participation);
}
BENCHMARK(BM_JoinLatencyOverWebSocket)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_IdleCpuOfAServiceJoinedOverWebSocket(benchmark::State& state) {
  WebSocketParticipation participation;
  std::string not_ready = participation.Setup();
  if (not_ready.empty() && participation.Join() != "join:0") not_ready = "not joined over WebSocket";
  if (not_ready.empty() && participation.participant->service_pid() <= 0) {
    not_ready = "no service pid seen";
  }
  if (!not_ready.empty()) {
    state.SkipWithError(not_ready.c_str());
    return;
  }
  const size_t messages_before = participation.Seen().at("ws_messages");
  MeasureIdle(state, participation.participant->service_pid(),
              "the idle service joined over WebSocket");
  // Heartbeats and whatever else the idle service sent the agent.
  state.counters["ws_messages"] = participation.Seen().at("ws_messages") - messages_before;
  participation.Leave();
}
BENCHMARK(BM_IdleCpuOfAServiceJoinedOverWebSocket)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
