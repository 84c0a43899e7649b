// The audio device's 10 ms roads and the frame arithmetic they run, each
// beside the plain reference it competes with, as times faster than real time.

#include <string.h>

#include <algorithm>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/audio/utility/remix_and_scale.h"
#include "webrtc/modules/audio_device/audio_device_buffer.h"

namespace webrtc {
namespace {

// Measures the capture and playout passes of an audio device buffer, then frame mixing, scaling
// and down-mixing, with simple loops or memcpy as yardsticks. The device passes run against a
// transport and an observer that do almost nothing, so the time is mainly the buffer's own.
// TappedBuffer wires these together once, and each pass then moves one 10 ms block per iteration.
// The arithmetic benchmarks draw on one deterministic noise generator, so a library routine and
// its plain rival start from the same samples.
constexpr size_t kCaptureSamples = 480;  // 10 ms, 48 kHz mono
constexpr size_t kPlayoutSamples = 160;  // 10 ms, 16 kHz mono
constexpr size_t kStereoSamplesPerChannel = 480;  // 10 ms, 48 kHz stereo

// Stands in for the engine behind the buffer. Its one frame is built in the constructor and lent
// out by pointer, so no frame is built during the timed passes.
class NoOpTransport : public AudioTransport {
 public:
  NoOpTransport() {
    std::vector<int16_t> samples(kCaptureSamples, 100);
    frame_.UpdateFrame(0, samples.data(), kCaptureSamples, 48000, AudioFrame::kNormalSpeech,
                       AudioFrame::kVadActive, 1);
  }
  int32_t RecordedDataIsAvailable(const void*, size_t, size_t, size_t, uint32_t, uint32_t,
                                  int32_t, uint32_t, bool, uint32_t& level) override {
    level = 0;
    return 0;
  }
  // This getter and the next return the same object, so a write through one pointer shows through
  // the other. The transport keeps ownership.
  AudioFrame* GetPublishAudioFrame() override { return &frame_; }
  AudioFrame* GetCaptureTapAudioFrame() override { return &frame_; }
  void SetExternalPcmRecording(bool) override {}
  void PushCaptureData(int, const void*, int, int, size_t, size_t) override {}
  int32_t NeedMorePlayData(size_t samples_per_channel, size_t, size_t channels, uint32_t,
                           void* samples, size_t& written, int64_t*, int64_t*) override {
    // Delivers silence. The size is in bytes: 160 mono samples make 320.
    memset(samples, 0, samples_per_channel * channels * sizeof(int16_t));
    // Counted per channel, not in bytes or in samples over all channels. The two time outputs are
    // left unwritten.
    written = samples_per_channel;
    return 0;
  }

 private:
  AudioFrame frame_;
};

// The render and volume callbacks hand their argument to DoNotOptimize, so the value has to be
// really produced; the capture callback is empty.
class NoOpTap : public AudioDeviceDataObserver {
 public:
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t* samples, size_t, size_t, size_t, uint32_t) override {
    benchmark::DoNotOptimize(samples);
  }
  void OnVolumeData(int level, uint32_t, bool) override { benchmark::DoNotOptimize(level); }
};

// Declaration order matters: members are destroyed in reverse, so buffer goes first, while the
// transport and tap it was given pointers to still exist.
struct TappedBuffer {
  TappedBuffer() {
    // These formats must agree with kCaptureSamples and kPlayoutSamples: 48000 / 100 = 480 and
    // 16000 / 100 = 160. Changing one without the other would make a block something else than 10
    // ms.
    buffer.SetRecordingSampleRate(48000);
    buffer.SetRecordingChannels(1);
    buffer.SetPlayoutSampleRate(16000);
    buffer.SetPlayoutChannels(1);
    buffer.RegisterAudioCallback(&transport);
    // One tap object takes all six observer types.
    for (int type : {PUB_OBSERVER, SUB_OBSERVER, RAW_DATA_OBSERVER, VOLUME_DATA_OBSERVER,
                     CAPTURE_DATA_OBSERVER_INNER, RENDER_DATA_OBSERVER_INNER}) {
      buffer.RegistDataOberver(type, &tap, false);
    }
  }
  NoOpTransport transport;
  NoOpTap tap;
  AudioDeviceBuffer buffer;
};

void BM_CapturePassWithSixTaps(benchmark::State& state) {
  TappedBuffer tapped;
  std::vector<int16_t> block(kCaptureSamples, 7);
  for (auto _ : state) {
    // Store comes before deliver, as the delivery takes no samples of its own and works on what
    // was stored.
    tapped.buffer.StoreCapturedAudio(block.data(), kCaptureSamples);
    tapped.buffer.DeliverCapturedAudio();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_CapturePassWithSixTaps);

void BM_MemcpyCaptureBlock(benchmark::State& state) {
  std::vector<int16_t> source(kCaptureSamples, 7);
  std::vector<int16_t> destination(kCaptureSamples);
  for (auto _ : state) {
    // 480 samples of two bytes, so 960 bytes per iteration: the bare cost of moving a capture
    // block.
    memcpy(destination.data(), source.data(), kCaptureSamples * sizeof(int16_t));
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_MemcpyCaptureBlock);

void BM_PullPass(benchmark::State& state) {
  TappedBuffer tapped;
  // Only the pull is timed; the played samples are not fetched out of the buffer afterwards.
  for (auto _ : state) tapped.buffer.PullPlayoutAudio(kPlayoutSamples);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_PullPass);

void BM_MemcpyPlayoutBlock(benchmark::State& state) {
  std::vector<int16_t> source(kPlayoutSamples, 7);
  std::vector<int16_t> destination(kPlayoutSamples);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), kPlayoutSamples * sizeof(int16_t));
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_MemcpyPlayoutBlock);

// A linear congruential generator with a fixed start value, so repeated calls return equal
// vectors. Values spread over the whole 16-bit range, which makes the clamps in the arithmetic
// benchmarks take effect.
std::vector<int16_t> StereoNoise() {
  std::vector<int16_t> samples(2 * kStereoSamplesPerChannel);
  uint32_t state = 12345;
  for (int16_t& sample : samples) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, which the generator depends on; with a
    // signed type the overflow would be undefined.
    state = state * 1664525u + 1013904223u;
    // Takes the upper half, since the low bits of such a generator repeat with short periods.
    sample = static_cast<int16_t>(state >> 16);
  }
  return samples;
}

