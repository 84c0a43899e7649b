/*
 * Times signal-processing kernels (transforms, resamplers, maximum, correlation and voice activity
 * detection) on seeded noise, with plain loops and libspeexdsp as references. Input and state are
 * built before the timed loop, which then runs the kernel and passes its result to DoNotOptimize
 * so the work can't be dropped. The benchmark argument is a size, an order or a sample rate, or it
 * picks which implementation runs. Benchmarks that call dispatched fixed-point kernels run
 * SigProcInit first. The one global changed here is CpuHasFeature, which is restored before
 * timing. Resamplers and the detector work on 10 ms blocks and report a real-time factor.
 */
#include <math.h>
#include <speex/speex_resampler.h>

#include <complex>
#include <random>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/common_audio/fft128.h"
#include "webrtc/common_audio/real_dft_float.h"
#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"
#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/common_audio/vad/vad_core.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {
namespace {

// The fixed seed gives the same samples on each call with the same n, so variants of a benchmark
// see equal input.
std::vector<float> FloatNoise(size_t n) {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-1, 1);
  std::vector<float> x(n);
  for (float& v : x)
    v = value(random);
  return x;
}

std::vector<int16_t> ShortNoise(size_t n) {
  std::mt19937 random(2);
  // Staying within 20000 of zero keeps the cast to int16_t lossless and bounds the products in the
  // correlation loop further down.
  std::uniform_int_distribution<int> value(-20000, 20000);
  std::vector<int16_t> x(n);
  for (int16_t& v : x)
    v = static_cast<int16_t>(value(random));
  return x;
}

// The reference: a plain iterative radix-2 complex FFT of n points in float
// with precomputed twiddles, over real input.
class PlainFft {
 public:
  // n must be a power of two, because the bit reversal and the doubling stages rely on it. Half a
  // turn of twiddles is enough: the other half differs in sign, which the butterfly's subtraction
  // supplies.
  explicit PlainFft(size_t n) : n_(n), twiddles_(n / 2), data_(n) {
    for (size_t k = 0; k < n / 2; ++k)
      twiddles_[k] = std::polar(1.0f, static_cast<float>(-2 * M_PI * k / n));
  }
  // The input is copied in on each run, since the transform overwrites data_; x stays intact, and
  // the copy counts towards the time.
  void Run(const float* x) {
    for (size_t i = 0; i < n_; ++i)
      data_[i] = x[i];
    // j follows i as its bit-reversed counterpart by adding one from the top bit down. For n = 8,
    // i = 1..7 gives j = 4, 2, 6, 1, 5, 3, 7. Swapping when i < j exchanges a pair once, here 1
    // with 4 and 3 with 6; without the test the second visit would undo it.
    for (size_t i = 1, j = 0; i < n_; ++i) {
      size_t bit = n_ >> 1;
      for (; j & bit; bit >>= 1)
        j ^= bit;
      j ^= bit;
      if (i < j)
        std::swap(data_[i], data_[j]);
    }
    for (size_t len = 2; len <= n_; len <<= 1) {
      // One table serves all stages by striding through it: for n = 8 and len = 4 the step is 2,
      // so k = 1 reads twiddles_[2], which is -i.
      const size_t step = n_ / len;
      for (size_t i = 0; i < n_; i += len) {
        for (size_t k = 0; k < len / 2; ++k) {
          const std::complex<float> v = data_[i + k + len / 2] * twiddles_[k * step];
          // The difference has to be stored first, because the next line overwrites the data_[i +
          // k] it needs.
          data_[i + k + len / 2] = data_[i + k] - v;
          data_[i + k] += v;
        }
      }
    }
    benchmark::DoNotOptimize(data_.data());
  }

 private:
  size_t n_;
  std::vector<std::complex<float>> twiddles_;
  std::vector<std::complex<float>> data_;
};

void BM_PlainRadix2Fft(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  PlainFft fft(n);
  const std::vector<float> x = FloatNoise(n);
  for (auto _ : state)
    fft.Run(x.data());
}
BENCHMARK(BM_PlainRadix2Fft)->Arg(128)->Arg(256)->Arg(512)->Arg(1024);

