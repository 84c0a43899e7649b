#include <memory>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/rtp_rtcp/include/red_level_source.h"
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"
#include "webrtc/modules/rtp_rtcp/source/audio_red_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/output_mixer.h"

namespace webrtc {
namespace voe {
namespace {

// One channel over the real audio coding module, with its engine links.
struct Endpoint {
  explicit Endpoint(int id, const ChannelConfig& config = ChannelConfig())
      : statistics(1),
        output_mixer(OutputMixer::Create(1)),
        adm(AudioDeviceModuleImpl::Create(99, AudioDeviceModuleImpl::kPlatformLinux)),
        encoder_queue("AudioEncoderQueue"),
        channel(new Channel(id, 1, config)) {
    EXPECT_EQ(0, channel->SetEngineInformation(statistics, *output_mixer, process_thread, *adm,
                                               nullptr, nullptr, &encoder_queue));
    EXPECT_EQ(0, channel->Init());
  }
  ~Endpoint() { channel->Terminate(); }
  void Flush() {
    rtc::Event done(false, false);
    encoder_queue.PostTask([&done] { done.Set(); });
    ASSERT_TRUE(done.Wait(10000));
  }

  VoiceStatistics statistics;
  std::unique_ptr<OutputMixer> output_mixer;
  test::RecordingProcessThread process_thread;
  rtc::scoped_refptr<AudioDeviceModuleImpl> adm;
  rtc::TaskQueue encoder_queue;
  std::unique_ptr<Channel> channel;
};

// Hands every RTP packet of one channel to another, as a network would.
class Wire : public Transport {
 public:
  explicit Wire(Channel* to) : to_(to) {}
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions&) override {
    ++packets;
    if (data[1] == audio_red::kRedPayloadType || (data[1] & 0x7f) == audio_red::kRedPayloadType) {
      ++red_packets;
      copy_distances.push_back(CopyDistances(data, length));
    }
    to_->ReceivedRTPPacket(data, length, rtc::PacketTime());
    return true;
  }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    to_->ReceivedRTCPPacket(data, length);
    return true;
  }
  int packets = 0;
  int red_packets = 0;
  // Per RED packet, how many packets back each redundant copy is.
  std::vector<std::vector<int>> copy_distances;

 private:
  static std::vector<int> CopyDistances(const uint8_t* data, size_t length) {
    size_t at = 12 + 4 * (data[0] & 0x0f);
    if (data[0] & 0x10) at += 4 + 4 * ((data[at + 2] << 8) | data[at + 3]);
    std::vector<int> distances;
    while (at + audio_red::kRedundantHeaderSize <= length && (data[at] & 0x80)) {
      const size_t block = ((data[at + 2] & 3) << 8) | data[at + 3];
      distances.push_back(data[at + 4]);
      at += audio_red::kRedundantHeaderSize + block;
    }
    return distances;
  }

  Channel* const to_;
};

constexpr int kRate = 48000;
constexpr size_t kFrame = kRate / 100;

// Sends `blocks` 10 ms blocks of `material` (mono, kRate) from `sender` over
// Opus to `receiver` through `wire` and returns what the receiver played.
void PlayThrough(Endpoint& sender, Endpoint& receiver, Wire& wire,
                 const std::vector<int16_t>& material, size_t blocks,
                 std::vector<int16_t>* played) {
  ASSERT_GE(material.size(), blocks * kFrame);
  ASSERT_EQ(0, sender.channel->RegisterExternalTransport(&wire));
  CodecInst opus;
  ASSERT_EQ(0, AudioCodingModule::CodecByName("opus", &opus, 48000, 2));
  ASSERT_EQ(0, sender.channel->SetSendCodec(opus));
  receiver.channel->RegisterDefaultReceiveCodecs();
  ASSERT_EQ(0, receiver.channel->StartPlayout());
  ASSERT_EQ(0, sender.channel->StartSend());
  AudioFrame capture;
  AudioFrame playout;
  for (size_t block = 0; block < blocks; ++block) {
    capture.UpdateFrame(0, &material[block * kFrame], kFrame, kRate, AudioFrame::kNormalSpeech,
                        AudioFrame::kVadActive, 1);
    sender.channel->EncodeCapturedFrame(capture);
    sender.Flush();
    ASSERT_NE(MixerParticipant::kError, receiver.channel->GetAudioFrameWithInfo(kRate, &playout));
    ASSERT_EQ(kFrame, playout.samples_per_channel_);
    for (size_t i = 0; i < kFrame; ++i) played->push_back(playout.data()[i * playout.num_channels_]);
  }
  sender.channel->StopSend();
}

// The last second of `played`: the tone of `tone`, at its level.
void ExpectToneAtItsLevel(const std::vector<int16_t>& tone, const std::vector<int16_t>& played) {
  ASSERT_GE(played.size(), static_cast<size_t>(kRate));
  const int16_t* tail = &played[played.size() - kRate];
  const double input_dbfs = kiv_test::RmsDbfs(&tone[0], kRate);
  const double output_dbfs = kiv_test::RmsDbfs(tail, kRate);
  EXPECT_NEAR(input_dbfs, output_dbfs, 2.0);
  const double at_tone = kiv_test::ToneAmplitude(tail, kRate, kRate, 1000);
  const double off_tone = kiv_test::ToneAmplitude(tail, kRate, kRate, 1500);
  EXPECT_GT(at_tone, 20 * off_tone);
}

// A 1 kHz tone at -12 dBFS goes through one channel's encoder, the RTP/RTCP
// module's RED packets and the other channel's RED split, NetEq and
// playout, and comes out at the same frequency and level. Each frame the
// encoder handed out was recorded in the process's audio delay statistics
// until its packet's send: the sender reports each send, so no record stays
// behind (unreported, one stayed for every 20 ms frame of a call, some
// 3 KB of the service's heap a second).
TEST(ChannelLoopbackTest, ToneCrossesTwoChannelsOverOpus) {
  const std::vector<int16_t> tone = kiv_test::SoxSine(kRate, 1000, 8192, 2.0);
  AudioChainStatsImpl::Global()->ResetUplink();
  Endpoint sender(0);
  Endpoint receiver(1);
  Wire wire(receiver.channel.get());
  std::vector<int16_t> played;
  ASSERT_NO_FATAL_FAILURE(PlayThrough(sender, receiver, wire, tone, 200, &played));
  EXPECT_GE(wire.packets, 90) << "20 ms packets";
  EXPECT_EQ(wire.packets, wire.red_packets) << "every packet is RED (type 127)";
  ExpectToneAtItsLevel(tone, played);
  // The last frame may still be on its way.
  EXPECT_LE(AudioChainStatsImpl::Global()->PendingFrames(), 1u);
}

// An answer that accepted no RED: the same tone crosses in plain Opus
// packets.
TEST(ChannelLoopbackTest, WithoutRedInTheAnswerTheToneCrossesInPlainOpus) {
  const std::vector<int16_t> tone = kiv_test::SoxSine(kRate, 1000, 8192, 2.0);
  Endpoint sender(0);
  Endpoint receiver(1);
  sender.channel->SetRedAccepted(false);
  Wire wire(receiver.channel.get());
  std::vector<int16_t> played;
  ASSERT_NO_FATAL_FAILURE(PlayThrough(sender, receiver, wire, tone, 200, &played));
  EXPECT_GE(wire.packets, 90) << "20 ms packets";
  EXPECT_EQ(0, wire.red_packets);
  ExpectToneAtItsLevel(tone, played);
}

class FixedRedLevel : public RedLevelSource {
 public:
  explicit FixedRedLevel(int level) : level_(level) {}
  int GetRedLevel() const override { return level_; }

