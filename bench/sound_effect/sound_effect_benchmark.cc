/*
 * Measures how fast the voice changer and reverb presets run, beside SoundTouch called directly
 * and the soundstretch and sox tools on the same audio. MaterialAt builds the input once per rate;
 * the in-process benchmarks read its samples, while the tool benchmarks hand its WAV path to a
 * child process. An in-process iteration is one pass over the whole material, and a tool iteration
 * is one run of the program, timed by the child's CPU seconds. Both roads fill the same real-time
 * counter, so their rows can be compared.
 */
#include <SoundTouch.h>
#include <math.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "sound_effect/sound_effect.h"
#include "test/support/audio_material.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"

namespace webrtc {
namespace {

constexpr double kSeconds = 10.0;
// Pitch ratios indexed by preset number. The reference benchmarks start at preset 1, because the 0
// in front has no logarithm for BM_Soundstretch to take.
constexpr float kPitchOfPreset[] = {0, 0.75f, 1.414f, 1.6f};

// The same 10 s of espeak-ng speech over sox pink noise at each rate, in
// memory and as a WAV file for the tools.
struct Material {
  std::vector<int16_t> samples;
  std::string path;
};

const Material& MaterialAt(int rate) {
  // Static, so the WAV files stay in place for later benchmarks that ask for the same rate.
  static kiv_test::ScopedTempDir dir("kiv_effect_bench_");
  static std::map<int, Material> materials;
  // A std::map keeps references to its elements valid when another rate is inserted, so callers
  // may hold the returned Material.
  Material& m = materials[rate];
  if (m.samples.empty()) {
    const std::vector<int16_t> speech = kiv_test::EspeakSpeech(
        rate, "one two three four five six seven eight nine ten, the quick brown fox jumps over "
              "the lazy dog, and the voice goes on");
    m.samples = kiv_test::SoxPinkNoise(rate, -45, kSeconds);
    // Only the speech is halved: noise 100 and speech 3000 give 1600. The modulo repeats speech
    // shorter than the noise, and empty speech leaves the noise alone.
    for (size_t i = 0; i < m.samples.size(); ++i)
      m.samples[i] = static_cast<int16_t>(m.samples[i] + (speech.empty() ? 0 : speech[i % speech.size()]) / 2);
    m.path = dir.File("in" + std::to_string(rate) + ".wav");
    kiv_test::WriteWavFile(m.path, {rate, 1, m.samples});
  }
  return m;
}

// The caller owns the handle and sets its preset first. The handle lives through the whole loop,
// so state it keeps passes from one iteration to the next.
void RunChain(benchmark::State& state, SoundEffect* handle, int rate) {
  const std::vector<int16_t>& in = MaterialAt(rate).samples;
  // 10 ms of mono samples: 160 at 16000 Hz, 480 at 48000 Hz.
  const int block = rate / 100;
  std::vector<int16_t> out(block);
  for (auto _ : state) {
    // Whole blocks only; a remainder shorter than a block is left out.
    for (size_t at = 0; at + block <= in.size(); at += block) {
      int count = 0;
      SoundEffect_Process(handle, &in[at], block, out.data(), &count);
    }
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, kSeconds);
}

void BM_VoiceChangerPreset(benchmark::State& state) {
  const int preset = static_cast<int>(state.range(0)), rate = static_cast<int>(state.range(1));
  SoundEffect* handle = SoundEffect_Create(rate);
  SoundEffect_SetVoiceChangerPreMode(handle, preset);
  RunChain(state, handle, rate);
  SoundEffect_Destroy(handle);
}
BENCHMARK(BM_VoiceChangerPreset)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {16000, 48000}})
    ->Unit(benchmark::kMillisecond);

void BM_ReverbPreset(benchmark::State& state) {
  const int preset = static_cast<int>(state.range(0)), rate = static_cast<int>(state.range(1));
  SoundEffect* handle = SoundEffect_Create(rate);
  SoundEffect_SetReverbPreMode(handle, preset);
  RunChain(state, handle, rate);
  SoundEffect_Destroy(handle);
}
BENCHMARK(BM_ReverbPreset)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {16000, 48000}})
    ->Unit(benchmark::kMillisecond);