void StereoFrame(AudioFrame* frame) {
  const std::vector<int16_t> samples = StereoNoise();
  // The length is per channel: 480 with 2 channels covers the 960 samples of the vector.
  frame->UpdateFrame(0, samples.data(), kStereoSamplesPerChannel, 48000,
                     AudioFrame::kNormalSpeech, AudioFrame::kVadActive, 2);
}

void BM_MixFrameInto(benchmark::State& state) {
  AudioFrame add;
  AudioFrame result;
  StereoFrame(&add);
  StereoFrame(&result);
  for (auto _ : state) {
    // Adds into result in place, and result is carried over to the next iteration rather than
    // refilled.
    AudioFrameOps::MixFrameInto(add, &result);
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_MixFrameInto);

void BM_PlainSaturatingAdd(benchmark::State& state) {
  const std::vector<int16_t> add = StereoNoise();
  std::vector<int16_t> result = StereoNoise();
  for (auto _ : state) {
    for (size_t i = 0; i < result.size(); ++i) {
      // Widened to 32 bits first, as two 16-bit samples can add up to anything from -65536 to
      // 65534.
      const int32_t sum = int32_t{result[i]} + add[i];
      // Clamped before the narrowing cast: 20000 + 20000 = 40000 becomes 32767, where a bare cast
      // would wrap to -25536.
      result[i] = static_cast<int16_t>(std::min(32767, std::max(-32768, sum)));
    }
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_PlainSaturatingAdd);

void BM_ScaleWithPercent(benchmark::State& state) {
  std::vector<int16_t> samples = StereoNoise();
  for (auto _ : state) {
    // Scales in place. The length is the count over both channels, 960.
    ScaleWithPercent(samples.data(), samples.size(), 150);
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_ScaleWithPercent);

void BM_PlainQ15Scale(benchmark::State& state) {
  std::vector<int16_t> samples = StereoNoise();
  const int32_t fraction = 16572;
  for (auto _ : state) {
    for (int16_t& sample : samples) {
      // The gain is 1 + 16572 / 32768, about 1.506. For 10000 the product 165720000 shifted by 15
      // gives 5057, and adding the sample gives 15057. The largest product, 16572 * 32768, still
      // fits in 32 bits; 30000 would reach 45172 and is clamped below.
      const int32_t scaled = ((fraction * sample) >> 15) + sample;
      sample = static_cast<int16_t>(std::min(32767, std::max(-32768, scaled)));
    }
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_PlainQ15Scale);

// Down-mix at the same rate: the resampler copies, so this competes with a
// plain loop averaging each pair.
void BM_RemixAndResampleStereoToMono(benchmark::State& state) {
  const std::vector<int16_t> source = StereoNoise();
  ChannelPushResampler resampler;
  AudioFrame destination;
  // The destination's rate and channel count describe the wanted output, so they are set before
  // the first call.
  destination.sample_rate_hz_ = static_cast<int>(state.range(0));
  destination.num_channels_ = 1;
  for (auto _ : state) {
    RemixAndResample(source.data(), kStereoSamplesPerChannel, 2, 48000, &resampler, &destination);
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
// The source is 48000 Hz in both runs: the first only down-mixes, the second converts the rate by
// 3 to 1 as well.
BENCHMARK(BM_RemixAndResampleStereoToMono)->Arg(48000)->Arg(16000);

void BM_PlainStereoAverage(benchmark::State& state) {
  const std::vector<int16_t> source = StereoNoise();
  std::vector<int16_t> destination(kStereoSamplesPerChannel);
  for (auto _ : state) {
    for (size_t i = 0; i < kStereoSamplesPerChannel; ++i) {
      // The mean of two 16-bit values fits in 16 bits, so no clamp is needed. The shift rounds
      // down: 3 and 4 give 3, while -3 and -4 give -4.
      destination[i] = static_cast<int16_t>((int32_t{source[2 * i]} + source[2 * i + 1]) >> 1);
    }
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_PlainStereoAverage);

}  // namespace
}  // namespace webrtc