 private:
  const int level_;
};

// A channel made while the process's RED-with-NACK switch is on sends each
// packet with as many copies as its RED level source allows, 1, 2 and 4
// packets back; the receiving channel plays the tone. (The production
// channels had no level source, so their RED packets carried no copies.)
TEST(ChannelLoopbackTest, RedPacketsCarryTheCopiesTheRedLevelAllows) {
  const std::vector<int16_t> tone = kiv_test::SoxSine(kRate, 1000, 8192, 1.0);
  KivGlobalConfig::enable_audio_25k_3red_nack = true;
  FixedRedLevel three(3);
  ChannelConfig config;
  config.red_level = &three;
  Endpoint sender(0, config);
  KivGlobalConfig::enable_audio_25k_3red_nack = false;
  Endpoint receiver(1);
  Wire wire(receiver.channel.get());
  std::vector<int16_t> played;
  ASSERT_NO_FATAL_FAILURE(PlayThrough(sender, receiver, wire, tone, 100, &played));
  ASSERT_GE(wire.copy_distances.size(), 40u);
  // From the fifth packet on the history holds every distance.
  for (size_t packet = 4; packet < wire.copy_distances.size(); ++packet)
    EXPECT_EQ((std::vector<int>{1, 2, 4}), wire.copy_distances[packet]) << packet;
  const int16_t* tail = &played[played.size() - kRate / 2];
  EXPECT_GT(kiv_test::ToneAmplitude(tail, kRate / 2, kRate, 1000),
            20 * kiv_test::ToneAmplitude(tail, kRate / 2, kRate, 1500));
}

// A receiver report block about `ssrc`: `fraction_lost`/256 of the packets
// up to `highest_sequence_number` lost.
std::vector<uint8_t> ReceiverReport(uint32_t ssrc, uint8_t fraction_lost,
                                    uint32_t highest_sequence_number) {
  std::vector<uint8_t> packet = {0x81, 201, 0, 7, 0, 0, 0x77, 0x77};
  auto append32 = [&packet](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) packet.push_back(static_cast<uint8_t>(value >> shift));
  };
  append32(ssrc);
  append32(uint32_t{fraction_lost} << 24);
  append32(highest_sequence_number);
  append32(0);  // Jitter.
  append32(0);  // Last SR.
  append32(0);  // Delay since it.
  return packet;
}

// Receiver reports hand their loss to the encoder the codec manager built
// (through the stack editing the coding module allows once its own codec
// registration is not used); the stack survives and goes on encoding.
TEST(ChannelLoopbackTest, ReceiverReportsReachTheEncoderOfTheSendCodec) {
  Endpoint sender(0);
  test::RecordingTransport transport;
  ASSERT_EQ(0, sender.channel->RegisterExternalTransport(&transport));
  CodecInst opus;
  ASSERT_EQ(0, AudioCodingModule::CodecByName("opus", &opus, 48000, 2));
  ASSERT_EQ(0, sender.channel->SetSendCodec(opus));
  ASSERT_EQ(0, sender.channel->SetLocalSSRC(0x1234));
  ASSERT_EQ(0, sender.channel->StartSend());
  for (uint32_t highest : {100u, 200u}) {
    const std::vector<uint8_t> report = ReceiverReport(0x1234, 64, highest);
    sender.channel->ReceivedRTCPPacket(report.data(), report.size());
  }
  const std::vector<int16_t> tone = kiv_test::SoxSine(48000, 1000, 8192, 0.1);
  AudioFrame capture;
  for (size_t block = 0; block < 10; ++block) {
    capture.UpdateFrame(0, &tone[block * 480], 480, 48000, AudioFrame::kNormalSpeech,
                        AudioFrame::kVadActive, 1);
    sender.channel->EncodeCapturedFrame(capture);
  }
  sender.channel->StopSend();
  EXPECT_GE(transport.packets.size(), 4u) << "20 ms packets after the reports";
  CodecInst send_codec;
  ASSERT_EQ(0, sender.channel->GetSendCodec(send_codec));
  EXPECT_STRCASEEQ("opus", send_codec.plname);
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