// Reference: SoundTouch with the same settings, fed the whole file in
// 10 ms blocks of float samples.
void BM_SoundTouchDirect(benchmark::State& state) {
  const int preset = static_cast<int>(state.range(0)), rate = static_cast<int>(state.range(1));
  const std::vector<int16_t>& in = MaterialAt(rate).samples;
  const int block = rate / 100;
  std::vector<float> samples(in.begin(), in.end()), out(4096);
  // Scales to the float range SoundTouch works in, so 16384 becomes 0.5.
  for (float& v : samples)
    v /= 32768.0f;
  for (auto _ : state) {
    // Built anew in each iteration, so set-up is part of the time and no buffered audio carries
    // over from the pass before.
    soundtouch::SoundTouch library;
    library.setSampleRate(rate);
    library.setChannels(1);
    library.setPitch(kPitchOfPreset[preset]);
    library.setSetting(SETTING_USE_QUICKSEEK, 0);
    library.setSetting(SETTING_USE_AA_FILTER, 1);
    library.setSetting(SETTING_SEQUENCE_MS, 40);
    library.setSetting(SETTING_SEEKWINDOW_MS, 15);
    library.setSetting(SETTING_OVERLAP_MS, 8);
    for (size_t at = 0; at + block <= samples.size(); at += block) {
      library.putSamples(&samples[at], block);
      // Drains until nothing is ready, so output does not pile up inside the library; a later read
      // overwrites the earlier one.
      while (library.receiveSamples(out.data(), 4096) > 0) {
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, kSeconds);
}
BENCHMARK(BM_SoundTouchDirect)
    ->ArgsProduct({{1, 2, 3}, {16000, 48000}})
    ->Unit(benchmark::kMillisecond);

// RUSAGE_CHILDREN counts only children that have ended and been waited for, so a tool's time shows
// up after Wait, not while it runs.
double ChildrenCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A tool's CPU time on the file (its start-up included) as the iteration time.
void RunTool(benchmark::State& state, const std::vector<std::string>& argv) {
  double total = 0;
  for (auto _ : state) {
    const double before = ChildrenCpuSeconds();
    kiv_test::ChildProcess tool(argv, /*merge_stderr=*/true);
    // The output is read before the wait, since a tool facing a full pipe would block and not
    // exit.
    tool.ReadAll(60000);
    const int status = tool.Wait(60000);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("tool failed");
      return;
    }
    const double seconds = ChildrenCpuSeconds() - before;
    total += seconds;
    // Takes effect only because the callers are registered with UseManualTime.
    state.SetIterationTime(seconds);
  }
  // A finished ratio, not a rate: three runs of 0.05 s each give 10 * 3 / 0.15 = 200.
  state.counters[kiv_bench::kTimesRealTime] = kSeconds * state.iterations() / total;
}

void BM_Soundstretch(benchmark::State& state) {
  const int preset = static_cast<int>(state.range(0)), rate = static_cast<int>(state.range(1));
  kiv_test::ScopedTempDir dir("kiv_stretch_bench_");
  char pitch[64];
  // soundstretch takes semitones, twelve to a doubling of pitch: ratio 0.75 becomes about -4.98
  // and 1.6 about 8.14.
  snprintf(pitch, sizeof(pitch), "-pitch=%.6f", 12 * log2(kPitchOfPreset[preset]));
  RunTool(state, {"soundstretch", MaterialAt(rate).path, dir.File("out.wav"), pitch, "-speech"});
}
BENCHMARK(BM_Soundstretch)
    ->ArgsProduct({{1, 2, 3}, {16000, 48000}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Reverb preset 1's values: reverberance 40, HF damping 99, room scale 70,
// stereo depth 70, pre-delay 20 ms; the wet gain is -10 dB, sox's lowest
// (it refuses the preset's -12).
void BM_SoxReverb(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  kiv_test::ScopedTempDir dir("kiv_sox_bench_");
  RunTool(state, {"sox", MaterialAt(rate).path, dir.File("out.wav"), "reverb", "40", "99", "70",
                  "70", "20", "-10"});
}
BENCHMARK(BM_SoxReverb)->Arg(16000)->Arg(48000)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc
