// Reference figures beside each filter: memcpy of the same plane (the load
// bound), ffmpeg's own cas filter on a plane of the same size (another
// formula: timing only) and its lutyuv with Eq's map, timed with
// `ffmpeg -benchmark`.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "pxf/ans.h"
#include "pxf/bide_kernels.h"
#include "pxf/cas.h"
#include "pxf/eq.h"
#include "pxf/nrsharp.h"
#include "pxf/pal_thread_pool.h"
#include "pxf/pxf_api.h"
#include "pxf/pxf_cpu.h"
#include "pxf/pxf_test_support.h"

namespace pxf {
namespace {

// Times each filter on synthetic 8-bit planes, beside memcpy and ffmpeg figures. A benchmark body
// builds its plane, checks that the processor can run the requested form, and creates the filter
// object before the timed loop, so that the loop holds little more than the process call. The
// slower forms are reached by installing a processor layer that reports fewer features, which has
// to be in place before the filter is created. The initializer of kRegistered crosses sizes, forms
// and thread counts into named benchmarks before main runs them.
struct Size {
  int width;
  int height;
};

// The fixed seed gives the same bytes for the same size on each call, so the forms are compared on
// equal input. A ramp of 0 to 250 carries noise of 0 to 15, and the cast wraps sums above 255: 250
// + 15 = 265 becomes 9. As 1280 % 251 is 25, each row of a 1280-wide plane starts 25 steps further
// along the ramp than the row above.
std::vector<uint8_t> Plane(Size size) {
  std::mt19937 random(1);
  std::vector<uint8_t> plane(static_cast<size_t>(size.width) * size.height);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>((i % 251) + (random() & 15));
  return plane;
}

void Memcpy(benchmark::State& state, Size size) {
  const std::vector<uint8_t> src = Plane(size);
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    memcpy(dst.data(), src.data(), src.size());
    // A compiler barrier: memory counts as read and changed here, so stores are not merged across
    // passes.
    benchmark::ClobberMemory();
  }
}

// Calls the kernel pointer directly, with no processor layer between, so the availability flag is
// the one guard against running instructions this processor lacks. The planes are packed: the
// stride equals the width.
void BideForm(benchmark::State& state, Size size, BideKernel kernel, bool available) {
  if (!available) return state.SkipWithError("form not on this processor");
  const std::vector<uint8_t> src = Plane(size);
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    kernel(src.data(), size.width, dst.data(), size.width, size.width, size.height);
    benchmark::ClobberMemory();
  }
}

void CasForm(benchmark::State& state, Size size, bool vector, int threads, bool in_place) {
  if (vector && !pxf_cpu_has_avx2()) return state.SkipWithError("no AVX2");
  const std::vector<uint8_t> src = Plane(size);
  // Starting as a copy of src gives the in-place run the same picture on its first pass. Later
  // in-place passes filter their own output, while the other mode reads an unchanged src each
  // time.
  std::vector<uint8_t> dst = src;
  // Hides the vector forms from the filter for the portable figures.
  const PxfPortableCpu portable;
  // Declared after portable, so it is destroyed first and the layer it points to outlives it. A
  // null pointer is passed for the vector form.
  ScopedPxfCpuForTesting word(vector ? nullptr : &portable, -1);
  Cas* cas = pxf_cas_create(1, threads, 0.85f);
  // The thread count is read back from the created filter, so this early return has to free it,
  // unlike the checks made before creation.
  if (cas->threads() != threads) {
    pxf_cas_free(cas);
    return state.SkipWithError("fewer processors than threads");
  }
  for (auto _ : state) {
    pxf_cas_process_luma(cas, in_place ? dst.data() : src.data(), size.width, dst.data(), size.width, size.width,
                         size.height);
    benchmark::ClobberMemory();
  }
  pxf_cas_free(cas);
}

// In place, as the codec runs it.
void AnsFilter(benchmark::State& state, Size size, bool vector, int box, int threads) {
  if (vector && !pxf_cpu_has_avx2()) return state.SkipWithError("no AVX2");
  if (pxf_num_cpus() < threads) return state.SkipWithError("fewer processors than threads");
  std::vector<uint8_t> plane = Plane(size);
  const PxfPortableCpu portable;
  ScopedPxfCpuForTesting word(vector ? nullptr : &portable, -1);
  Ans* ans = pxf_ans_create(2, threads, box, 0.8f);
  for (auto _ : state) {
    // Source and destination are the same plane, so each pass filters the result of the pass
    // before.
    pxf_ans_process_luma(ans, plane.data(), size.width, plane.data(), size.width, size.width, size.height);
    benchmark::ClobberMemory();
  }
  pxf_ans_free(ans);
}

// NrSharpFilter selects a form by what the processor appears to support, not by naming a kernel.
enum class Form { kPortable, kSse41, kAvx2 };

