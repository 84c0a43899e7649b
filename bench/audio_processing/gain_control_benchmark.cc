// The gain control per 10 ms frame through the audio processing module, in
// each mode at 16 and 48 kHz (three bands of 160), beside the module with the
// gain control off and beside speex_preprocess_run with only its AGC on over
// the same speech (the full-band frame: speex does not split bands). The
// experimental chain (the analog AGC manager with its loudness estimate
// driving the gain control in fixed digital mode) beside fixed digital alone.

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "test/support/audio_material.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/system_wrappers/include/option_map.h"

namespace {

constexpr int kOff = -1;
constexpr int kExperimental = 3;

const std::vector<int16_t>& Speech(int rate) {
  static std::vector<int16_t>* speech16 = nullptr;
  static std::vector<int16_t>* speech48 = nullptr;
  std::vector<int16_t>*& s = rate == 16000 ? speech16 : speech48;
  if (s == nullptr) {
    s = new std::vector<int16_t>(
        kiv_test::EspeakSpeech(rate, "this is a test of the gain control, please hold the line"));
  }
  return *s;
}

// mode: a GainControl mode, kOff, or kExperimental.
void BM_ModuleGainControl(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int rate = static_cast<int>(state.range(1));
  const size_t length = rate / 100;
  const std::vector<int16_t>& speech = Speech(rate);
  if (speech.size() < length * 10) {
    state.SkipWithError("espeak-ng gave no speech");
    return;
  }
  webrtc::OptionConfig options;
  webrtc::ExperimentalAgcOption* experimental = new webrtc::ExperimentalAgcOption();
  experimental->enabled = mode == kExperimental;
  options.Set(experimental);
  webrtc::SetOptionMapValue("enable_new_agc", mode == kExperimental ? "true" : "");
  rtc::scoped_refptr<webrtc::AudioProcessing> apm = webrtc::AudioProcessing::Create(options);
  webrtc::AudioProcessing::Config config;
  config.residual_echo_detector.enabled = false;
  apm->ApplyConfig(config);
  webrtc::GainControl* agc = apm->gain_control();
  if (mode != kOff) {
    if (mode != kExperimental) agc->set_mode(mode);
    agc->set_enabled(true);
  }
  const size_t frames = speech.size() / length;
  webrtc::AudioFrame frame;
  int level = 127;
  size_t n = 0;
  for (auto _ : state) {
    frame.UpdateFrame(0, &speech[n * length], length, rate, webrtc::AudioFrame::kNormalSpeech,
                      webrtc::AudioFrame::kVadUnknown, 1);
    agc->set_stream_analog_level(level);
    apm->ProcessStream(&frame);
    level = agc->analog_level();
    benchmark::DoNotOptimize(frame.data());
    n = (n + 1) % frames;
  }
  webrtc::SetOptionMapValue("enable_new_agc", "");
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_SpeexAgc(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const size_t length = rate / 100;
  const std::vector<int16_t>& speech = Speech(rate);
  if (speech.size() < length * 10) {
    state.SkipWithError("espeak-ng gave no speech");
    return;
  }
  SpeexPreprocessState* preprocess = speex_preprocess_state_init(length, rate);
  int off = 0, on = 1;
  speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_DENOISE, &off);
  speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_AGC, &on);
  const size_t frames = speech.size() / length;
  std::vector<int16_t> buffer(length);
  size_t frame = 0;
  for (auto _ : state) {
    std::copy(&speech[frame * length], &speech[frame * length] + length, buffer.begin());
    speex_preprocess_run(preprocess, buffer.data());
    benchmark::DoNotOptimize(buffer.data());
    frame = (frame + 1) % frames;
  }
  speex_preprocess_state_destroy(preprocess);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

}  // namespace

// Modes: -1 gain control off, 0 adaptive analog, 1 adaptive digital, 2 fixed
// digital, 3 the experimental chain.
BENCHMARK(BM_ModuleGainControl)
    ->ArgNames({"mode", "rate"})
    ->ArgsProduct({{kOff, 0, 1, 2, kExperimental}, {16000, 48000}});
BENCHMARK(BM_SpeexAgc)->ArgName("rate")->Arg(16000)->Arg(48000);
