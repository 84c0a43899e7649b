// How the end-to-end benchmarks print a service's CPU over a window: the
// whole in per cent of one core with the wake-ups a second of all its
// threads, then each thread name's share; and the floor under any thread
// that wakes on a period, what a bare wake-up costs on this machine.
#ifndef BENCH_SUPPORT_CPU_WINDOW_H_
#define BENCH_SUPPORT_CPU_WINDOW_H_

#include <stdio.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test/support/proc_stat.h"

namespace kiv_bench {

// The wake-ups a second of all the window's threads.
inline double WakeupsPerSecond(const kiv_test::ProcessCpuWindow& window) {
  double sum = 0;
  for (const kiv_test::ThreadCpuShare& share : window.threads) sum += share.wakeups_per_second;
  return sum;
}

// One service's window as a title line, then its share per thread name
// (names below 0.05 % and one wake-up a second left out).
inline void PrintWindow(const std::string& title, const kiv_test::ProcessCpuWindow& window) {
  printf("%s: %.2f %% of one core, %.0f wake-ups a second\n", title.c_str(), window.percent,
         WakeupsPerSecond(window));
  for (const kiv_test::ThreadCpuShare& share : window.threads) {
    if (share.percent < 0.05 && share.wakeups_per_second < 1) continue;
    printf("  %-16s %6.2f %%  %7.1f wake-ups/s\n", share.name.c_str(), share.percent,
           share.wakeups_per_second);
  }
  fflush(stdout);
}

// This process's CPU seconds so far, all threads.
inline double OwnCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// The CPU microseconds of one wake-up of a thread that does nothing but
// sleep 10 ms at a time, eight such threads for 2 s.
inline double BareWakeupCpuMicroseconds() {
  constexpr int kThreads = 8, kWakeups = 200;
  const double before = OwnCpuSeconds();
  std::vector<std::thread> sleepers;
  for (int i = 0; i < kThreads; ++i) {
    sleepers.emplace_back([] {
      for (int n = 0; n < kWakeups; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
  }
  for (std::thread& sleeper : sleepers) sleeper.join();
  return 1e6 * (OwnCpuSeconds() - before) / (kThreads * kWakeups);
}

}  // namespace kiv_bench

#endif  // BENCH_SUPPORT_CPU_WINDOW_H_
