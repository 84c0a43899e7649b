// Noise suppression per 10 ms through the module (policies 1 and 3, 16 and
// 48 kHz) beside speex_preprocess_run with only its denoiser on, same frames;
// BM_SnrSideBySide gives the noise attenuation and segmental SNR gain of both
// on the 5 dB material. The transient suppressor at 48 kHz. The module with
// every built submodule on (48 kHz stereo, 16 kHz mono) beside
// speex_echo_cancellation plus its preprocessor (denoise, AGC, echo
// suppression) on the same frames. libspeexdsp is the comparator only.

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <map>
#include <string>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "test/support/echo_scenario.h"
#include "test/support/noisy_speech.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/audio_processing/transient/transient_suppressor.h"
#include "webrtc/modules/audio_processing/whole_chain_module.h"

namespace webrtc {
namespace {

// One set of material is kept per pair of rate and noise colour. operator[] creates an empty entry
// on first use, and the empty `mixed` is the sign that it still has to be made; if making it
// fails, the entry stays empty and the callers skip. The map is never deleted and std::map does
// not move its nodes, so a returned reference stays valid while other pairs are added.
const kiv_test::NoisySpeech& Material(int rate, bool pink) {
  static auto* materials = new std::map<std::pair<int, bool>, kiv_test::NoisySpeech>;
  kiv_test::NoisySpeech& m = (*materials)[{rate, pink}];
  if (m.mixed.empty()) m = kiv_test::MakeNoisySpeech(rate, pink);
  return m;
}

// Each call builds a new module, so what the suppressor learned about the noise under one policy
// does not reach the next.
rtc::scoped_refptr<AudioProcessing> NoiseSuppressingModule(int level) {
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  apm->noise_suppression()->SetExtended(true);
  apm->noise_suppression()->SetLevel(level);
  apm->noise_suppression()->Enable(true);
  return apm;
}

// The frame size is fixed here at rate / 100 samples, 160 at 16 kHz and 480 at 48 kHz, and every
// speex_preprocess_run on this state must get a buffer of that length. The other stages are
// switched off so that time and SNR figures belong to the denoiser. The caller destroys the state.
SpeexPreprocessState* SpeexDenoiser(int rate) {
  SpeexPreprocessState* state = speex_preprocess_state_init(rate / 100, rate);
  int on = 1, off = 0;
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_AGC, &off);
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_VAD, &off);
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DEREVERB, &off);
  return state;
}

