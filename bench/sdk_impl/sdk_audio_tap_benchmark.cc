// One delivery through the SDK core's audio tap (10 ms of 48 kHz stereo
// handed on as 16 kHz mono) beside the resampling of the same block alone,
// both as times faster than real time.

#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "ua/api/sdk_impl/audio_data_observer.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"

namespace {

constexpr size_t kSamplesPerChannel = 480;  // 10 ms at 48 kHz
constexpr size_t kChannels = 2;

std::vector<int16_t> StereoTone() {
  std::vector<int16_t> block(kSamplesPerChannel * kChannels);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>((i * 97) % 2000 - 1000);
  return block;
}

class DiscardingObserver : public AudioObserver {
 public:
  void OnAudioData(int, const int16_t* samples, int64_t, int64_t, int64_t, int64_t,
                   int32_t) override {
    benchmark::DoNotOptimize(samples);
  }
};

void BM_TapDelivery48kStereoTo16kMono(benchmark::State& state) {
  const std::vector<int16_t> block = StereoTone();
  AudioDataObserver tap(RAW_DATA_OBSERVER);
  AudioDataConfig config;
  config.sample_rate = 16000;
  config.channels = 1;
  tap.SetAudioConfig(config);
  DiscardingObserver observer;
  tap.RegistAudioObserver(&observer);
  for (auto _ : state)
    tap.OnRenderData(block.data(), kSamplesPerChannel, 2 * kChannels, kChannels, 48000);
  tap.UnRegistAudioObserver();
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_TapDelivery48kStereoTo16kMono);

// The reference: the resampler alone on the stereo block.
void BM_ChannelPushResampler48kStereoTo16k(benchmark::State& state) {
  const std::vector<int16_t> block = StereoTone();
  std::vector<int16_t> out(block.size());
  webrtc::ChannelPushResampler resampler;
  resampler.InitializeIfNeeded(48000, 16000, kChannels);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        resampler.Resample(block.data(), block.size(), out.data(), out.size()));
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_ChannelPushResampler48kStereoTo16k);

}  // namespace