int NoFeatures(int) {
  return 0;
}

void BM_Fft128(benchmark::State& state) {
  // The path is chosen at construction from the feature query.
  const CpuInfoFunction saved = CpuHasFeature;
  if (state.range(0) == 0)
    CpuHasFeature = &NoFeatures;
  const Fft128 fft;
  // Put back right after construction, so the timed loop and later benchmarks see the real feature
  // query again.
  CpuHasFeature = saved;
  std::vector<float> x = FloatNoise(128);
  for (auto _ : state) {
    fft.Forward(x.data());
    benchmark::DoNotOptimize(x.data());
  }
  state.SetLabel(state.range(0) ? "sse2" : "portable");
}
BENCHMARK(BM_Fft128)->Arg(0)->Arg(1);

void BM_RealDftFloat(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  // `ip` and `w` live across iterations, so anything the transform keeps in them is set up at most
  // once and not paid for repeatedly.
  std::vector<size_t> ip(SigProcRealDftIpSize(n), 0);
  std::vector<float> w(n / 2);
  std::vector<float> x = FloatNoise(n);
  for (auto _ : state) {
    SigProcRealDftFloat(n, 1, x.data(), ip.data(), w.data());
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_RealDftFloat)->Arg(128)->Arg(256)->Arg(512);

void BM_FixedRealFft(benchmark::State& state) {
  SigProcInit();
  const int order = static_cast<int>(state.range(0));
  SigProcRealFft* fft = SigProcRealFftCreate(order);
  const std::vector<int16_t> x = ShortNoise(size_t{1} << order);
  // A real transform of 2^order points yields 2^(order - 1) + 1 complex bins of two values: 65
  // bins, or 130 values, for order 7. That is where the extra 2 comes from.
  std::vector<int16_t> out((size_t{1} << order) + 2);
  for (auto _ : state) {
    SigProcRealForwardFft(fft, x.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  SigProcRealFftFree(fft);
}
BENCHMARK(BM_FixedRealFft)->Arg(7)->Arg(9)->Arg(10);

template <typename State, void (*Convert)(const int16_t*, int16_t*, State*, int32_t*)>
void BM_Converter(benchmark::State& state) {
  // 10 ms of input: 480 samples at 48000, 220 at 22000. The 480 output entries fit the largest
  // result, that of 16 to 48 kHz.
  const size_t in_size = static_cast<size_t>(state.range(0)) / 100;
  const std::vector<int16_t> in = ShortNoise(in_size);
  std::vector<int16_t> out(480);
  std::vector<int32_t> scratch(496);
  // One state serves the whole loop, so after the first block the filters run with history, as in
  // a continuous stream.
  State s;
  SigProcResampleReset(&s);
  for (auto _ : state) {
    Convert(in.data(), out.data(), &s, scratch.data());
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK_TEMPLATE(BM_Converter, SigProcResampleState48To16, SigProcResample48To16)->Arg(48000);
BENCHMARK_TEMPLATE(BM_Converter, SigProcResampleState16To48, SigProcResample16To48)->Arg(16000);
BENCHMARK_TEMPLATE(BM_Converter, SigProcResampleState48To8, SigProcResample48To8)->Arg(48000);
BENCHMARK_TEMPLATE(BM_Converter, SigProcResampleState22To16, SigProcResample22To16)->Arg(22000);
BENCHMARK_TEMPLATE(BM_Converter, SigProcResampleState16To22, SigProcResample16To22)->Arg(16000);
BENCHMARK_TEMPLATE(BM_Converter, SigProcResampleState22To8, SigProcResample22To8)->Arg(22000);
BENCHMARK_TEMPLATE(BM_Converter, SigProcResampleState8To22, SigProcResample8To22)->Arg(8000);

// libspeexdsp at quality 3 on the same 10 ms of input.
void BM_Speex(benchmark::State& state) {
  const int in_rate = static_cast<int>(state.range(0));
  const int out_rate = static_cast<int>(state.range(1));
  int error = 0;
  SpeexResamplerState* speex = speex_resampler_init(1, static_cast<spx_uint32_t>(in_rate),
                                                    static_cast<spx_uint32_t>(out_rate), 3,
                                                    &error);
  const std::vector<int16_t> in = ShortNoise(static_cast<size_t>(in_rate / 100));
  std::vector<int16_t> out(static_cast<size_t>(out_rate / 100) + 16);
  for (auto _ : state) {
    // Both lengths are in-out: Speex replaces them with the samples consumed and written. They
    // have to be reset for each call, or the next one would start from the previous counts.
    spx_uint32_t in_length = static_cast<spx_uint32_t>(in.size());
    spx_uint32_t out_length = static_cast<spx_uint32_t>(out.size());
    speex_resampler_process_int(speex, 0, in.data(), &in_length, out.data(), &out_length);
    benchmark::DoNotOptimize(out.data());
  }
  speex_resampler_destroy(speex);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_Speex)
    ->Args({48000, 16000})
    ->Args({16000, 48000})
    ->Args({48000, 8000})
    ->Args({22000, 16000})
    ->Args({16000, 22000})
    ->Args({22000, 8000})
    ->Args({8000, 22000});

int16_t PlainMaxAbs(const int16_t* v, size_t n) {
  // The maximum is kept in 32 bits because the absolute value of -32768 is 32768, which int16_t
  // can't hold; the return clamps it to 32767.
  int32_t m = 0;
  for (size_t i = 0; i < n; ++i)
    m = abs(v[i]) > m ? abs(v[i]) : m;
  return static_cast<int16_t>(m > 32767 ? 32767 : m);
}

void BM_MaxAbsValue16(benchmark::State& state) {
  SigProcInit();
  const std::vector<int16_t> x = ShortNoise(480);
  const int form = static_cast<int>(state.range(0));
  for (auto _ : state) {
    int16_t m = 0;
    if (form == 0)
      m = SigProcMaxAbsValue16(x.data(), x.size());
    else if (form == 1)
      m = SigProcMaxAbsValue16C(x.data(), x.size());
    else
      m = PlainMaxAbs(x.data(), x.size());
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel(form == 0 ? "dispatched" : (form == 1 ? "portable" : "plain loop"));
}
BENCHMARK(BM_MaxAbsValue16)->Arg(0)->Arg(1)->Arg(2);

void BM_CrossCorrelation(benchmark::State& state) {
  SigProcInit();
  const std::vector<int16_t> x = ShortNoise(320);
  int32_t out[60];
  const bool plain = state.range(0) != 0;
  for (auto _ : state) {
    if (plain) {
      for (int k = 0; k < 60; ++k) {
        int32_t sum = 0;
        // Shifting each product before adding keeps the sum in range: 20000 * 20000 >> 6 is
        // 6250000, and 160 of those make 1e9. Unshifted, six such products would already overflow
        // int32_t. The highest index read is 59 + 159 = 218, inside the 320 samples.
        for (int j = 0; j < 160; ++j)
          sum += (x[static_cast<size_t>(j)] * x[static_cast<size_t>(k + j)]) >> 6;
        out[k] = sum;
      }
    } else {
      // Same work as the plain loop: 160 samples, 60 lags, a shift of 6 and a lag step of 1.
      SigProcCrossCorrelation(out, x.data(), x.data(), 160, 60, 6, 1);
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel(plain ? "plain loop" : "dispatched");
}
BENCHMARK(BM_CrossCorrelation)->Arg(0)->Arg(1);

void BM_VadProcess(benchmark::State& state) {
  VadInstance* vad = VadCreate();
  WebRtcVad_Init(vad);
  const int rate = static_cast<int>(state.range(0));
  // 10 ms of audio, 80 samples at 8000 and 480 at 48000, matching the 0.01 s reported below. The
  // frame repeats while the detector's state carries on from call to call.
  const std::vector<int16_t> frame = ShortNoise(static_cast<size_t>(rate / 100));
  for (auto _ : state)
    benchmark::DoNotOptimize(VadProcess(vad, rate, frame.data(), frame.size()));
  VadFree(vad);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_VadProcess)->Arg(8000)->Arg(48000);

}  // namespace
}  // namespace webrtc
