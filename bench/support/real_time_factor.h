// The one speed figure every audio benchmark reports: "x_realtime", the
// seconds of audio handled per CPU second, i.e. how many times faster than
// real time the road runs (above 1 keeps up; 100 leaves 99 % of each 10 ms
// block free). The benchmarks' main (benchmark_main.cc) prints it as a plain
// number: "4.68k" is 4,680 times faster than real time.
#ifndef BENCH_SUPPORT_REAL_TIME_FACTOR_H_
#define BENCH_SUPPORT_REAL_TIME_FACTOR_H_

#include <benchmark/benchmark.h>

namespace kiv_bench {

constexpr char kTimesRealTime[] = "x_realtime";

// Call once after the timing loop; `audio_seconds_per_iteration` is the audio
// one iteration handles (0.01 for a 10 ms block).
inline void ReportRealTimeFactor(benchmark::State& state, double audio_seconds_per_iteration) {
  state.counters[kTimesRealTime] = benchmark::Counter(
      audio_seconds_per_iteration * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

}  // namespace kiv_bench

#endif  // BENCH_SUPPORT_REAL_TIME_FACTOR_H_
