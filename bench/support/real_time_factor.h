// The one figure every audio benchmark reports: "realtime_factor", the CPU
// seconds spent per second of audio handled (below 1 keeps up with real time;
// 0.01 leaves 99 % of each 10 ms block free). Google Benchmark prints it with
// a time suffix: "5.2ms" is a factor of 0.0052.
#ifndef BENCH_SUPPORT_REAL_TIME_FACTOR_H_
#define BENCH_SUPPORT_REAL_TIME_FACTOR_H_

#include <benchmark/benchmark.h>

namespace kiv_bench {

// Call once after the timing loop; `audio_seconds_per_iteration` is the audio
// one iteration handles (0.01 for a 10 ms block).
inline void ReportRealTimeFactor(benchmark::State& state, double audio_seconds_per_iteration) {
  state.counters["realtime_factor"] = benchmark::Counter(
      audio_seconds_per_iteration * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace kiv_bench

#endif  // BENCH_SUPPORT_REAL_TIME_FACTOR_H_
