// NetEq's signal operations at 16 and 48 kHz, mono and stereo (arguments:
// rate, channels), each on a 300 Hz harmonic tone history: expansion's first
// call (with the analysis) and later calls, merge, accelerate and
// pre-emptive expansion of 30 ms, normal playout after an expansion (with
// the expansion call before it) and comfort-noise generation of 10 ms.
// "x_realtime" is how many times faster than real time. Reference in the
// same run: opus_decode's concealment (no packet) of 10 ms at the same rate.

#include <math.h>
#include <opus.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/accelerate.h"
#include "webrtc/modules/audio_coding/neteq/comfort_noise.h"
#include "webrtc/modules/audio_coding/neteq/expand.h"
#include "webrtc/modules/audio_coding/neteq/merge.h"
#include "webrtc/modules/audio_coding/neteq/normal.h"
#include "webrtc/modules/audio_coding/neteq/preemptive_expand.h"

namespace {

// length counts samples per channel, and each channel gets the same value, interleaved: a length
// of 480 in stereo gives 960 entries. The two sines add up to at most 8000 in magnitude, so the
// cast to int16_t cannot overflow.
std::vector<int16_t> Tone(int fs, size_t channels, size_t length) {
  std::vector<int16_t> x(length * channels);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / fs;
    const double v = 6000 * sin(2 * M_PI * 300 * t) + 2000 * sin(2 * M_PI * 600 * t + 0.5);
    for (size_t c = 0; c < channels; ++c)
      x[i * channels + c] = static_cast<int16_t>(v);
  }
  return x;
}

// Holds one set of NetEq parts wired to each other by address. Members are initialized in the
// order of their declaration: expand takes pointers to bgn, sync, random and stats, merge to
// expand and sync, normal to db and expand. Moving a member above one it refers to would hand out
// an object not yet constructed. The benchmarks build it in place, since a copy's parts would
// still point into the original.
struct Operations {
  Operations(int fs_hz, size_t channels)
      : fs(fs_hz),
        num_channels(channels),
        bgn(channels),
        sync(channels, static_cast<size_t>(360 * fs_hz / 1000)),
        expand(&bgn, &sync, &random, &stats, fs_hz, channels),
        merge(fs_hz, channels, &expand, &sync),
        db(webrtc::CreateAudioDecoderFactory()),
        normal(fs_hz, &db, bgn, &expand),
        block(Tone(fs_hz, channels, static_cast<size_t>(fs_hz * 3 / 100))),
        output(channels) {
    // The history is as long as the buffer, 5760 samples per channel for 360 ms at 16 kHz.
    // SyncBuffer keeps its length by dropping as many old samples as it takes in, so this one push
    // fills all of it with tone.
    webrtc::AudioMultiVector history(channels);
    const std::vector<int16_t> h = Tone(fs_hz, channels, sync.Size());
    history.PushBackInterleaved(h.data(), h.size());
    sync.PushBack(history);
  }
  // Counts all channels together, as the interleaved inputs need: 48 kHz stereo gives 480 * 2 =
  // 960.
  size_t Samples10Ms() const { return static_cast<size_t>(fs / 100) * num_channels; }
  int fs;
  size_t num_channels;
  webrtc::BackgroundNoise bgn;
  webrtc::SyncBuffer sync;
  webrtc::RandomVector random;
  webrtc::StatisticsCalculator stats;
  webrtc::Expand expand;
  webrtc::Merge merge;
  webrtc::DecoderDatabase db;
  webrtc::Normal normal;
  std::vector<int16_t> block;  // 30 ms.
  webrtc::AudioMultiVector output;
};

// Expansion calls produce one pitch period each, not 10 ms.
void ReportPerSample(benchmark::State& state, size_t samples, int fs) {
  // The helper wants seconds of audio per iteration, so the total is averaged: 16000 samples at 16
  // kHz over 100 iterations make 0.01 s. The count must be per channel, or stereo would look twice
  // as fast.
  kiv_bench::ReportRealTimeFactor(
      state, static_cast<double>(samples) / fs / static_cast<double>(state.iterations()));
}

