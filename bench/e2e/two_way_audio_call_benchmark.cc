// A 1:1 call with Opus both ways between two applications of the engine
// library (one production core service each) in one room behind the
// loopback room server and the forwarding media-server stand-in, as the
// audio acceptance test runs it: each service's CPU (/proc/<pid>/stat) in
// per cent of one core over 10 s joined, published and subscribed with
// nothing pushed, then over 10 s while both push a tone at 48 kHz through the
// SDK's external audio source and hear the other's (encode, send, receive,
// decode, mix and play on the virtual device), same run. Beside them, the
// opus-tools' CPU to encode and decode the same 10 s of tone once. Each
// window's share per thread name (the time on a processor of
// /proc/<pid>/task/*/schedstat, in nanoseconds where the whole's stat counts
// 10 ms ticks, with its voluntary context switches as wake-ups per second) is printed
// before the table, with the wake-ups a second of all its threads: CPU
// time, not wall time, so a busy machine moves the figures less than it
// moves timings. Beside them, what a bare wake-up costs
// on this machine: threads that only sleep 10 ms at a time, the floor under
// every thread of the audio road that wakes once a frame.
#include <sys/resource.h>
#include <sys/stat.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/cpu_window.h"
#include "benchmark/benchmark.h"
#include "test/participation/participant_process.h"
#include "test/support/child_process.h"
#include "test/support/files_below.h"
#include "test/support/proc_stat.h"
#include "test/support/pump_until.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"

