// The fixed-point gain control core per 10 ms frame in each mode, at 16 kHz
// (one band) and 48 kHz (three bands of 160), beside speex_preprocess_run with
// only its AGC on over the same speech (the full-band frame: speex does not
// split bands). The module's gain control submodule is not wired to the core
// yet, so this measures the core alone.

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "test/support/audio_material.h"
#include "webrtc/modules/audio_processing/agc/agc_instance.h"

namespace {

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

void BM_FixedPointAgc(benchmark::State& state) {
  const int16_t mode = static_cast<int16_t>(state.range(0));
  const int rate = static_cast<int>(state.range(1));
  const size_t band_count = rate == 48000 ? 3 : 1;
  const std::vector<int16_t>& speech = Speech(rate);
  if (speech.size() < 160 * band_count * 10) {
    state.SkipWithError("espeak-ng gave no speech");
    return;
  }
  webrtc::AgcInstancePtr agc(webrtc::AgcCreate());
  webrtc::AgcInit(agc.get(), 0, 255, mode, rate);
  const size_t frames = speech.size() / (160 * band_count);
  int16_t bands_data[3][160];
  int16_t* bands[3] = {bands_data[0], bands_data[1], bands_data[2]};
  const int16_t* in[3] = {bands_data[0], bands_data[1], bands_data[2]};
  int32_t level = 127;
  size_t frame = 0;
  for (auto _ : state) {
    for (size_t b = 0; b < band_count; ++b) {
      const int16_t* src = &speech[(frame * band_count + b) * 160];
      std::copy(src, src + 160, bands_data[b]);
    }
    int32_t virtual_level = 0;
    if (mode == webrtc::kAgcModeAdaptiveDigital)
      webrtc::AgcVirtualMic(agc.get(), bands, band_count, 160, level, &virtual_level);
    else if (mode == webrtc::kAgcModeAdaptiveAnalog)
      webrtc::AgcAnalyzeMic(agc.get(), bands, band_count, 160);
    uint8_t warning = 0;
    int32_t level_out = level;
    webrtc::AgcProcess(agc.get(), in, band_count, 160, bands, level, &level_out, 0, &warning);
    level = level_out;
    benchmark::DoNotOptimize(bands_data);
    frame = (frame + 1) % frames;
  }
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

BENCHMARK(BM_FixedPointAgc)
    ->ArgNames({"mode", "rate"})
    ->ArgsProduct({{1, 2, 3}, {16000, 48000}});
BENCHMARK(BM_SpeexAgc)->ArgName("rate")->Arg(16000)->Arg(48000);
