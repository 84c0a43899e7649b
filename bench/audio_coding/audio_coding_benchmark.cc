// Each resampler benchmark converts one 10 ms block of interleaved 16-bit
// noise per iteration, reported as times faster than real time (bench/support).
// Ours: ChannelPushResampler and FixedRatioResampler; references: libsoxr's
// soxr_process and libswresample's swr_convert, same rates, channels and
// blocks.

#include <stdint.h>

#include <random>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"
#include "webrtc/common_audio/resampler/fixed_ratio_resampler.h"
#include "webrtc/common_audio/resampler/sinc_resampler_convolve.h"
#include "webrtc/system_wrappers/include/aligned_malloc.h"
#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_encoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <soxr.h>
}

namespace {

// Times rate converters, a comfort noise encoder and a convolution kernel on fixed, repeatable
// input. The benchmarks build their converter, input and output buffers before the timed loop, so
// the loop holds little but the call being measured. A fixed seed gives rival converters identical
// samples for the same rate and channel count. The four resampler benchmarks read input rate,
// output rate and channels from the benchmark arguments, and report 0.01 s of audio per iteration
// to the shared helper. The convolution benchmark reports plain time under a label instead.
std::vector<int16_t> Noise(size_t samples) {
  std::mt19937 generator(7);
  std::normal_distribution<double> normal(0, 3000);
  std::vector<int16_t> noise(samples);
  for (int16_t& sample : noise)
    sample = static_cast<int16_t>(normal(generator));
  return noise;
}

// Lengths given to Resample count samples over both channels together: 48000 to 16000 stereo
// passes 960 in and 320 out. The soxr and swresample calls count per channel instead.
void BM_PushResampler(benchmark::State& state) {
  const int in_hz = static_cast<int>(state.range(0));
  const int out_hz = static_cast<int>(state.range(1));
  const size_t channels = static_cast<size_t>(state.range(2));
  webrtc::ChannelPushResampler resampler;
  // Runs once before the loop, so whatever it sets up stays out of the measured time.
  resampler.InitializeIfNeeded(in_hz, out_hz, channels);
  const std::vector<int16_t> in = Noise(in_hz / 100 * channels);
  std::vector<int16_t> out(out_hz / 100 * channels);
  for (auto _ : state) {
    resampler.Resample(in.data(), in.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_Soxr(benchmark::State& state) {
  const int in_hz = static_cast<int>(state.range(0));
  const int out_hz = static_cast<int>(state.range(1));
  const unsigned channels = static_cast<unsigned>(state.range(2));
  soxr_error_t error = nullptr;
  // Interleaved 16-bit on both sides, so the library's own sample conversion is part of the
  // measured time.
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // One thread, which keeps the comparison with the other converters per core.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_t soxr = soxr_create(in_hz, out_hz, channels, &error, &io, &quality, &runtime);
  // soxr_create reports failure through this string, which then becomes the skip message.
  if (error) {
    state.SkipWithError(error);
    return;
  }
  const std::vector<int16_t> in = Noise(in_hz / 100 * channels);
  // Twice the nominal block, because a streaming converter may hand out uneven amounts per call:
  // for 16000 Hz mono that is room for 320 samples where 160 are expected on average.
  std::vector<int16_t> out(2 * out_hz / 100 * channels);
  for (auto _ : state) {
    size_t done = 0;
    soxr_process(soxr, in.data(), in_hz / 100, nullptr, out.data(), out.size() / channels, &done);
    benchmark::DoNotOptimize(done);
  }
  soxr_delete(soxr);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_Swresample(benchmark::State& state) {
  const int in_hz = static_cast<int>(state.range(0));
  const int out_hz = static_cast<int>(state.range(1));
  const int channels = static_cast<int>(state.range(2));
  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels);
  SwrContext* swr = nullptr;
  // The output side comes first in this call, then the input side. A failed allocation returns a
  // negative value and the short circuit keeps swr_init from running without a context.
  if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, out_hz, &layout, AV_SAMPLE_FMT_S16,
                          in_hz, 0, nullptr) < 0 ||
      swr_init(swr) < 0) {
    state.SkipWithError("swr_init failed");
    return;
  }
  const std::vector<int16_t> in = Noise(in_hz / 100 * channels);
  std::vector<int16_t> out(2 * out_hz / 100 * channels);
  for (auto _ : state) {
    // Packed formats use a single plane, so one pointer per side is enough even for stereo.
    const uint8_t* in_planes[] = {reinterpret_cast<const uint8_t*>(in.data())};
    uint8_t* out_planes[] = {reinterpret_cast<uint8_t*>(out.data())};
    // Both counts are per channel: 48000 to 16000 stereo offers 640 / 2 = 320 places and feeds
    // 480.
    benchmark::DoNotOptimize(swr_convert(swr, out_planes, static_cast<int>(out.size()) / channels,
                                         in_planes, in_hz / 100));
  }
  swr_free(&swr);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_FixedRatioResampler(benchmark::State& state) {
  const int in_hz = static_cast<int>(state.range(0));
  const int out_hz = static_cast<int>(state.range(1));
  const size_t channels = static_cast<size_t>(state.range(2));
  webrtc::FixedRatioResampler resampler;
  resampler.Reset(in_hz, out_hz, channels);
  const std::vector<int16_t> in = Noise(in_hz / 100 * channels);
  std::vector<int16_t> out(out_hz / 100 * channels);
  size_t out_length = 0;
  for (auto _ : state) {
    // Takes the output capacity as well as a place for the length, which is not read afterwards.
    resampler.Push(in.data(), in.size(), out.data(), out.size(), &out_length);
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

// Begins without an arrow, so it has to follow "->" at the place of use. Rates in a new case
// should be multiples of 100, since the blocks are sized by rate / 100.
#define RESAMPLER_CASES                                                              \
  Args({48000, 16000, 1})->Args({16000, 48000, 1})->Args({48000, 16000, 2})->Args( \
      {16000, 48000, 2})
BENCHMARK(BM_PushResampler)->RESAMPLER_CASES;
BENCHMARK(BM_Soxr)->RESAMPLER_CASES;
BENCHMARK(BM_Swresample)->RESAMPLER_CASES;
BENCHMARK(BM_FixedRatioResampler)->Args({48000, 16000, 1});

// One 10 ms block of 16 kHz noise per iteration, a SID every 100 ms.
void BM_SidEncode(benchmark::State& state) {
  webrtc::ComfortNoiseEncoder encoder(16000, 100, static_cast<int>(state.range(0)));
  // One second of noise, which is 100 blocks of 160 samples.
  const std::vector<int16_t> noise = Noise(16000);
  rtc::Buffer out;
  size_t block = 0;
  for (auto _ : state) {
    out.Clear();
    // The third argument is true for block 0 only, so on the first iteration and then once per
    // 100.
    encoder.Encode(&noise[block * 160], 160, block == 0, &out);
    // Wraps after block 99, whose samples 15840 to 15999 are the last in the vector.
    block = (block + 1) % 100;
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_SidEncode)->Arg(8)->Arg(12);

}  // namespace

namespace {

// The sinc resampler's inner product in its two forms, on the same inputs.
void BM_SincConvolve(benchmark::State& state) {
  const webrtc::SincConvolveFunction convolve =
      state.range(0) ? webrtc::SincResamplerConvolveSse2 : webrtc::SincResamplerConvolveC;
  // Two kernels of 32 floats in one allocation. The second starts 128 bytes in, so it shares the
  // 16-byte alignment that aligned SSE loads require.
  std::unique_ptr<float[], webrtc::AlignedFreeDeleter> kernels(
      webrtc::AlignedMalloc<float>(64 * sizeof(float), 16));
  // One float more than a kernel's 32: starting at input + 1 leaves exactly 32 to read, and the
  // start is one float off the array's own beginning.
  float input[33];
  for (int i = 0; i < 64; ++i)
    kernels[i] = 0.01f * (i % 7);
  for (int i = 0; i < 33; ++i)
    input[i] = 100.0f * (i % 5);
  for (auto _ : state)
    benchmark::DoNotOptimize(convolve(input + 1, kernels.get(), kernels.get() + 32, 0.25));
  state.SetLabel(state.range(0) ? "sse2" : "portable");
}
BENCHMARK(BM_SincConvolve)->Arg(0)->Arg(1);

}  // namespace