namespace {

using kiv_bench::BareWakeupCpuMicroseconds;
using kiv_bench::PrintWindow;
using kiv_bench::WakeupsPerSecond;
using kiv_test::ParticipantProcess;

constexpr int kStepMs = 60000;
constexpr int kWindowSeconds = 10;
// Long enough that the pushes outlast the window that starts once both hear.
constexpr int kMaterialSeconds = 16;

long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The CPU seconds this process's finished children used so far.
double ChildrenCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// 16-bit mono raw tone at 48 kHz; empty on failure.
std::string MakeTone(const kiv_test::ScopedTempDir& dir, const std::string& name, int hz) {
  const std::string path = dir.File(name);
  const int result = kiv_test::RunCommand(
      {"sox", "-n", "-r", "48000", "-b", "16", "-c", "1", "-e", "signed", "-t", "raw", path,
       "synth", std::to_string(kMaterialSeconds), "sine", std::to_string(hz), "vol", "0.5"});
  return result == 0 ? path : "";
}

// The opus-tools' CPU seconds to encode 10 s of a 48 kHz tone at 32 kbit/s
// and decode it again; negative on failure.
double OpusToolsCpuSeconds(const kiv_test::ScopedTempDir& dir) {
  const std::string wav = dir.File("reference.wav"), opus = dir.File("reference.opus");
  if (kiv_test::RunCommand({"sox", "-n", "-r", "48000", "-b", "16", "-c", "1", wav, "synth",
                            std::to_string(kWindowSeconds), "sine", "1000", "vol", "0.5"}) != 0)
    return -1;
  const double before = ChildrenCpuSeconds();
  if (kiv_test::RunCommand({"opusenc", "--quiet", "--bitrate", "32", wav, opus}) != 0 ||
      kiv_test::RunCommand({"opusdec", "--quiet", opus, dir.File("decoded.wav")}) != 0)
    return -1;
  return ChildrenCpuSeconds() - before;
}

void BM_TwoWayOpusCallServiceCpu(benchmark::State& state) {
  kiv_test::ScopedTempDir dir("kiv_two_way_call_bench_");
  std::string error;
  const std::string tones[2] = {MakeTone(dir, "alice.raw", 1000), MakeTone(dir, "bob.raw", 440)};
  if (tones[0].empty() || tones[1].empty()) error = "sox made no tone";
  const double opus_tools_cpu = error.empty() ? OpusToolsCpuSeconds(dir) : -1;
  if (error.empty() && opus_tools_cpu < 0) error = "opus-tools did not run";

  kiv_test::ChildProcess standin({"/usr/bin/python3",
                                  kiv_test::FixturePath("forwarding_standin.py"), "--listen",
                                  "127.0.0.1:0"},
                                 true);
  std::string port;
  if (error.empty() && !standin.WaitForLine("ready ", &port, kStepMs)) error = "no stand-in";
  std::unique_ptr<kiv_test::RoomServerProcess> room;
  if (error.empty()) {
    room = std::make_unique<kiv_test::RoomServerProcess>(std::vector<std::string>{
        "--hold", "1", "--standin", "127.0.0.1:" + port, "--standin-forwards"});
    if (!room->started()) error = "no room server";
  }
  const char* const names[2] = {"alice", "bob"};
  std::unique_ptr<ParticipantProcess> apps[2];
  for (int i = 0; i < 2 && error.empty(); ++i) {
    apps[i] = std::make_unique<ParticipantProcess>();
    // Host candidates on the loopback (connect mode 2), audio only.
    if (!apps[i]->ready() || !apps[i]->SetJoinProfile(2, 1, 0, true) ||
        apps[i]->Call("source 48000 1") != 0 ||
        !apps[i]->Join("two-way", names[i], room->base_url()))
      error = std::string(names[i]) + " did not join";
  }
  for (int i = 0; i < 2 && error.empty(); ++i) {
    const std::string other = names[1 - i];
    if (!apps[i]->WaitForEvent("join:0", kStepMs) ||
        !apps[i]->WaitForEvent("publish:0:1", kStepMs) ||
        !apps[i]->WaitForEvent("online:" + other, kStepMs) ||
        !kiv_test::PumpUntil(
            [&] {
              return Count(kiv_test::TextBelow(apps[i]->log_path()), "OnIceConnectionChange 2") >=
                     2;
            },
            kStepMs))
      error = std::string(names[i]) + "'s calls did not connect";
  }
  pid_t services[2] = {0, 0};
  for (int i = 0; i < 2 && error.empty(); ++i) {
    services[i] = apps[i]->service_pid();
    if (services[i] <= 0) error = "no service pid";
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }

  std::optional<kiv_test::ProcessCpuWindow> idle[2], talking[2];
  std::string heard[2];
  long heard_rate[2] = {0, 0};
  for (auto _ : state) {
    // alice's window, then bob's: the joined services, nothing pushed.
    for (int i = 0; i < 2; ++i)
      idle[i] = kiv_test::ProcessCpuWindowOver(services[i], kWindowSeconds);
    for (int i = 0; i < 2; ++i) {
      heard[i] = dir.File(std::string(names[i]) + ".heard.raw");
      apps[i]->Call("record " + heard[i]);
    }
    for (int i = 0; i < 2; ++i) apps[i]->Call("push " + tones[i]);
    for (int i = 0; i < 2; ++i) {
      // "heard-start:<wall seconds>:<rate>"
      const std::string started = apps[i]->WaitForEventPrefix("heard-start:", 1, kStepMs);
      const size_t colon = started.rfind(':');
      if (!started.empty()) heard_rate[i] = atol(started.c_str() + colon + 1);
      if (heard_rate[i] <= 0) error = std::string(names[i]) + " heard nothing";
    }
    if (!error.empty()) break;
    // Both windows at once: the pushes last the material's length.
    std::thread bob(
        [&] { talking[1] = kiv_test::ProcessCpuWindowOver(services[1], kWindowSeconds); });
    talking[0] = kiv_test::ProcessCpuWindowOver(services[0], kWindowSeconds);
    bob.join();
  }
  for (int i = 0; i < 2 && error.empty(); ++i) {
    apps[i]->WaitForEventPrefix("pushed:", 1, kStepMs);
    apps[i]->Call("stoprecord");
    // What each heard covers the window (2 bytes a sample).
    if (FileSize(heard[i]) < kWindowSeconds * heard_rate[i] * 2)
      error = std::string(names[i]) + "'s recording is short";
    if (!idle[i] || !talking[i]) error = "cannot read a service's /proc stat";
  }
  for (int i = 0; i < 2; ++i) {
    apps[i]->Leave();
    apps[i]->Release();
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const double opus_tools_percent = 100.0 * opus_tools_cpu / kWindowSeconds;
  const double wakeup_us = BareWakeupCpuMicroseconds();
  for (int i = 0; i < 2; ++i) {
    PrintWindow(std::string(names[i]) + "'s service joined, nothing pushed", *idle[i]);
    PrintWindow(std::string(names[i]) + "'s service with Opus both ways", *talking[i]);
  }
  printf("opus-tools encoding and decoding the same 10 s: %.2f %% of one core\n",
         opus_tools_percent);
  printf("a bare wake-up of a sleeping thread: %.1f us of CPU (100 a second: %.2f %% of one core)\n",
         wakeup_us, wakeup_us * 100 / 1e4);
  fflush(stdout);
  state.counters["alice_service_cpu_percent_joined_idle"] = idle[0]->percent;
  state.counters["bob_service_cpu_percent_joined_idle"] = idle[1]->percent;
  state.counters["alice_service_cpu_percent_opus_both_ways"] = talking[0]->percent;
  state.counters["bob_service_cpu_percent_opus_both_ways"] = talking[1]->percent;
  state.counters["alice_service_wakeups_per_second_joined_idle"] = WakeupsPerSecond(*idle[0]);
  state.counters["bob_service_wakeups_per_second_joined_idle"] = WakeupsPerSecond(*idle[1]);
  state.counters["alice_service_wakeups_per_second_opus_both_ways"] = WakeupsPerSecond(*talking[0]);
  state.counters["bob_service_wakeups_per_second_opus_both_ways"] = WakeupsPerSecond(*talking[1]);
  state.counters["opus_tools_cpu_percent_encode_decode_10s"] = opus_tools_percent;
  state.counters["bare_wakeup_cpu_us"] = wakeup_us;
}
BENCHMARK(BM_TwoWayOpusCallServiceCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
