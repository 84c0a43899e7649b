#ifndef BENCH_MEDIA_TRANSPORT_MEDIA_TRANSPORT_FIGURES_H_
#define BENCH_MEDIA_TRANSPORT_MEDIA_TRANSPORT_FIGURES_H_

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"

namespace kiv_bench {

inline double MillisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The sample at |fraction| of the sorted samples (nearest rank); 0 when none.
inline double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = static_cast<size_t>(fraction * (samples.size() - 1) + 0.5);
  return samples[std::min(index, samples.size() - 1)];
}

// Adds "<name>_median_ms" and "<name>_p90_ms" to the benchmark's counters.
inline void ReportMedianAndP90(benchmark::State& state, const std::string& name,
                               const std::vector<double>& samples_ms) {
  state.counters[name + "_median_ms"] = Percentile(samples_ms, 0.5);
  state.counters[name + "_p90_ms"] = Percentile(samples_ms, 0.9);
  state.counters[name + "_samples"] = static_cast<double>(samples_ms.size());
}

}  // namespace kiv_bench

#endif  // BENCH_MEDIA_TRANSPORT_MEDIA_TRANSPORT_FIGURES_H_
