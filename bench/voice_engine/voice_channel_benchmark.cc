// The voice channel's real-time roads as times faster than real time (seconds
// of audio per CPU second):
// - the send step: one 10 ms 48 kHz stereo capture frame through the
//   channel's encode task (mute and level handling, the coding module's
//   Opus 48 kHz stereo encoder, RTP packetisation, RED) to a transport that
//   drops it; reference in the same run: opus_encode of the same frames,
//   20 ms at a time, at the channel's Opus bitrate;
// - the playout step: 1, 4 and 16 playing channels, each handed a 20 ms
//   Opus packet every second 10 ms, and one output mixer pass over them
//   (each channel's NetEq pull, the mix at 16 kHz mono); reference: as many
//   NetEqs fed the same packets and pulled as often (InsertPacket and
//   GetAudio).

#include <math.h>
#include <opus.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/output_mixer.h"

namespace {

constexpr int kRate = 48000;
constexpr size_t kFrame = kRate / 100;
constexpr size_t kPacketSamples = 2 * kFrame;  // 20 ms.

std::vector<int16_t> StereoTone(size_t frames) {
  std::vector<int16_t> out(2 * frames);
  for (size_t i = 0; i < frames; ++i)
    out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(8000 * sin(2 * M_PI * 1000.0 * i / kRate));
  return out;
}

webrtc::CodecInst Opus() {
  webrtc::CodecInst opus;
  webrtc::AudioCodingModule::CodecByName("opus", &opus, kRate, 2);
  return opus;
}

class DroppingTransport : public webrtc::Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const webrtc::PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

// The engine's links one channel needs, shared by every channel of a run.
struct Engine {
  Engine()
      : statistics(1),
        output_mixer(webrtc::OutputMixer::Create(1)),
        adm(webrtc::AudioDeviceModuleImpl::Create(99, webrtc::AudioDeviceModuleImpl::kPlatformLinux)),
        encoder_queue("AudioEncoderQueue") {}

  std::unique_ptr<webrtc::voe::Channel> NewChannel(int id) {
    std::unique_ptr<webrtc::voe::Channel> channel(
        new webrtc::voe::Channel(id, 1, webrtc::ChannelConfig()));
    channel->SetEngineInformation(statistics, *output_mixer, process_thread, *adm, nullptr,
                                  nullptr, &encoder_queue);
    channel->Init();
    channel->RegisterExternalTransport(&transport);
    return channel;
  }

  webrtc::VoiceStatistics statistics;
  std::unique_ptr<webrtc::OutputMixer> output_mixer;
  webrtc::test::RecordingProcessThread process_thread;
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm;
  rtc::TaskQueue encoder_queue;
  DroppingTransport transport;
};

void BM_ChannelSendStep(benchmark::State& state) {
  Engine engine;
  std::unique_ptr<webrtc::voe::Channel> channel = engine.NewChannel(0);
  channel->SetSendCodec(Opus());
  channel->SetSendAudioLevelIndicationStatus(true, 1);
  channel->StartSend();
  const std::vector<int16_t> tone = StereoTone(100 * kFrame);
  size_t block = 0;
  for (auto _ : state) {
    // The task owns its frame, as the capture road posts it.
    std::unique_ptr<webrtc::AudioFrame> frame(new webrtc::AudioFrame());
    frame->UpdateFrame(0, &tone[2 * kFrame * (block++ % 100)], kFrame, kRate,
                       webrtc::AudioFrame::kNormalSpeech, webrtc::AudioFrame::kVadActive, 2);
    channel->EncodeAudioFrameTask(std::move(frame));
  }
  channel->StopSend();
  channel->Terminate();
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_ChannelSendStep);

void BM_OpusEncodeReference(benchmark::State& state) {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(kRate, 2, OPUS_APPLICATION_VOIP, &error);
  opus_encoder_ctl(encoder, OPUS_SET_BITRATE(Opus().rate));
  const std::vector<int16_t> tone = StereoTone(100 * kFrame);
  uint8_t packet[1500];
  size_t block = 0;
  for (auto _ : state) {
    // 10 ms per iteration: every second one encodes the last 20 ms.
    if (++block % 2 == 0) {
      benchmark::DoNotOptimize(opus_encode(encoder, &tone[2 * kFrame * (block % 100 / 2 * 2)],
                                           static_cast<int>(kPacketSamples), packet,
                                           sizeof(packet)));
    }
  }
  opus_encoder_destroy(encoder);
  state.counters["bitrate_bps"] = Opus().rate;
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_OpusEncodeReference);

// 20 ms Opus packets of 2 s of the tone.
std::vector<std::vector<uint8_t>> OpusPackets() {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(kRate, 2, OPUS_APPLICATION_VOIP, &error);
  const std::vector<int16_t> tone = StereoTone(200 * kFrame);
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + 2 * kPacketSamples <= tone.size(); at += 2 * kPacketSamples) {
    uint8_t out[1500];
    const int n = opus_encode(encoder, &tone[at], static_cast<int>(kPacketSamples), out, sizeof(out));
    packets.emplace_back(out, out + n);
  }
  opus_encoder_destroy(encoder);
  return packets;
}

