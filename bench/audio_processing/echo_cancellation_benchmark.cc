// The echo canceller per 10 ms through the module (normal and extended
// filter; portable and SSE2 kernels) at 16 and 48 kHz and mobile echo
// control at 16 kHz, beside
// speex_echo_cancellation with its preprocessor's echo suppression on the
// same frames (1024-sample tail), as times faster than real time; and the
// module as the voice engine switches it by default (mobile echo control,
// noise suppression, gain control) at 48 kHz.
// BM_ErleSideBySide runs the made echo scenario (a 40 ms echo path jump at
// 20 s, the reported delay following) through all three and reports the median
// per-second ERLE before and after the jump.

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <map>
#include <string>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "test/support/audio_measure.h"
#include "test/support/echo_scenario.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/whole_chain_module.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {
namespace {

// Feeds prepared far-end and near-end signals to several echo cancellers, either looping over them
// for speed or running them once from start to end for quality. Scenario makes each signal pair on
// first use and keeps it, so benchmarks share material. RunModule and Speex::Run take the same
// frame index and optionally append their output, which lets the quality benchmark move all
// cancellers through the scenario in step and measure the collected outputs afterwards.
constexpr int kSpeexTail = 1024;

// Answers 0 to every feature query, so code that asks before choosing SSE2 takes the portable
// path.
int NoFeatures(int) { return 0; }

const kiv_test::EchoScenario& Scenario(int rate, bool jump) {
  // Allocated once and kept for the life of the process. std::map never moves its elements, so a
  // returned reference stays valid when another scenario is added. There is no lock around the
  // look-up.
  static std::map<std::pair<int, bool>, kiv_test::EchoScenario>* scenarios =
      new std::map<std::pair<int, bool>, kiv_test::EchoScenario>;
  auto& s = (*scenarios)[{rate, jump}];
  // An empty far signal marks a new entry. If making the scenario yields nothing, the entry stays
  // empty, the callers skip with an error and a later call tries again.
  if (s.far.empty()) {
    kiv_test::EchoScenarioOptions options;
    options.sample_rate = rate;
    // The jump scenario runs 14 s past the jump at 20 s, which leaves time to measure recovery.
    options.seconds = jump ? 34 : 10;
    if (jump) options.jump_at_seconds = 20;
    s = kiv_test::MakeEchoScenario(options);
  }
  return s;
}

rtc::scoped_refptr<AudioProcessing> ModuleWithCanceller(bool extended, bool portable) {
  const CpuInfoFunction saved = CpuHasFeature;
  // CpuHasFeature is a process-wide function pointer, so it is replaced only while this module is
  // created and its canceller enabled, then put back. Returning before the restore would leave
  // later benchmarks on portable code.
  if (portable) CpuHasFeature = &NoFeatures;
  OptionConfig options;
  // The options object takes ownership of the raw pointer.
  options.Set(new ExtendedFilterOption{extended});
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create(options);
  apm->echo_cancellation()->Enable(true);
  CpuHasFeature = saved;
  return apm;
}

// One frame of the scenario through our module; appends the output.
void RunModule(AudioProcessing* apm, const kiv_test::EchoScenario& s, int rate, size_t frame,
               int delay_ms, std::vector<int16_t>* out) {
  // Samples per 10 ms: 160 at 16000 Hz. Frame k covers k * n up to (k + 1) * n, so the caller must
  // keep the index below the number of whole frames.
  const size_t n = rate / 100;
  AudioFrame far, near;
  far.UpdateFrame(0, &s.far[frame * n], n, rate, AudioFrame::kNormalSpeech,
                  AudioFrame::kVadUnknown, 1);
  near.UpdateFrame(0, &s.near[frame * n], n, rate, AudioFrame::kNormalSpeech,
                   AudioFrame::kVadUnknown, 1);
  // The far frame goes in first, so the canceller has the reference before the near frame that
  // contains its echo.
  apm->ProcessReverseStream(&far);
  // Set anew for each capture frame, as the module expects a delay for every ProcessStream call
  // while echo processing is on.
  apm->set_stream_delay_ms(delay_ms);
  apm->ProcessStream(&near);
  // ProcessStream overwrites near, so its data is now the output; the scenario itself is
  // untouched.
  if (out) out->insert(out->end(), near.data(), near.data() + n);
}

struct Speex {
  SpeexEchoState* echo;
  SpeexPreprocessState* preprocess;
  explicit Speex(int rate) {
    // The tail is counted in samples, so its length in time depends on the rate: 64 ms at 16000 Hz
    // but about 21 ms at 48000 Hz.
    echo = speex_echo_state_init(rate / 100, kSpeexTail);
    speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    preprocess = speex_preprocess_state_init(rate / 100, rate);
    // Links the preprocessor to the canceller's state, which it reads to suppress the echo that
    // remains.
    speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
  }
  ~Speex() {
    // The preprocessor refers to the echo state, so it is released first.
    speex_preprocess_state_destroy(preprocess);
    speex_echo_state_destroy(echo);
  }
  void Run(const kiv_test::EchoScenario& s, int rate, size_t frame, std::vector<int16_t>* out) {
    const size_t n = rate / 100;
    // Room for 10 ms at 48000 Hz, the highest rate used here; a higher one would need a larger
    // array.
    int16_t result[480];
    // The microphone signal comes before the played one; swapping them would cancel the wrong way
    // round.
    speex_echo_cancellation(echo, &s.near[frame * n], &s.far[frame * n], result);
    speex_preprocess_run(preprocess, result);
    if (out) out->insert(out->end(), result, result + n);
  }
};

void BM_EchoCancellerInModule(benchmark::State& state) {
  const int rate = state.range(0);
  const bool extended = state.range(1);
  const bool portable = state.range(2);
  const kiv_test::EchoScenario& s = Scenario(rate, false);
  if (s.far.empty()) return state.SkipWithError("no material");
  auto apm = ModuleWithCanceller(extended, portable);
  const size_t frames = s.far.size() / (rate / 100);
  size_t frame = 0;
  for (auto _ : state) {
    RunModule(apm.get(), s, rate, frame, 60, nullptr);
    // After the last frame the material starts over while the canceller keeps its adapted state.
    frame = (frame + 1) % frames;
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_MobileEchoControlInModule(benchmark::State& state) {
  const int rate = 16000;
  const kiv_test::EchoScenario& s = Scenario(rate, false);
  if (s.far.empty()) return state.SkipWithError("no material");
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  apm->echo_control_mobile()->Enable(true);
  const size_t frames = s.far.size() / (rate / 100);
  size_t frame = 0;
  for (auto _ : state) {
    RunModule(apm.get(), s, rate, frame, 60, nullptr);
    frame = (frame + 1) % frames;
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_EngineDefaultModule(benchmark::State& state) {
  const int rate = 48000;
  const kiv_test::EchoScenario& s = Scenario(rate, false);
  if (s.far.empty()) return state.SkipWithError("no material");
  rtc::scoped_refptr<AudioProcessing> apm = CreateEngineDefaultModule();
  if (!apm) return state.SkipWithError("a switch was refused");
  const size_t frames = s.far.size() / (rate / 100);
  size_t frame = 0;
  for (auto _ : state) {
    // Hands the module's own level back as the device's level before each capture frame, like a
    // microphone volume that follows the gain control at once.
    apm->gain_control()->set_stream_analog_level(apm->gain_control()->analog_level());
    RunModule(apm.get(), s, rate, frame, 0, nullptr);
    frame = (frame + 1) % frames;
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_SpeexEchoCancellation(benchmark::State& state) {
  const int rate = state.range(0);
  const kiv_test::EchoScenario& s = Scenario(rate, false);
  if (s.far.empty()) return state.SkipWithError("no material");
  Speex speex(rate);
  const size_t frames = s.far.size() / (rate / 100);
  size_t frame = 0;
  for (auto _ : state) {
    speex.Run(s, rate, frame, nullptr);
    frame = (frame + 1) % frames;
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_ErleSideBySide(benchmark::State& state) {
  const int rate = 16000;
  const kiv_test::EchoScenario& s = Scenario(rate, true);
  if (s.far.empty()) return state.SkipWithError("no material");
  const size_t frames = s.far.size() / (rate / 100);
  for (auto _ : state) {
    std::vector<int16_t> ours, mobile, speex_out;
    auto apm = ModuleWithCanceller(false, false);
    rtc::scoped_refptr<AudioProcessing> apm_mobile = AudioProcessing::Create();
    apm_mobile->echo_control_mobile()->Enable(true);
    Speex speex(rate);
    for (size_t frame = 0; frame < frames; ++frame) {
      // Frame 2000 is 2000 * 10 ms = 20 s, the moment of the jump. The reported delay rises from
      // 60 to 100 ms there, matching the 40 ms path change.
      RunModule(apm.get(), s, rate, frame, frame < 2000 ? 60 : 100, &ours);
      RunModule(apm_mobile.get(), s, rate, frame, frame < 2000 ? 60 : 100, &mobile);
      // Speex is given no delay, so it has to find the shifted echo within its own tail.
      speex.Run(s, rate, frame, &speex_out);
    }
    auto report = [&](const std::vector<int16_t>& out, const char* name) {
      // The final 3 here and the split at 17 below add up to 20, the second of the jump. They have
      // to change together with jump_at_seconds, and the result must hold at least 17 entries.
      const std::vector<double> erle =
          kiv_test::ErlePerSecond(s.near.data(), out.data(), out.size(), rate, 3);
      state.counters[std::string(name) + "_erle_before_jump_db"] =
          kiv_test::Median(std::vector<double>(erle.begin(), erle.begin() + 17));
      state.counters[std::string(name) + "_erle_after_jump_db"] =
          kiv_test::Median(std::vector<double>(erle.begin() + 17, erle.end()));
    };
    report(ours, "ours");
    report(mobile, "ours_mobile");
    report(speex_out, "speex");
  }
}

BENCHMARK(BM_EchoCancellerInModule)
    ->ArgNames({"rate", "extended", "portable"})
    ->Args({16000, 0, 0})->Args({16000, 0, 1})->Args({16000, 1, 0})->Args({16000, 1, 1})
    ->Args({48000, 0, 0})->Args({48000, 0, 1})->Args({48000, 1, 0})->Args({48000, 1, 1});
BENCHMARK(BM_MobileEchoControlInModule);
BENCHMARK(BM_EngineDefaultModule);
BENCHMARK(BM_SpeexEchoCancellation)->ArgName("rate")->Arg(16000)->Arg(48000);
// One iteration already covers the whole 34 s scenario, 3400 frames through three cancellers; the
// useful results are the counters, not the time.
BENCHMARK(BM_ErleSideBySide)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace webrtc
