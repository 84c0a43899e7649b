// NetEq's 10 ms pull (GetAudio, with the inserts that feed it) over Opus
// packets of a 1 kHz tone at 16 kHz mono and 48 kHz mono and stereo
// (arguments: rate, channels), in four regimes: normal playout, expansion (the stream
// stopped), merge (every third packet lost), accelerate (every packet sent
// twice as fast as it plays). Reference in the same run: opus_decode of the
// same packets, per 10 ms of audio. And the send side: Add10MsData of a
// 48 kHz capture into Opus 16 kHz (PT 120) beside opus_encode of the same
// audio resampled beforehand. "x_realtime" is how many times faster than
// real time.

#include <math.h>
#include <opus.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

constexpr int kPacketMs = 20;

std::vector<int16_t> Tone(int rate, int channels, int ms) {
  std::vector<int16_t> out(static_cast<size_t>(rate / 1000 * ms * channels));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 1000.0 * static_cast<double>(i / channels) / rate));
  return out;
}

// 20 ms Opus packets of 10 s of tone.
std::vector<std::vector<uint8_t>> OpusPackets(int rate, int channels) {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(rate, channels, OPUS_APPLICATION_VOIP, &error);
  const std::vector<int16_t> tone = Tone(rate, channels, 10000);
  const size_t frame = static_cast<size_t>(rate / 1000 * kPacketMs);
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + frame * channels <= tone.size(); at += frame * channels) {
    uint8_t out[1500];
    const int n = opus_encode(encoder, &tone[at], static_cast<int>(frame), out, sizeof(out));
    packets.emplace_back(out, out + n);
  }
  opus_encoder_destroy(encoder);
  return packets;
}

enum Regime { kNormal, kExpand, kMerge, kAccelerate };

