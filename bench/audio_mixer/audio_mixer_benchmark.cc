// The playout mixers per 10 ms of 48 kHz stereo, each beside a plain
// saturating-add loop over the same frames, as times faster than real time.

#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer_impl.h"
#include "webrtc/modules/audio_mixer/audio_mixer_impl.h"

namespace webrtc {
namespace {

// Compares two mixers with a plain summing loop over the same synthetic streams. One Stream class
// implements the source interface of both mixers, so each pulls identical tones. The streams are
// registered before the timed loop and taken out after it, since the mixers are given raw pointers
// to objects the benchmark owns. Each iteration stands for 10 ms, the time the shared helper turns
// into a speed factor.
constexpr int kRate = 48000;
constexpr size_t kSamplesPerChannel = 480;
constexpr size_t kChannels = 2;
constexpr size_t kSamples = kSamplesPerChannel * kChannels;

// Speech-like material: a tone per stream, at a level per stream.
std::vector<int16_t> StreamSamples(int index) {
  std::vector<int16_t> samples(kSamples);
  for (size_t i = 0; i < kSamplesPerChannel; ++i) {
    // Stream 0 is a 200 Hz tone of amplitude 2000; stream 15 reaches 9500 at 755 Hz, well inside
    // 16 bits. The amplitude would pass 32767 from index 62 on.
    const int16_t v =
        static_cast<int16_t>((2000 + 500 * index) * sin(2 * M_PI * (200 + 37 * index) * i / kRate));
    samples[2 * i] = v;
    samples[2 * i + 1] = v;
  }
  return samples;
}

// Both bases declare a type called AudioFrameInfo, so the return types below have to be qualified.
class Stream : public AudioMixer::Source, public MixerParticipant {
 public:
  // Numbers start at 1000 and follow the index, so streams of one run never share one.
  explicit Stream(int index) : samples_(StreamSamples(index)), ssrc_(1000 + index) {}
  AudioMixer::Source::AudioFrameInfo GetAudioFrameWithInfo(int rate, AudioFrame* frame) override {
    Fill(rate, frame);
    return AudioMixer::Source::AudioFrameInfo::kNormal;
  }
  bool GetRedStats(AudioRedStats*, uint32_t) override { return false; }
  int Ssrc() const override { return ssrc_; }
  // Names the same rate as the stored samples, as NeededFrequency does for the other mixer.
  int PreferredSampleRate() const override { return kRate; }
  MixerParticipant::AudioFrameInfo GetAudioFrameWithMuted(int32_t, AudioFrame* frame) override {
    Fill(kRate, frame);
    return MixerParticipant::kNormal;
  }
  int32_t NeededFrequency(int32_t) const override { return kRate; }
  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  void Fill(int rate, AudioFrame* frame) {
    // Needs a rate of at most 48000, because samples_ holds 480 samples per channel. A lower rate
    // takes just the beginning of the block, such as 160 per channel at 16000, without resampling.
    frame->UpdateFrame(0, samples_.data(), static_cast<size_t>(rate / 100), rate,
                       AudioFrame::kNormalSpeech, AudioFrame::kVadActive, kChannels);
    frame->ssrc_ = static_cast<uint32_t>(ssrc_);
  }
  std::vector<int16_t> samples_;
  int ssrc_;
};

// Each stream has its own heap allocation, so the addresses given to a mixer do not depend on the
// vector's storage.
std::vector<std::unique_ptr<Stream>> MakeStreams(int count) {
  std::vector<std::unique_ptr<Stream>> streams;
  for (int i = 0; i < count; ++i) streams.emplace_back(new Stream(i));
  return streams;
}

void BM_AudioMixerMix(benchmark::State& state) {
  const int sources = static_cast<int>(state.range(0));
  const bool limiter = state.range(1) != 0;
  // The second argument picks a mixer with a limiter or one created with a null limiter.
  rtc::scoped_refptr<AudioMixerImpl> mixer =
      limiter ? AudioMixerImpl::CreateWithLimiter(CreateFixedDigitalLimiter(9))
              : AudioMixerImpl::CreateWithLimiter(nullptr);
  std::vector<std::unique_ptr<Stream>> streams = MakeStreams(sources);
  for (auto& stream : streams) mixer->AddSource(stream.get());
  AudioFrame frame;
  for (auto _ : state) {
    mixer->Mix(kChannels, &frame);
    benchmark::DoNotOptimize(frame.data());
  }
  // streams is declared after mixer and so is destroyed first; without this loop the mixer would
  // be left with pointers to dead sources.
  for (auto& stream : streams) mixer->RemoveSource(stream.get());
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
// The product of both lists, 4 source counts by 2 limiter settings, gives 8 runs.
BENCHMARK(BM_AudioMixerMix)->ArgsProduct({{1, 3, 8, 16}, {0, 1}})->ArgNames({"sources", "limiter"});

void BM_ConferenceMixerProcess(benchmark::State& state) {
  const int participants = static_cast<int>(state.range(0));
  std::unique_ptr<AudioConferenceMixer> mixer = AudioConferenceMixer::Create(1);
  std::vector<std::unique_ptr<Stream>> streams = MakeStreams(participants);
  for (auto& stream : streams) mixer->SetMixable(stream.get(), true);
  for (auto _ : state) mixer->Process();
  // Withdraws the participants before their owner, the streams vector, goes out of scope.
  for (auto& stream : streams) mixer->SetMixable(stream.get(), false);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_ConferenceMixerProcess)->Arg(3)->Arg(8)->ArgName("participants");

// The reference: every stream's frame copied out as a mixer pulls it, then
// added position by position with saturation.
void BM_SaturatingAddReference(benchmark::State& state) {
  const int streams_count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Stream>> streams = MakeStreams(streams_count);
  // Allocated ahead of the loop, so the timed part copies and adds but never allocates.
  std::vector<std::vector<int16_t>> pulled(streams_count, std::vector<int16_t>(kSamples));
  std::vector<int16_t> out(kSamples);
  for (auto _ : state) {
    for (int s = 0; s < streams_count; ++s) {
      memcpy(pulled[s].data(), streams[s]->samples().data(), kSamples * sizeof(int16_t));
    }
    for (size_t i = 0; i < kSamples; ++i) {
      // 32 bits are ample: 16 streams at full scale reach 524288.
      int32_t sum = 0;
      for (int s = 0; s < streams_count; ++s) sum += pulled[s][i];
      out[i] = static_cast<int16_t>(std::min<int32_t>(32767, std::max<int32_t>(-32768, sum)));
    }
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
// Amplitudes add up to at most 30000 for 8 streams, so only the run with 16, up to 92000, can
// reach the clamp.
BENCHMARK(BM_SaturatingAddReference)->Arg(1)->Arg(3)->Arg(8)->Arg(16)->ArgName("streams");

}  // namespace
}  // namespace webrtc