// This processor without AVX2 (for the SSE4.1 figures).
class Sse41Cpu : public PxfCpuLayer {
 public:
  void CpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) const override {
    pxf_hardware_cpu().CpuId(leaf, subleaf, regs);
    // Leaf 7 reports AVX2 in bit 5 of EBX, held in regs[1]. Clearing it leaves the other features
    // as the hardware gives them: 0x29 becomes 0x09.
    if (leaf == 7) regs[1] &= ~(1u << 5);
  }
  uint64_t Xcr0() const override { return pxf_hardware_cpu().Xcr0(); }
};

// Out of place: with several threads the bands' context must not be written.
void NrSharpFilter(benchmark::State& state, Size size, Form form, int threads) {
  if (form == Form::kAvx2 && !pxf_cpu_has_avx2()) return state.SkipWithError("no AVX2");
  if (form == Form::kSse41 && !pxf_cpu_has_sse41()) return state.SkipWithError("no SSE4.1");
  if (pxf_num_cpus() < threads) return state.SkipWithError("fewer processors than threads");
  const std::vector<uint8_t> src = Plane(size);
  std::vector<uint8_t> dst(src.size());
  const PxfPortableCpu portable;
  const Sse41Cpu sse41;
  // The cast gives both branches a common base type; pointers to the two sibling layer classes
  // would not convert to each other. The AVX2 form passes null.
  ScopedPxfCpuForTesting word(form == Form::kPortable ? static_cast<const PxfCpuLayer*>(&portable)
                              : form == Form::kSse41  ? &sse41
                                                      : nullptr,
                              -1);
  NrSharp* nrsharp = pxf_nrsharp_create(threads, 0.8f, 1.0f);
  for (auto _ : state) {
    pxf_nrsharp_process_luma(nrsharp, src.data(), size.width, dst.data(), size.width, size.width, size.height);
    benchmark::ClobberMemory();
  }
  pxf_nrsharp_free(nrsharp);
}

void EqFilter(benchmark::State& state, Size size) {
  std::vector<uint8_t> plane = Plane(size);
  Eq* eq = pxf_eq_create(1, 1.2, 0.1);
  for (auto _ : state) {
    pxf_eq_process_luma(eq, plane.data(), size.width, plane.data(), size.width, size.width, size.height);
    benchmark::ClobberMemory();
  }
  pxf_eq_free(eq);
}

// User CPU seconds that `ffmpeg -benchmark` reports for a filter chain.
double FfmpegUserSeconds(Size size, int frames, const std::string& filter) {
  // ffmpeg prints its timing report on stderr, so 2>&1 brings it into the pipe, which carries
  // stdout only. The filter stands in double quotes, so single quotes inside it reach ffmpeg.
  const std::string command = "ffmpeg -hide_banner -nostdin -benchmark -f lavfi -i testsrc2=size=" +
                              std::to_string(size.width) + "x" + std::to_string(size.height) +
                              ",format=gray -frames:v " + std::to_string(frames) + " -vf \"" + filter +
                              "\" -f null - 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  // Stays negative if no utime line arrives, which tells the caller apart from a measured zero.
  double seconds = -1;
  char line[512];
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    const char* at = strstr(line, "utime=");
    // The offset 6 skips "utime=", and atof stops at the unit: "utime=1.250s" gives 1.25. Reading
    // goes on to the end of the output, and the last match wins.
    if (at != nullptr) seconds = atof(at + 6);
  }
  pclose(pipe);
  return seconds;
}

// Per frame: the filter chain's time less the same chain without it.
void FfmpegFilter(benchmark::State& state, Size size, const std::string& filter) {
  if (system("command -v ffmpeg >/dev/null 2>&1") != 0) return state.SkipWithError("ffmpeg missing");
  const int frames = 300;
  for (auto _ : state) {
    const double with = FfmpegUserSeconds(size, frames, filter);
    const double without = FfmpegUserSeconds(size, frames, "null");
    if (with < 0 || without < 0) return state.SkipWithError("ffmpeg -benchmark gave no time");
    // Two separate runs can differ by noise, so a negative difference is raised to zero. With 1.5
    // s against 1.2 s, 0.3 s over 300 frames gives 1 ms per frame.
    state.SetIterationTime(std::max(with - without, 0.0) / frames);
  }
}

class EmptyLoop : public PalLoop {
 public:
  // Uses the range start just enough to keep the call from being optimized away, which leaves the
  // dispatch as the cost that ParallelRun measures.
  void operator()(const PalRange& range) override { benchmark::DoNotOptimize(range.start); }
};

void ParallelRun(benchmark::State& state) {
  const uint32_t threads = static_cast<uint32_t>(state.range(0));
  if (static_cast<uint32_t>(pxf_num_cpus()) < threads) return state.SkipWithError("fewer processors than threads");
  EmptyLoop body;
  for (auto _ : state) pal_parallel_run(PalRange{0, 720}, body, threads, false, -1.0);
}
BENCHMARK(ParallelRun)->Arg(2)->Arg(4);

