// ProcessStream + ProcessReverseStream per 10 ms frame, pass-through and with
// the built submodules on (voice detection, level estimator, high-pass
// filter), beside a plain deinterleave-copy-interleave loop of the same frame.
// Reported as times faster than real time. Arguments: rate, channels.

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/level_estimator.h"
#include "webrtc/modules/audio_processing/voice_detection.h"

namespace webrtc {
namespace {

// Drives an audio processing module with one render and one capture frame per iteration, and
// compares it with a bare format conversion of the same two frames. Frames are filled once with a
// fixed pattern before timing and then processed in place again and again. RunApm is the common
// body of the pass-through and submodule runs, which differ only in the flag given to MakeApm. A
// last benchmark feeds render frames alone and keeps the slowest single call.
void Fill(AudioFrame* frame, int rate, size_t channels) {
  std::vector<int16_t> samples(rate / 100 * channels);
  // The arithmetic is in size_t and the cast brings it back to signed: i = 0 gives 0 - 2000, which
  // wraps, and its low 16 bits read as -2000. i = 100 gives 3700 - 2000 = 1700. Values stay within
  // -2000 to 1999.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 37 % 4000 - 2000);
  frame->UpdateFrame(0, samples.data(), rate / 100, rate, AudioFrame::kNormalSpeech,
                     AudioFrame::kVadUnknown, channels);
}

// With the flag false the module is returned just as Create made it, which is the pass-through
// case.
rtc::scoped_refptr<AudioProcessing> MakeApm(bool submodules_on) {
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  if (submodules_on) {
    AudioProcessing::Config config;
    config.high_pass_filter.enabled = true;
    apm->ApplyConfig(config);
    // These two are switched on through their own interfaces, while the high-pass filter goes
    // through the config.
    apm->voice_detection()->Enable(true);
    apm->level_estimator()->Enable(true);
  }
  return apm;
}

void RunApm(benchmark::State& state, bool submodules_on) {
  const int rate = state.range(0);
  const size_t channels = state.range(1);
  rtc::scoped_refptr<AudioProcessing> apm = MakeApm(submodules_on);
  AudioFrame capture, render;
  Fill(&capture, rate, channels);
  Fill(&render, rate, channels);
  for (auto _ : state) {
    // Render goes first, then capture, so each iteration is one full 10 ms step in both
    // directions.
    apm->ProcessReverseStream(&render);
    apm->ProcessStream(&capture);
    benchmark::DoNotOptimize(capture.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_ApmPassThrough(benchmark::State& state) { RunApm(state, false); }
void BM_ApmBuiltSubmodules(benchmark::State& state) { RunApm(state, true); }

// The reference: both frames deinterleaved to float, copied, interleaved back.
void BM_DeinterleaveCopyInterleave(benchmark::State& state) {
  const int rate = state.range(0);
  const size_t channels = state.range(1);
  const size_t frames = rate / 100;
  AudioFrame capture, render;
  Fill(&capture, rate, channels);
  Fill(&render, rate, channels);
  // Sized and allocated once: 48000 Hz stereo needs 480 * 2 = 960 floats in each.
  std::vector<float> planar(frames * channels), copy(frames * channels);
  for (auto _ : state) {
    for (AudioFrame* frame : {&render, &capture}) {
      int16_t* data = frame->mutable_data();
      for (size_t c = 0; c < channels; ++c) {
        // Channel c occupies a run of its own in planar. With 480 frames, the right sample of
        // frame 2 moves from data[5] to planar[482].
        for (size_t i = 0; i < frames; ++i) planar[c * frames + i] = data[i * channels + c];
      }
      std::copy(planar.begin(), planar.end(), copy.begin());
      for (size_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < frames; ++i) {
          // A float holds each 16-bit integer exactly, so the frame comes back unchanged and
          // iterations see the same data.
          data[i * channels + c] = static_cast<int16_t>(copy[c * frames + i]);
        }
      }
    }
    benchmark::DoNotOptimize(capture.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

// The longest render call while capture stalls: every 100th render frame
// finds its queues full and drains them itself.
void BM_LongestRenderCallWhileCaptureStalls(benchmark::State& state) {
  rtc::scoped_refptr<AudioProcessing> apm = MakeApm(true);
  AudioFrame render;
  Fill(&render, 48000, 2);
  // Starts at zero for each run of the function, so the maximum covers that run's iterations only.
  double longest_us = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // ProcessStream is never called on this module; that is what plays the stalled capture side.
    apm->ProcessReverseStream(&render);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    // An average would hide a rare slow call among many quick ones, so the largest value is kept
    // and reported as a counter.
    longest_us = std::max(longest_us, us);
  }
  state.counters["longest_render_us"] = longest_us;
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

// Carries its own leading arrow, so it follows BENCHMARK(...) directly. The pairs match range(0)
// and range(1): rate, then channels.
#define RATES_AND_CHANNELS ->Args({16000, 1})->Args({16000, 2})->Args({48000, 1})->Args({48000, 2})
BENCHMARK(BM_ApmPassThrough) RATES_AND_CHANNELS;
BENCHMARK(BM_ApmBuiltSubmodules) RATES_AND_CHANNELS;
BENCHMARK(BM_DeinterleaveCopyInterleave) RATES_AND_CHANNELS;
BENCHMARK(BM_LongestRenderCallWhileCaptureStalls);

}  // namespace
}  // namespace webrtc