void PullBenchmark(benchmark::State& state, Regime regime) {
  const int rate = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(int64_t{1000000} * 1000000);
  const auto packets = OpusPackets(rate, channels);
  webrtc::NetEqConfig config;
  config.sample_rate_hz = rate;
  std::unique_ptr<webrtc::NetEq> neteq = webrtc::NetEq::Create(config, webrtc::CreateAudioDecoderFactory());
  // As SDP names them: 48 kHz Opus is always "opus/48000/2", stereo by parameter.
  webrtc::AudioSdpFormat format("opus", rate, rate == 48000 ? 2 : 1);
  if (channels == 2)
    format.parameters["stereo"] = "1";
  neteq->RegisterPayloadType(111, format);
  int64_t concealed = 0;
  webrtc::AudioFrame frame;
  uint16_t sequence_number = 0;
  uint32_t timestamp = 0;
  size_t next = 0;
  int64_t pulls = 0;
  auto insert = [&] {
    webrtc::RtpHeaderInfo header;
    header.payload_type = 111;
    header.sequence_number = sequence_number++;
    header.timestamp = timestamp;
    header.ssrc = 1;
    timestamp += static_cast<uint32_t>(rate / 1000 * kPacketMs);
    const auto& p = packets[next++ % packets.size()];
    const bool lost = regime == kMerge && sequence_number % 3 == 0;
    if (!lost)
      neteq->InsertPacket(header, p.data(), p.size(), timestamp);
  };
  for (int i = 0; i < 10; ++i)
    insert();
  for (auto _ : state) {
    const bool stream_on = regime != kExpand || pulls < 10;
    if (stream_on && (pulls % 2 == 0 || regime == kAccelerate))
      insert();
    bool muted = false;
    neteq->GetAudio(&frame, &muted);
    benchmark::DoNotOptimize(frame.data());
    concealed += frame.speech_type_ != webrtc::AudioFrame::kNormalSpeech;
    clock.AdvanceTimeMillis(10);
    ++pulls;
    if (regime == kExpand && pulls > 300)
      pulls = 20;  // Stays in expansion, never a reset.
  }
  // The share of pulls that concealed: about 0 for normal and accelerate,
  // 1 for expansion, a third for merge.
  state.counters["concealed_share"] = static_cast<double>(concealed) / static_cast<double>(state.iterations());
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_GetAudioNormal(benchmark::State& state) { PullBenchmark(state, kNormal); }
void BM_GetAudioExpand(benchmark::State& state) { PullBenchmark(state, kExpand); }
void BM_GetAudioMerge(benchmark::State& state) { PullBenchmark(state, kMerge); }
void BM_GetAudioAccelerate(benchmark::State& state) { PullBenchmark(state, kAccelerate); }

// opus_decode of the same packets: one 20 ms packet every second iteration.
void BM_OpusDecodeReference(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const auto packets = OpusPackets(rate, channels);
  int error = 0;
  OpusDecoder* decoder = opus_decoder_create(rate, channels, &error);
  std::vector<int16_t> out(static_cast<size_t>(rate / 1000 * kPacketMs * channels));
  size_t next = 0;
  for (auto _ : state) {
    const auto& p = packets[next++ % packets.size()];
    opus_decode(decoder, p.data(), static_cast<opus_int32>(p.size()), out.data(), rate / 1000 * kPacketMs, 0);
    benchmark::DoNotOptimize(out.data());
  }
  opus_decoder_destroy(decoder);
  kiv_bench::ReportRealTimeFactor(state, kPacketMs / 1000.0);
}

// Stereo Opus is a 48 kHz format only.
void RatesAndChannels(benchmark::internal::Benchmark* b) {
  b->Args({16000, 1})->Args({48000, 1})->Args({48000, 2});
}

BENCHMARK(BM_GetAudioNormal)->Apply(RatesAndChannels);
BENCHMARK(BM_GetAudioExpand)->Apply(RatesAndChannels);
BENCHMARK(BM_GetAudioMerge)->Apply(RatesAndChannels);
BENCHMARK(BM_GetAudioAccelerate)->Apply(RatesAndChannels);
BENCHMARK(BM_OpusDecodeReference)->Apply(RatesAndChannels);

class NullTransport : public webrtc::PacketizationCallback {
 public:
  int32_t SendData(webrtc::AudioPacketFrameType, uint8_t, uint32_t, int64_t, const uint8_t*, float, size_t,
                   const webrtc::RTPFragmentationHeader*) override {
    return 0;
  }
};

void BM_Add10MsData48kToOpus16k(benchmark::State& state) {
  std::unique_ptr<webrtc::AudioCodingModule> acm = webrtc::AudioCodingModule::Create(webrtc::AcmConfig());
  webrtc::CodecInst opus = {120, "opus", 16000, 640, 1, 16000};
  acm->RegisterSendCodec(opus);
  NullTransport transport;
  acm->SetPacketizationCallback(&transport);
  const std::vector<int16_t> tone = Tone(48000, 1, 1000);
  webrtc::AudioFrame frame;
  uint32_t timestamp = 0;
  size_t at = 0;
  for (auto _ : state) {
    frame.UpdateFrame(timestamp, &tone[at], 480, 48000, webrtc::AudioFrame::kNormalSpeech,
                      webrtc::AudioFrame::kVadActive, 1);
    acm->Add10MsData(frame);
    timestamp += 480;
    at = (at + 480) % tone.size();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

// opus_encode of 16 kHz blocks resampled beforehand: one 40 ms packet every
// fourth iteration, as the module's encoder does.
void BM_OpusEncode16kReference(benchmark::State& state) {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &error);
  opus_encoder_ctl(encoder, OPUS_SET_BITRATE(16000));
  const std::vector<int16_t> tone = Tone(16000, 1, 1000);
  uint8_t out[1500];
  size_t at = 0;
  int block = 0;
  for (auto _ : state) {
    if (++block == 4) {
      block = 0;
      benchmark::DoNotOptimize(opus_encode(encoder, &tone[at], 640, out, sizeof(out)));
      at = (at + 640) % (tone.size() - 640);
    }
  }
  opus_encoder_destroy(encoder);
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

BENCHMARK(BM_Add10MsData48kToOpus16k);
BENCHMARK(BM_OpusEncode16kReference);

}  // namespace