// The baseline for ParallelRun: the same body and range through a base reference, without the
// pool.
void DirectCall(benchmark::State& state) {
  EmptyLoop body;
  PalLoop& loop = body;
  for (auto _ : state) loop(PalRange{0, 720});
}
BENCHMARK(DirectCall);

const std::pair<Form, const char*> kForms[] = {{Form::kPortable, "C"}, {Form::kSse41, "Sse4"}, {Form::kAvx2, "Avx2"}};

// The value itself is not read; the lambda runs for its registrations. It uses kForms, so it stays
// below that table in initialization order.
const bool kRegistered = [] {
  for (Size size : {Size{1280, 720}, Size{1920, 1080}}) {
    const std::string suffix = "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
    // Chroma planes at half the luma size each way: 640x360 for 1280x720.
    const Size half{size.width / 2, size.height / 2};
    benchmark::RegisterBenchmark(("Memcpy_LumaPlane" + suffix).c_str(), Memcpy, size);
    benchmark::RegisterBenchmark(("Bide_LumaC" + suffix).c_str(), BideForm, size, bide_luma_c, true);
    // Availability is decided at registration and passed along, so an unsupported form still
    // appears in the report, as skipped.
    benchmark::RegisterBenchmark(("Bide_LumaAvx2" + suffix).c_str(), BideForm, size, bide_luma_avx2,
                                 pxf_cpu_has_avx2() != 0);
    benchmark::RegisterBenchmark(("Bide_ChromaHalfC" + suffix).c_str(), BideForm, half, bide_chroma_c, true);
    benchmark::RegisterBenchmark(("Bide_ChromaHalfSse4" + suffix).c_str(), BideForm, half, bide_chroma_sse4,
                                 pxf_cpu_has_sse41() != 0);
    // Twelve Cas benchmarks per size. Wall time is used because the calling thread's CPU time
    // leaves out work done on other threads.
    for (bool vector : {false, true})
      for (bool in_place : {true, false})
        for (int threads : {1, 2, 4})
          benchmark::RegisterBenchmark(("Cas_" + std::string(vector ? "Avx2" : "C") + (in_place ? "_InPlace" : "_Into") +
                                        "_Threads" + std::to_string(threads) + suffix)
                                           .c_str(),
                                       CasForm, size, vector, threads, in_place)
              ->UseRealTime();
    // Manual time takes the value from SetIterationTime, and one iteration is enough because it
    // already spans two runs of 300 frames.
    benchmark::RegisterBenchmark(("FfmpegCas_Luma" + suffix).c_str(), FfmpegFilter, size,
                                 std::string("cas=strength=0.85:planes=1"))
        ->UseManualTime()
        ->Iterations(1);
    for (int threads : {1, 2, 4}) {
      for (bool vector : {false, true})
        for (int box : {3, 5, 7})
          benchmark::RegisterBenchmark(("Ans_" + std::string(vector ? "Avx2" : "C") + "_Box" + std::to_string(box) +
                                        "_Threads" + std::to_string(threads) + suffix)
                                           .c_str(),
                                       AnsFilter, size, vector, box, threads)
              ->UseRealTime();
      // 720p and 1080p take the dilated pipeline.
      for (const auto& form : kForms)
        benchmark::RegisterBenchmark(
            ("NrSharp_" + std::string(form.second) + "_Dilated_Threads" + std::to_string(threads) + suffix).c_str(),
            NrSharpFilter, size, form.first, threads)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark(("Eq_C" + suffix).c_str(), EqFilter, size);
    // G 4915 and K 0 are Eq's fixed-point constants of gain 1.2, offset 0.1.
    benchmark::RegisterBenchmark(("FfmpegLutyuv_Luma" + suffix).c_str(), FfmpegFilter, size,
                                 std::string("lutyuv=y='clip(floor(4915*val/4096)+0,0,255)'"))
        ->UseManualTime()
        ->Iterations(1);
  }
  // The 3x3 pipeline serves pictures of at most 360000 pixels.
  for (int threads : {1, 2, 4})
    for (const auto& form : kForms)
      benchmark::RegisterBenchmark(
          ("NrSharp_" + std::string(form.second) + "_Box3x3_Threads" + std::to_string(threads) + "/640x360").c_str(),
          NrSharpFilter, Size{640, 360}, form.first, threads)
          ->UseRealTime();
  // The load bound for the Box3x3 figures: 640x360 is 230400 pixels, within the limit, while
  // 1280x720 has 921600.
  benchmark::RegisterBenchmark("Memcpy_LumaPlane/640x360", Memcpy, Size{640, 360});
  return true;
}();

}  // namespace
}  // namespace pxf
