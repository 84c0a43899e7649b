// The control connection while every core is busy: this process is the
// engine library, the test peer program the service, and busy-looping child
// processes (range(0) per allowed core; 0 is the idle reference in the same run)
// compete with both for the CPU. Reported: the longest gap between the
// service's keepalives as the library received them (sent every 800 ms),
// and the silence time-outs (2,401 ms) each side raised.

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/ipc/ipc_test_peer.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"

namespace {

constexpr auto kRunTime = std::chrono::seconds(20);

// The cores this process may run on (taskset narrows them).
int AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
  return CPU_COUNT(&set);
}

// Children that spin until they are killed.
class BusyProcesses {
 public:
  explicit BusyProcesses(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        for (volatile uint64_t spin = 0;; spin = spin + 1) {
        }
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyProcesses() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The arrival times of the service's keepalives and the library's time-outs.
class KeepaliveClock : public sigslot::has_slots<> {
 public:
  explicit KeepaliveClock(AgentClientHandler* handler) {
    handler->SignalProcessPacket.connect(this, &KeepaliveClock::OnPacket);
    handler->SignalTimeOut.connect(this, &KeepaliveClock::OnTimeOut);
  }
  ~KeepaliveClock() override { disconnect_all(); }

  void Restart() {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = std::chrono::steady_clock::now();
    longest_gap_ = std::chrono::steady_clock::duration::zero();
    timeouts_ = 0;
  }
  double LongestGapMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::chrono::duration<double, std::milli>(longest_gap_).count();
  }
  int timeouts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timeouts_;
  }

 private:
  void OnPacket(const AGENT_HEADER& header, const uint8_t*, uint32_t) {
    if (header.cmd != AGENT_KEEPALIVE) return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    longest_gap_ = std::max(longest_gap_, now - last_);
    last_ = now;
  }
  void OnTimeOut() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++timeouts_;
  }

  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::duration longest_gap_{};
  int timeouts_ = 0;
};

void BM_ControlConnectionUnderLoad(benchmark::State& state) {
  int port = 0;
  std::unique_ptr<ipc_test::Peer> service =
      ipc_test::StartServicePeer(ipc_test::TestStartPort(), &port, true);
  if (!service) return state.SkipWithError("service peer did not start");
  AgentClientHandler client;
  KeepaliveClock clock(&client);
  if (client.Init("127.0.0.1", port, service->pid()) != 0 ||
      !service->WaitFor("client-connect")) {
    return state.SkipWithError("no connection");
  }
  const int busy = static_cast<int>(state.range(0)) * AllowedCores();
  const int service_timeouts_before = service->Count("timed-out");
  for (auto _ : state) {
    clock.Restart();
    BusyProcesses load(busy);
    std::this_thread::sleep_for(kRunTime);
  }
  // Reads every line the service printed meanwhile (no line holds this).
  service->WaitForText("\n", 500);
  state.counters["busy_processes"] = busy;
  state.counters["longest_keepalive_gap_ms"] = clock.LongestGapMs();
  state.counters["keepalive_period_ms"] = 800;
  state.counters["library_timeouts"] = clock.timeouts();
  state.counters["service_timeouts"] = service->Count("timed-out") - service_timeouts_before;
  client.Close();
}
BENCHMARK(BM_ControlConnectionUnderLoad)
    ->Arg(0)
    ->Arg(2)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