// The packets a sender of Opus 20 ms frames sends, one after the other.
struct OpusStream {
  const std::vector<uint8_t>& NextPayload() const { return payloads[sequence_number % payloads.size()]; }
  void Advance() {
    ++sequence_number;
    timestamp += kPacketSamples;
  }
  std::vector<std::vector<uint8_t>> payloads = OpusPackets();
  uint16_t sequence_number = 0;
  uint32_t timestamp = 0;
};

// A plain RTP packet of `payload` from SSRC `ssrc`.
std::vector<uint8_t> RtpPacket(int payload_type, uint16_t sequence_number, uint32_t timestamp,
                               uint32_t ssrc, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> packet = {0x80, static_cast<uint8_t>(payload_type),
                                 static_cast<uint8_t>(sequence_number >> 8),
                                 static_cast<uint8_t>(sequence_number),
                                 static_cast<uint8_t>(timestamp >> 24),
                                 static_cast<uint8_t>(timestamp >> 16),
                                 static_cast<uint8_t>(timestamp >> 8),
                                 static_cast<uint8_t>(timestamp),
                                 0, 0, 0, static_cast<uint8_t>(ssrc)};
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

void BM_PlayoutStep(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const webrtc::CodecInst opus = Opus();
  OpusStream stream;
  Engine engine;
  std::vector<std::unique_ptr<webrtc::voe::Channel>> playing;
  for (int id = 0; id < channels; ++id) {
    playing.push_back(engine.NewChannel(id));
    playing.back()->SetRecPayloadType(opus);
    playing.back()->StartPlayout();
  }
  int64_t pulls = 0;
  auto insert = [&] {
    for (int id = 0; id < channels; ++id) {
      const std::vector<uint8_t> packet =
          RtpPacket(opus.pltype, stream.sequence_number, stream.timestamp,
                    static_cast<uint32_t>(id + 1), stream.NextPayload());
      playing[id]->ReceivedRTPPacket(packet.data(), packet.size(), rtc::PacketTime());
    }
    stream.Advance();
  };
  for (int i = 0; i < 5; ++i) insert();
  webrtc::AudioFrame mixed;
  for (auto _ : state) {
    if (pulls++ % 2 == 0) insert();
    engine.output_mixer->MixActiveChannels();
    engine.output_mixer->GetMixedAudio(16000, 1, &mixed);
    benchmark::DoNotOptimize(mixed.data());
  }
  for (auto& channel : playing) channel->Terminate();
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_PlayoutStep)->Arg(1)->Arg(4)->Arg(16);

void BM_NetEqGetAudioReference(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const webrtc::CodecInst opus = Opus();
  OpusStream stream;
  std::vector<std::unique_ptr<webrtc::NetEq>> neteqs;
  for (int id = 0; id < channels; ++id) {
    webrtc::NetEqConfig config;
    config.sample_rate_hz = 16000;
    neteqs.push_back(webrtc::NetEq::Create(config, webrtc::CreateAudioDecoderFactory()));
    neteqs.back()->RegisterPayloadType(opus.pltype, webrtc::AudioSdpFormat("opus", kRate, 2));
  }
  int64_t pulls = 0;
  auto insert = [&] {
    for (int id = 0; id < channels; ++id) {
      webrtc::RtpHeaderInfo header;
      header.payload_type = static_cast<uint8_t>(opus.pltype);
      header.sequence_number = stream.sequence_number;
      header.timestamp = stream.timestamp;
      header.ssrc = static_cast<uint32_t>(id + 1);
      const std::vector<uint8_t>& payload = stream.NextPayload();
      neteqs[id]->InsertPacket(header, payload.data(), payload.size(), stream.timestamp);
    }
    stream.Advance();
  };
  for (int i = 0; i < 5; ++i) insert();
  webrtc::AudioFrame frame;
  for (auto _ : state) {
    if (pulls++ % 2 == 0) insert();
    for (auto& neteq : neteqs) {
      bool muted = false;
      neteq->GetAudio(&frame, &muted);
      benchmark::DoNotOptimize(frame.data());
    }
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_NetEqGetAudioReference)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
