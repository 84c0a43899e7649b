// A participation through the real engine library, the real core service and
// the loopback room server:
// - join latency, JoinChannel until OnJoinChannelResult, median and 90th
//   percentile over 20 joins, with the signalling requests one join costs;
// - the CPU time a joined service spends idle over 10 s (/proc/<pid>/stat),
//   in per cent of one core, and its threads' wake-ups per second;
// - leave latency, LeaveChannel until OnLeaveChannelResult, and release
//   latency, Release until the service process is gone.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/faults/room_participant.h"
#include "test/support/room_server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using kiv_test::RoomParticipant;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A participant at a room server of its own.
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

  kiv_test::RoomServerProcess room;
  RoomParticipant participant;
};

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = static_cast<size_t>(fraction * (samples.size() - 1) + 0.5);
  return samples[std::min(index, samples.size() - 1)];
}

// utime + stime of a process in seconds, from /proc/<pid>/stat.
double CpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold blanks: the fields are counted after its ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int number = 3; fields >> field; ++number) {
    if (number == 14) utime = std::stoull(field);
    if (number == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

// The times the threads of a process went to sleep or were preempted so far,
// from /proc/<pid>/task/*/status.
long long ContextSwitches(pid_t pid) {
  long long switches = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + entry->d_name + "/status");
    for (std::string line; std::getline(status, line);) {
      const size_t colon = line.find(':');
      if (colon != std::string::npos && line.find("ctxt_switches") < colon)
        switches += std::stoll(line.substr(colon + 1));
    }
  }
  closedir(dir);
  return switches;
}

void BM_JoinLatency(benchmark::State& state) {
  Participation participation;
  if (!participation.ok()) {
    state.SkipWithError("no engine");
    return;
  }
  std::vector<double> join_ms;
  size_t requests = 0;
  size_t polls = 0;
  for (auto _ : state) {
    const size_t before = participation.room.Requests().size();
    const size_t polls_before = participation.room.Requests("polling").size();
    const Clock::time_point start = Clock::now();
    const std::string joined = participation.Join();
    const double elapsed = MillisSince(start);
    requests += participation.room.Requests().size() - before;
    polls += participation.room.Requests("polling").size() - polls_before;
    if (joined != "join:0") {
      state.SkipWithError(("join answered " + joined).c_str());
      return;
    }
    state.SetIterationTime(elapsed / 1000);
    join_ms.push_back(elapsed);
    if (participation.Leave() != "leave:0") {
      state.SkipWithError("leave not answered");
      return;
    }
  }
  const double joins = static_cast<double>(join_ms.size());
  state.counters["median_ms"] = Percentile(join_ms, 0.5);
  state.counters["p90_ms"] = Percentile(join_ms, 0.9);
  state.counters["requests_per_join"] = requests / joins;
  state.counters["polls_per_join"] = polls / joins;
}
BENCHMARK(BM_JoinLatency)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleCpuOfAJoinedService(benchmark::State& state) {
  Participation participation;
  if (!participation.ok() || participation.Join() != "join:0") {
    state.SkipWithError("not joined");
    return;
  }
  const pid_t pid = participation.participant.service_pid();
  // The join's one-time work (the DTLS certificate made on the RoutineThread,
  // up to a few hundred ms of CPU) may still run after its answer: it is not
  // the cost of being idle.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  double cpu = 0;
  for (auto _ : state) {
    const double cpu_start = CpuSeconds(pid);
    const long long switches_start = ContextSwitches(pid);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double wall = MillisSince(start) / 1000;
    cpu = CpuSeconds(pid) - cpu_start;
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_one_core"] = 100 * cpu / wall;
    state.counters["wakeups_per_s"] = (ContextSwitches(pid) - switches_start) / wall;
  }
  state.counters["cpu_ms"] = cpu * 1000;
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

}  // namespace
