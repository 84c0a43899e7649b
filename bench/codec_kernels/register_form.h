#ifndef BENCH_CODEC_KERNELS_REGISTER_FORM_H_
#define BENCH_CODEC_KERNELS_REGISTER_FORM_H_

#include <string>

#include "benchmark/benchmark.h"
#include "codec/common/cpu_features.h"

namespace wels {

// Registers `fn(state, args...)` as benchmark `name` when this processor has
// every bit of `flags` (0: the portable forms and the references).
template <typename Fn, typename... Args>
void RegisterForm(const std::string& name, uint32_t flags, Fn fn, Args... args) {
  if ((WelsCpuFeatureDetect(nullptr) & flags) != flags)
    return;
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { fn(s, args...); });
}

}  // namespace wels

#endif  // BENCH_CODEC_KERNELS_REGISTER_FORM_H_