void BM_ExpandFirstCall(benchmark::State& state) {
  Operations ops(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  size_t samples = 0;
  for (auto _ : state) {
    // Reset drops the previous iteration's state so that Process repeats the analysis; without it
    // only the first iteration would measure a first call.
    ops.expand.Reset();
    ops.output.Clear();
    ops.expand.Process(&ops.output);
    samples += ops.output.Size();
  }
  ReportPerSample(state, samples, ops.fs);
}

void BM_ExpandLaterCall(benchmark::State& state) {
  Operations ops(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  // This untimed call takes the analysis out of the measurement. The loop never resets, so its
  // calls carry on one expansion.
  ops.expand.Process(&ops.output);
  size_t samples = 0;
  for (auto _ : state) {
    ops.output.Clear();
    ops.expand.Process(&ops.output);
    samples += ops.output.Size();
  }
  ReportPerSample(state, samples, ops.fs);
}

void BM_Merge(benchmark::State& state) {
  Operations ops(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  // merge works through its pointer to ops.expand, so an expansion is already under way before the
  // first merge.
  ops.expand.Process(&ops.output);
  std::vector<int16_t> mute(ops.num_channels, 16384);
  for (auto _ : state) {
    ops.output.Clear();
    benchmark::DoNotOptimize(
        ops.merge.Process(ops.block.data(), ops.Samples10Ms(), mute.data(), &ops.output));
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_Accelerate(benchmark::State& state) {
  Operations ops(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  webrtc::Accelerate accelerate(ops.fs, ops.num_channels, ops.bgn);
  size_t change = 0;
  for (auto _ : state) {
    ops.output.Clear();
    benchmark::DoNotOptimize(
        accelerate.Process(ops.block.data(), ops.block.size(), false, &ops.output, &change));
  }
  // The factor counts the 30 ms going in, not the output, whose length depends on how much was
  // removed.
  kiv_bench::ReportRealTimeFactor(state, 0.03);
}

void BM_PreemptiveExpand(benchmark::State& state) {
  Operations ops(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  // The overlap length is asked of the Expand built for the same rate, so the two agree at 16 and
  // 48 kHz.
  webrtc::PreemptiveExpand preemptive(ops.fs, ops.num_channels, ops.bgn,
                                      ops.expand.overlap_length());
  size_t change = 0;
  for (auto _ : state) {
    ops.output.Clear();
    // The 0 is the length of old data per channel: no part of the block counts as already played.
    benchmark::DoNotOptimize(
        preemptive.Process(ops.block.data(), ops.block.size(), 0, &ops.output, &change));
  }
  kiv_bench::ReportRealTimeFactor(state, 0.03);
}

void BM_NormalAfterExpand(benchmark::State& state) {
  Operations ops(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  std::vector<int16_t> mute(ops.num_channels, 16384);
  webrtc::AudioMultiVector expanded(ops.num_channels);
  for (auto _ : state) {
    expanded.Clear();
    // Run in every iteration so that the playout has an expansion to continue from. Its time is
    // measured too, while the factor counts only the 10 ms of new audio.
    ops.expand.Process(&expanded);
    ops.output.Clear();
    benchmark::DoNotOptimize(ops.normal.Process(ops.block.data(), ops.Samples10Ms(),
                                                webrtc::kModeExpand, mute.data(), &ops.output));
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_ComfortNoise(benchmark::State& state) {
  Operations ops(static_cast<int>(state.range(0)), 1);
  // The payload type must equal the one set in sid below, because the comfort-noise decoder is
  // looked up in the database by that number.
  ops.db.RegisterPayload(13, webrtc::AudioSdpFormat("cn", ops.fs, 1));
  webrtc::ComfortNoise cn(ops.fs, &ops.db, &ops.sync);
  webrtc::NetEqPacket sid;
  sid.payload_type = 13;
  const uint8_t level[] = {40, 60, 70, 80};
  sid.payload.SetData(level, sizeof(level));
  // Done once before the loop, so only the generation is timed.
  cn.UpdateParameters(sid);
  for (auto _ : state) {
    ops.output.Clear();
    benchmark::DoNotOptimize(cn.Generate(static_cast<size_t>(ops.fs / 100), &ops.output));
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_OpusConcealment(benchmark::State& state) {
  const int fs = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(fs, channels, OPUS_APPLICATION_VOIP, &error);
  OpusDecoder* decoder = opus_decoder_create(fs, channels, &error);
  const int frame = fs / 50;
  std::vector<int16_t> pcm = Tone(fs, static_cast<size_t>(channels), static_cast<size_t>(frame));
  uint8_t packet[1500];
  const int bytes = opus_encode(encoder, pcm.data(), frame, packet, sizeof(packet));
  // A real packet gives the decoder a signal to extrapolate from. pcm is reused as output, which
  // is possible because the encoder has already read it.
  opus_decode(decoder, packet, bytes, pcm.data(), frame, 0);
  // A null packet of length 0 tells libopus that a packet was lost, and the frame size then sets
  // how much to conceal: 160 samples per channel at 16 kHz. That fills half of pcm, which holds 20
  // ms.
  for (auto _ : state)
    benchmark::DoNotOptimize(opus_decode(decoder, nullptr, 0, pcm.data(), fs / 100, 0));
  opus_encoder_destroy(encoder);
  opus_decoder_destroy(decoder);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void RatesAndChannels(benchmark::internal::Benchmark* b) {
  b->Args({16000, 1})->Args({16000, 2})->Args({48000, 1})->Args({48000, 2});
}

BENCHMARK(BM_ExpandFirstCall)->Apply(RatesAndChannels);
BENCHMARK(BM_ExpandLaterCall)->Apply(RatesAndChannels);
BENCHMARK(BM_Merge)->Apply(RatesAndChannels);
BENCHMARK(BM_Accelerate)->Apply(RatesAndChannels);
BENCHMARK(BM_PreemptiveExpand)->Apply(RatesAndChannels);
BENCHMARK(BM_NormalAfterExpand)->Apply(RatesAndChannels);
// Takes the rate alone, because the benchmark builds its parts for one channel and never reads a
// second argument.
BENCHMARK(BM_ComfortNoise)->Arg(16000)->Arg(48000);
BENCHMARK(BM_OpusConcealment)->Apply(RatesAndChannels);

}  // namespace