void BM_NoiseSuppressionInModule(benchmark::State& state) {
  const int rate = state.range(0);
  const kiv_test::NoisySpeech& m = Material(rate, false);
  if (m.mixed.empty()) return state.SkipWithError("no material");
  auto apm = NoiseSuppressingModule(state.range(1));
  // Integer division drops an unfinished last frame: 16050 samples at 16 kHz would give 100 frames
  // and leave 50 samples unused.
  const size_t n = rate / 100, frames = m.mixed.size() / n;
  AudioFrame frame;
  size_t f = 0;
  for (auto _ : state) {
    // The frame is filled anew on each pass because ProcessStream writes its output back into it;
    // without this the suppressor would be fed its own result.
    frame.UpdateFrame(0, &m.mixed[f * n], n, rate, AudioFrame::kNormalSpeech,
                      AudioFrame::kVadUnknown, 1);
    apm->ProcessStream(&frame);
    // Wraps to the first frame after the last, so the run can go on for as many iterations as the
    // library picks.
    f = (f + 1) % frames;
  }
  // One iteration handles rate / 100 samples, which is 0.01 s of audio at either rate.
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_SpeexDenoise(benchmark::State& state) {
  const int rate = state.range(0);
  const kiv_test::NoisySpeech& m = Material(rate, false);
  if (m.mixed.empty()) return state.SkipWithError("no material");
  SpeexPreprocessState* speex = SpeexDenoiser(rate);
  const size_t n = rate / 100, frames = m.mixed.size() / n;
  std::vector<int16_t> frame(n);
  size_t f = 0;
  for (auto _ : state) {
    // speex_preprocess_run works in place, so it gets a copy and the shared material stays as it
    // was for the benchmarks that follow.
    std::copy_n(&m.mixed[f * n], n, frame.begin());
    speex_preprocess_run(speex, frame.data());
    f = (f + 1) % frames;
  }
  speex_preprocess_state_destroy(speex);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

// The result here is the counters, not the time: one iteration runs the whole material through
// policy 1, policy 3 and speex, and the reported time covers all three runs and their measurement.
void BM_SnrSideBySide(benchmark::State& state) {
  const int rate = state.range(0);
  const bool pink = state.range(1);
  const kiv_test::NoisySpeech& m = Material(rate, pink);
  if (m.mixed.empty()) return state.SkipWithError("no material");
  const size_t n = rate / 100;
  for (auto _ : state) {
    // Called three times, it leaves six counters, such as "ours_policy1_noise_attenuation_db" and
    // "speex_segmental_snr_gain_db". They are assigned rather than added up.
    auto report = [&](const std::vector<double>& out, const std::string& name) {
      const kiv_test::SuppressionFigures f = kiv_test::MeasureSuppression(m, out, rate);
      state.counters[name + "_noise_attenuation_db"] = f.noise_attenuation_db;
      state.counters[name + "_segmental_snr_gain_db"] = f.segmental_snr_gain_db;
    };
    for (int level : {1, 3}) {
      auto apm = NoiseSuppressingModule(level);
      AudioFrame frame;
      std::vector<double> out;
      // Only whole frames are taken, so `out` may end up to n - 1 samples before the material
      // does. The speex loop below stops at the same place, which keeps the two measurements
      // comparable.
      for (size_t start = 0; start + n <= m.mixed.size(); start += n) {
        frame.UpdateFrame(0, &m.mixed[start], n, rate, AudioFrame::kNormalSpeech,
                          AudioFrame::kVadUnknown, 1);
        apm->ProcessStream(&frame);
        out.insert(out.end(), frame.data(), frame.data() + n);
      }
      report(out, "ours_policy" + std::to_string(level));
    }
    SpeexPreprocessState* speex = SpeexDenoiser(rate);
    std::vector<double> out;
    std::vector<int16_t> frame(n);
    for (size_t start = 0; start + n <= m.mixed.size(); start += n) {
      std::copy_n(&m.mixed[start], n, frame.begin());
      speex_preprocess_run(speex, frame.data());
      out.insert(out.end(), frame.begin(), frame.end());
    }
    speex_preprocess_state_destroy(speex);
    report(out, "speex");
  }
}

void BM_TransientSuppressor48kHz(benchmark::State& state) {
  const kiv_test::NoisySpeech& m = Material(48000, false);
  if (m.mixed.empty()) return state.SkipWithError("no material");
  TransientSuppressor ts;
  ts.Init(48000, 48000, 1);
  const size_t n = 480, frames = m.mixed.size() / n;
  std::vector<float> chunk(n);
  size_t f = 0;
  for (auto _ : state) {
    // The 16-bit samples become floats at their own scale, with no division by 32768. Refilling
    // the chunk keeps the suppressed output of one pass out of the next.
    for (size_t i = 0; i < n; ++i) chunk[i] = m.mixed[f * n + i];
    // A key press every 200 ms keeps detection and suppression on.
    ts.Suppress(chunk.data(), n, 1, nullptr, 0, nullptr, 0, 1.f, f % 20 == 0);
    f = (f + 1) % frames;
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

// Same scheme as Material, keyed by rate alone and with an empty `far` as the sign of an entry not
// yet made. Both echo benchmarks at one rate therefore run on the same signals.
const kiv_test::EchoScenario& Scenario(int rate) {
  static auto* scenarios = new std::map<int, kiv_test::EchoScenario>;
  kiv_test::EchoScenario& s = (*scenarios)[rate];
  if (s.far.empty()) {
    kiv_test::EchoScenarioOptions options;
    options.sample_rate = rate;
    options.seconds = 10;
    options.noise_dbfs = -45;
    s = kiv_test::MakeEchoScenario(options);
  }
  return s;
}

void BM_WholeChainInModule(benchmark::State& state) {
  const int rate = state.range(0);
  const size_t channels = state.range(1);
  const kiv_test::EchoScenario& s = Scenario(rate);
  if (s.far.empty()) return state.SkipWithError("no material");
  rtc::scoped_refptr<AudioProcessing> apm = CreateWholeChainModule();
  // The count comes from `far` alone, so `near` has to be at least as long.
  const size_t frames = s.far.size() / (rate / 100);
  AudioFrame far, near;
  size_t f = 0;
  for (auto _ : state) {
    FillFrameFromMono(s.far, f, rate, channels, &far);
    FillFrameFromMono(s.near, f, rate, channels, &near);
    // The far end goes in before the near end that carries its echo, so the canceller has its
    // reference in time. The delay and the key flag describe the coming capture frame and are set
    // again before each ProcessStream.
    apm->ProcessReverseStream(&far);
    apm->set_stream_delay_ms(60);
    apm->set_stream_key_pressed(f % 20 == 0);
    apm->ProcessStream(&near);
    f = (f + 1) % frames;
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

// Mono: libspeexdsp's echo canceller and preprocessor take one channel.
void BM_SpeexEchoAndPreprocessor(benchmark::State& state) {
  const int rate = state.range(0);
  const kiv_test::EchoScenario& s = Scenario(rate);
  if (s.far.empty()) return state.SkipWithError("no material");
  const int n = rate / 100;
  // The filter length is given in samples, so 1024 covers 64 ms of echo at 16 kHz and about 21 ms
  // at 48 kHz.
  SpeexEchoState* echo = speex_echo_state_init(n, 1024);
  int sample_rate = rate, on = 1;
  // speex_echo_state_init takes no sample rate, so it has to be told separately.
  speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &sample_rate);
  SpeexPreprocessState* preprocess = speex_preprocess_state_init(n, rate);
  // Ties the preprocessor to the canceller so that it can suppress the echo left over. It keeps
  // using `echo` from here on, which is why the preprocessor is destroyed first below.
  speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
  speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_AGC, &on);
  const size_t frames = s.far.size() / n;
  std::vector<int16_t> out(n);
  size_t f = 0;
  for (auto _ : state) {
    // The result lands in `out`, so near and far stay unchanged and need no copy; the preprocessor
    // then works on `out` in place.
    speex_echo_cancellation(echo, &s.near[f * n], &s.far[f * n], out.data());
    speex_preprocess_run(preprocess, out.data());
    f = (f + 1) % frames;
  }
  speex_preprocess_state_destroy(preprocess);
  speex_echo_state_destroy(echo);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

BENCHMARK(BM_NoiseSuppressionInModule)
    ->ArgNames({"rate", "policy"})
    ->Args({16000, 1})->Args({16000, 3})->Args({48000, 1})->Args({48000, 3});
BENCHMARK(BM_SpeexDenoise)->ArgName("rate")->Arg(16000)->Arg(48000);
// A single iteration is enough, as every pass starts from new suppressor states and the same
// material.
BENCHMARK(BM_SnrSideBySide)
    ->ArgNames({"rate", "pink"})
    ->Args({16000, 0})->Args({16000, 1})->Args({48000, 0})->Args({48000, 1})
    ->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TransientSuppressor48kHz);
BENCHMARK(BM_WholeChainInModule)->ArgNames({"rate", "channels"})->Args({48000, 2})->Args({16000, 1});
BENCHMARK(BM_SpeexEchoAndPreprocessor)->ArgName("rate")->Arg(48000)->Arg(16000);

}  // namespace
}  // namespace webrtc
