#include <stdint.h>
#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "ua/recorder/audio_file_recorder.h"
#include "ua/recorder/chunk_mix.h"
#include "ua/recorder/tap_registry_device.h"
#include "ua/recorder/ff_audio_encoder.h"
#include "ua/test/avsync_verifier/avsync_verifier.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;

// 60 s of a 440 Hz tone with a little of 1 kHz, 16-bit little endian.
const std::vector<uint8_t>& Pcm() {
  static const std::vector<uint8_t> pcm = [] {
    std::vector<uint8_t> bytes(size_t{kRate} * kSeconds * 2);
    for (size_t i = 0; i < bytes.size() / 2; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t) +
                                          2000 * std::sin(2 * M_PI * 1000 * t));
      memcpy(&bytes[2 * i], &s, 2);
    }
    return bytes;
  }();
  return pcm;
}

struct CountingSink : EncodedAudioSink {
  int OnEncodedAudio(const uint8_t* /*data*/, size_t length, int64_t /*pts*/) override {
    bytes += length;
    return 0;
  }
  size_t bytes = 0;
};

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
double ChildCpuSeconds() { return CpuSeconds(RUSAGE_CHILDREN); }

// Our encoder over 60 s (CPU time of this process).
void BM_AacEncode60s(benchmark::State& state) {
  const std::vector<uint8_t>& pcm = Pcm();
  for (auto _ : state) {
    FFAudioEncoder encoder;
    AudioEncoderConfig config;
    config.sample_rate = kRate;
    config.bitrate = 80000;
    encoder.Init(config);
    CountingSink sink;
    encoder.RegisterEncodedCallback(&sink);
    for (size_t at = 0; at + 2048 <= pcm.size(); at += 2048)
      encoder.Encode(&pcm[at], 2048, AudioPcmFormat{1, 16, kRate}, static_cast<int64_t>(at));
    benchmark::DoNotOptimize(sink.bytes);
  }
}
BENCHMARK(BM_AacEncode60s)->Unit(benchmark::kMillisecond)->Iterations(3);

// A minute of AAC recording at 64 kb/s (quality 3) as during a call: the
// PCM in 10 ms blocks into the recorder's render tap, its file thread
// mixing, encoding and writing (this process's CPU time; the feeder sleeps
// while the file thread catches up).
void BM_AacRecording60s(benchmark::State& state) {
  const std::vector<uint8_t>& pcm = Pcm();
  const auto* samples = reinterpret_cast<const int16_t*>(pcm.data());
  const size_t blocks = pcm.size() / 2 / (kRate / 100);
  kiv_test::ScopedTempDir dir;
  rtc::scoped_refptr<TapRegistryDevice> device(new rtc::RefCountedObject<TapRegistryDevice>());
  for (auto _ : state) {
    const double before = CpuSeconds(RUSAGE_SELF);
    {
      AudioFileRecorder recorder(kAudioCodecAac, kRate, 3, false, true, device.get());
      if (recorder.StartAudioRecording(dir.File("rec.aac").c_str()) != 0) {
        return state.SkipWithError("the recording did not start");
      }
      AudioDeviceDataObserver* render = device->taps.at(257);
      for (size_t b = 0; b < blocks; ++b) {
        render->OnRenderData(samples + b * (kRate / 100), kRate / 100, 2, 1, kRate);
        if (b % 16 != 15) continue;
        while (recorder.render_tap()->ring().Length() >= 3 * recorder.chunk_size())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      recorder.StopAudioRecording();
    }
    state.SetIterationTime(CpuSeconds(RUSAGE_SELF) - before);
  }
}
BENCHMARK(BM_AacRecording60s)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The reference: ffmpeg's AAC encoder on the same PCM at the bitrate in
// kb/s (80: the encoder's own, 64: the recording's), its CPU time.
void BM_FfmpegAac60s(benchmark::State& state) {
  kiv_test::ScopedTempDir dir;
  const std::string pcm_path = dir.File("pcm");
  kiv_test::WriteFileBytes(pcm_path, Pcm());
  for (auto _ : state) {
    const double before = ChildCpuSeconds();
    kiv_test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "48000", "-ac", "1",
                       "-i", pcm_path, "-c:a", "aac", "-b:a", std::to_string(state.range(0)) + "k",
                       "-f", "adts",
                       dir.File("out.aac")});
    state.SetIterationTime(ChildCpuSeconds() - before);
  }
}
BENCHMARK(BM_FfmpegAac60s)
    ->Arg(80)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The tracker on one 10 ms block at 48 kHz; share_of_10ms is its time over 10 ms.
void BM_TrackBaseFrequency48k(benchmark::State& state) {
  std::vector<int16_t> block(480);
  memcpy(block.data(), Pcm().data(), block.size() * 2);
  for (auto _ : state) {
    int bound = 480;
    benchmark::DoNotOptimize(
        AvsyncVerifier::TrackAudioBaseFrequency(block.data(), block.size(), kRate, &bound));
  }
  state.counters["share_of_10ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.01,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrackBaseFrequency48k);

// The mix of one AAC chunk (2048 bytes) beside memcpy of it.
void BM_MixChunk(benchmark::State& state) {
  std::vector<uint8_t> out(2048);
  for (auto _ : state) {
    MixChunk(Pcm().data(), Pcm().data() + 4096, out.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixChunk);

void BM_MemcpyChunk(benchmark::State& state) {
  std::vector<uint8_t> out(2048);
  for (auto _ : state) {
    memcpy(out.data(), Pcm().data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyChunk);

}  // namespace
