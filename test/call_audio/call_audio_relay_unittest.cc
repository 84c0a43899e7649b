// Two calls, each with its voice engine on a virtual device, its audio state
// and mixer, send Opus one way over UDP on loopback through
// test/fixtures/impairment_relay.py: the call-level audio streams end to end.
// A gated tone played as the sender's microphone reaches the receiver's
// playout tap (sox), and with seeded loss the receive stream's lost count
// matches tshark's reading of what arrived, its loss level rises and the
// receiver's reports bring the loss back to the sender and its encoder.

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/neteq_interop/tshark_columns.h"
#include "test/support/audio_codec_wrappers/wrapping_audio_encoder_factory.h"
#include "test/support/child_process.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/pcap_writer.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/tshark_reader.h"
#include "test/voice_interop/voice_engine_peer.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/call/call.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_file.h"

namespace kiv_test {
namespace {

constexpr int kFileRate = 16000;
constexpr double kToneAmplitude = 8192;  // -12 dBFS peak.
constexpr int16_t kOnsetThreshold = 1000;
constexpr int kOpusPayloadType = 111;
constexpr uint32_t kSenderSsrc = 0x5EED0072;
constexpr uint32_t kReceiverSsrc = 0x5EED0073;
constexpr int64_t kOnTimePauseUs = 25000;

// The built-in encoders, each wrapped so that the largest uplink loss its
// channel tells it is written down.
class LossRecordingEncoderFactory : public kiv_test::WrappingAudioEncoderFactory {
 public:
  float highest_uplink_loss() const { return highest_uplink_loss_.load(); }

 protected:
  std::unique_ptr<webrtc::AudioEncoder> Wrap(std::unique_ptr<webrtc::AudioEncoder> encoder) override {
    return std::make_unique<Recording>(std::move(encoder), &highest_uplink_loss_);
  }

 private:
  class Recording : public kiv_test::WrappedSpeechEncoder {
   public:
    Recording(std::unique_ptr<webrtc::AudioEncoder> encoder, std::atomic<float>* highest)
        : WrappedSpeechEncoder(std::move(encoder)), highest_(highest) {}
    void OnReceivedUplinkPacketLossFraction(float fraction) override {
      if (fraction > highest_->load()) highest_->store(fraction);
      WrappedSpeechEncoder::OnReceivedUplinkPacketLossFraction(fraction);
    }

   private:
    std::atomic<float>* const highest_;
  };

  std::atomic<float> highest_uplink_loss_{0};
};

// One call with its voice engine, audio state and a UDP socket on
// 127.0.0.1: what the call sends goes to |peer_port| (the relay, or the
// relay's socket that last sent to us), what arrives is delivered to the
// call and, when asked, written to a pcap as it arrived.
class CallSide : public webrtc::Transport {
 public:
  CallSide()
      : engine_(webrtc::VoiceEngine::Create()), base_(webrtc::VoEBase::GetInterface(engine_)) {
    if (!socket_.ok() || base_->Init(nullptr, nullptr, decoder_factory_) != 0) return;
    adm_ = base_->audio_device_module();
    if (adm_->RegistDataOberver(kPublishTap, &published_, true) != 0 ||
        adm_->RegistDataOberver(kSubscribeTap, &played_, true) != 0)
      return;
    webrtc::internal::AudioState::Config state;
    state.voice_engine = engine_;
    state.audio_mixer = webrtc::AudioMixer::Create();
    webrtc::Call::Config config;
    config.audio_state = webrtc::internal::AudioState::Create(state);
    call_ = webrtc::CreateCallFactory(webrtc::CallFactoryServices())->CreateCall(config);
    channel_ = base_->CreateChannel();
    if (!call_ || channel_ < 0) return;
    call_->SetMediaNetworkState(webrtc::CallMediaType::kAudio, 0);  // up
    receiver_ = std::thread([this] { ReceiveLoop(); });
    ok_ = true;
  }
  ~CallSide() override {
    stop_ = true;
    if (receiver_.joinable()) receiver_.join();
    if (send_) call_->DestroyAudioSendStream(send_);
    if (receive_) call_->DestroyAudioReceiveStream(receive_);
    call_.reset();
    if (adm_) {
      adm_->RegistDataOberver(kPublishTap, &published_, false);
      adm_->RegistDataOberver(kSubscribeTap, &played_, false);
    }
    if (channel_ >= 0) base_->DeleteChannel(channel_);
    base_->Release();
    webrtc::VoiceEngine::Delete(engine_);
  }

  bool ok() const { return ok_; }
  int port() const { return socket_.port(); }
  void SendTo(int port) { peer_port_ = port; }
  // Sends to whichever port last sent to us (the relay's upstream socket).
  void AnswerTheSender() { answer_sender_ = true; }
  void WriteArrivals(PcapWriter* pcap) { pcap_ = pcap; }

  void StartSending() {
    webrtc::AudioSendStream::Config config;
    config.rtp.ssrc = kSenderSsrc;
    config.rtp.c_name = "sender";
    config.voe_channel_id = channel_;
    config.send_transport = this;
    config.encoder_factory = encoder_factory_;
    config.send_codec_spec = webrtc::AudioSendStream::Config::SendCodecSpec(
        kOpusPayloadType, {"opus", 48000, 2, {{"minptime", "10"}, {"useinbandfec", "1"}}});
    send_ = call_->CreateAudioSendStream(config);
    send_->Start();
  }
  void StartReceiving() {
    webrtc::AudioReceiveStream::Config config;
    config.rtp.remote_ssrc = kSenderSsrc;
    config.rtp.local_ssrc = kReceiverSsrc;
    config.rtcp_send_transport = this;
    config.voe_channel_id = channel_;
    config.decoder_factory = decoder_factory_;
    config.decoder_map = {{kOpusPayloadType, {"opus", 48000, 2}}};
    receive_ = call_->CreateAudioReceiveStream(config);
    receive_->Start();
  }
  void StopSending() { send_->Stop(); }

  bool PlayAsMicrophone(webrtc::InStream* microphone) {
    webrtc::VoEFile* file = webrtc::VoEFile::GetInterface(engine_);
    const int result =
        file->StartPlayingFileAsMicrophone(-1, microphone, false, webrtc::kFileFormatPcm16kHzFile);
    file->Release();
    return result == 0;
  }

  webrtc::AudioSendStream* send() const { return send_; }
  // The largest uplink loss fraction the send channel gave its encoder.
  float highest_uplink_loss() const { return encoder_factory_->highest_uplink_loss(); }
  webrtc::AudioReceiveStream* receive() const { return receive_; }
  const TapRecording& published() const { return published_; }
  const TapRecording& played() const { return played_; }

  // webrtc::Transport.
  bool SendRtp(const uint8_t* data, size_t length, const webrtc::PacketOptions&) override {
    return peer_port_ != 0 && socket_.SendTo(data, length, peer_port_);
  }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    return peer_port_ != 0 && socket_.SendTo(data, length, peer_port_);
  }

 private:
  void ReceiveLoop() {
    std::vector<uint8_t> datagram;
    int from = 0;
    while (!stop_) {
      if (!socket_.Receive(&datagram, 20, &from)) continue;
      if (answer_sender_) peer_port_ = from;
      if (PcapWriter* pcap = pcap_.load()) {
        pcap->WriteUdp({"127.0.0.1", static_cast<uint16_t>(from)},
                       {"127.0.0.1", static_cast<uint16_t>(port())}, datagram.data(), datagram.size());
      }
      call_->GetPacketReceiver()->DeliverPacket(webrtc::CallMediaType::kAudio, datagram.data(),
                                                datagram.size(), rtc::TimeMicros(), false);
    }
  }

  const rtc::scoped_refptr<LossRecordingEncoderFactory> encoder_factory_ =
      new rtc::RefCountedObject<LossRecordingEncoderFactory>();
  // The engine's channels decode with it, so the receive stream is configured with it.
  const rtc::scoped_refptr<webrtc::AudioDecoderFactory> decoder_factory_ =
      webrtc::CreateAudioDecoderFactory();
  webrtc::VoiceEngine* engine_;
  webrtc::VoEBase* const base_;
  webrtc::AudioDeviceModuleImpl* adm_ = nullptr;
  LoopbackUdpSocket socket_;
  TapRecording published_;
  TapRecording played_;
  std::unique_ptr<webrtc::Call> call_;
  int channel_ = -1;
  webrtc::AudioSendStream* send_ = nullptr;
  webrtc::AudioReceiveStream* receive_ = nullptr;
  std::atomic<int> peer_port_{0};
  std::atomic<bool> answer_sender_{false};
  std::atomic<PcapWriter*> pcap_{nullptr};  // Set while the receive loop runs.
  std::atomic<bool> stop_{false};
  bool ok_ = false;
  std::thread receiver_;
};

// The relay between the sender and the receiver, |loss| both ways, seeded.
class Relay {
 public:
  Relay(int upstream_port, double loss)
      : process_({"/usr/bin/python3", FixturePath("impairment_relay.py"), "--listen",
                  "127.0.0.1:0", "--upstream", "127.0.0.1:" + std::to_string(upstream_port),
                  "--delay-ms", "20", "--loss", std::to_string(loss), "--seed", "72"}) {
    std::string rest;
    if (process_.started() && process_.WaitForLine("ready ", &rest, 30000)) port_ = atoi(rest.c_str());
  }
  ~Relay() {
    process_.Signal(SIGTERM);
    process_.Wait();
  }
  int port() const { return port_; }

 private:
  ChildProcess process_;
  int port_ = 0;
};

struct Case {
  const char* name;
  double loss;
};

// The receive stream's received-packet summaries added up over the reads
// (each read takes the sequence numbers matured since the one before).
struct PacketSummaryTotals {
  void Add(const webrtc::AudioReceiveStream::Stats& stats) {
    span += stats.statis_total_count;
    arrived += stats.base_rate * stats.statis_total_count;
    missing += stats.base_loss * stats.statis_total_count;
  }
  int span = 0;
  double arrived = 0;
  double missing = 0;
};

// tshark's row of the sender's stream in "-z rtp,streams" over `filter`
// ("" for the whole capture), with its column titles.
bool TsharkStreamRow(const std::string& pcap_path, const std::string& as_rtp,
                     const std::string& filter, std::string* titles, std::string* row,
                     std::string* text) {
  std::vector<std::string> arguments = {"-q", "-2"};
  if (!filter.empty()) arguments.insert(arguments.end(), {"-R", filter});
  arguments.insert(arguments.end(), {"-d", as_rtp, "-z", "rtp,streams"});
  *text = TsharkRead(pcap_path, arguments);
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("Max Jitter(ms)") != std::string::npos) *titles = line;
    else if (!titles->empty() && line.find("0x5EED0072") != std::string::npos) *row = line;
  }
  return !row->empty();
}

class CallAudioRelayTest : public ::testing::TestWithParam<Case> {};

TEST_P(CallAudioRelayTest, ToneCrossesTwoCallsAndLossFiguresAgreeWithTshark) {
  const Case c = GetParam();
  ScopedTempDir dir;
  webrtc::test::MemoryInStream microphone(
      GatedTonePcm(kFileRate, 1.0, 4.0, 1000, kToneAmplitude), false);
  const std::string pcap_path = dir.File("arrivals.pcap");
  PcapWriter pcap(pcap_path, webrtc::Clock::GetRealTimeClock());
  ASSERT_TRUE(pcap.ok());
  int receiver_port = 0;
  webrtc::AudioReceiveStream::Stats received;
  webrtc::AudioSendStream::Stats sent;
  int highest_loss_level = 0;
  float uplink_loss = 0;
  PacketSummaryTotals packets;
  {
    CallSide sender;
    CallSide receiver;
    ASSERT_TRUE(sender.ok() && receiver.ok());
    receiver_port = receiver.port();
    auto relay = std::make_unique<Relay>(receiver.port(), c.loss);
    ASSERT_NE(0, relay->port()) << "the relay did not start";
    sender.SendTo(relay->port());
    receiver.AnswerTheSender();
    receiver.WriteArrivals(&pcap);
    receiver.StartReceiving();
    sender.StartSending();
    ASSERT_TRUE(sender.PlayAsMicrophone(&microphone));
    ASSERT_TRUE(receiver.played().WaitForSamplesAfterOnset(kOnsetThreshold, 3 * kFileRate, 30000))
        << "no tone reached the receiver's playout tap";
    // A receiver report brings the loss back while the sender still sends
    // (a report after the last packet would name no source). The receive
    // side is read every 100 ms meanwhile, as a statistics poll reads it:
    // each read closes a concealment interval of the loss level.
    int64_t last_read_ms = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
          if (rtc::TimeMillis() - last_read_ms >= 100) {
            last_read_ms = rtc::TimeMillis();
            const webrtc::AudioReceiveStream::Stats read = receiver.receive()->GetStats();
            highest_loss_level = std::max(highest_loss_level, read.audio_loss_level);
            packets.Add(read);
          }
          return sender.send()->GetStats().packets_lost > 0 || (c.loss == 0 && last_read_ms > 0);
        },
        30000))
        << "no receiver report told the sender of the loss";
    // ...and the sender's channel passes it on to its encoder.
    if (c.loss > 0) {
      EXPECT_TRUE(PumpUntil([&sender] { return sender.highest_uplink_loss() > 0; }, 10000))
          << "the encoder was never told of the uplink loss";
    }
    uplink_loss = sender.highest_uplink_loss();
    sent = sender.send()->GetStats();
    sender.StopSending();
    // Once the relay is gone nothing more arrives: the stream's figures and
    // the capture cover the same packets.
    relay.reset();
    received = receiver.receive()->GetStats();
    packets.Add(received);
    // The last sequence numbers mature 3 s after they came (the tracker's
    // window, on the system clock): read until a read past that finds none.
    const int64_t gone_ms = rtc::TimeMillis();
    EXPECT_TRUE(PumpUntil(
        [&] {
          const webrtc::AudioReceiveStream::Stats read = receiver.receive()->GetStats();
          packets.Add(read);
          return rtc::TimeMillis() - gone_ms > 3500 && read.statis_total_count == 0;
        },
        15000));

    const std::string wav = dir.File("played.wav");
    ASSERT_TRUE(WriteTapAfterOnset(receiver.played(), kOnsetThreshold, 0.5, 2.5, wav));
    const double peak_hz = SoxPeakFrequency(wav);
    RecordProperty("played_peak_hz", std::to_string(peak_hz));
    EXPECT_NEAR(1000, peak_hz, 15);
    const int64_t onset_us =
        receiver.played().OnsetMicros(kOnsetThreshold) - sender.published().OnsetMicros(kOnsetThreshold);
    const int64_t pause_us =
        std::max(sender.published().LongestPauseBeforeOnsetMicros(kOnsetThreshold, 10.0),
                 receiver.played().LongestPauseBeforeOnsetMicros(kOnsetThreshold, 10.0));
    RecordProperty("onset_ms", std::to_string(onset_us / 1000));
    EXPECT_GT(onset_us, 0);
    if (c.loss == 0 && pause_us <= kOnTimePauseUs) {
      EXPECT_LT(onset_us, 250000) << "onset delay";
    } else if (c.loss == 0) {
      printf("onset delay %lld ms not held to 250 ms: a device pump paused %lld ms\n",
             static_cast<long long>(onset_us / 1000), static_cast<long long>(pause_us / 1000));
    }
  }
  ASSERT_TRUE(pcap.Close());

  // tshark's reading of what arrived, up to the highest sequence number
  // of the stream's last receiver report (the figures it gives are those
  // of that report): the same loss, within one packet.
  const std::string as_rtp = "udp.port==" + std::to_string(receiver_port) + ",rtp";
  const auto first = TsharkFieldTable(pcap_path, "rtp.ssrc == 0x5EED0072", {"rtp.seq"}, {as_rtp});
  ASSERT_FALSE(first.empty());
  const std::string first_seq = first[0][0];
  const std::string last_seq = std::to_string(received.ext_seqnum & 0xFFFF);
  const bool wrapped = std::stoi(first_seq) > std::stoi(last_seq);
  const std::string reported = "rtp.ssrc == 0x5EED0072 && (rtp.seq <= " + last_seq +
                               (wrapped ? " || rtp.seq >= " + first_seq : " && rtp.seq >= " + first_seq) +
                               ")";
  std::string titles, row, text;
  ASSERT_TRUE(TsharkStreamRow(pcap_path, as_rtp, reported, &titles, &row, &text)) << text;
  const int tshark_lost = std::stoi(webrtc::test::ColumnValue(titles, row, "Lost", 1));
  RecordProperty("tshark_lost", std::to_string(tshark_lost));
  RecordProperty("stream_packets_lost", std::to_string(received.packets_lost));
  RecordProperty("highest_audio_loss_level", std::to_string(highest_loss_level));
  RecordProperty("sender_packets_lost", std::to_string(sent.packets_lost));
  RecordProperty("encoder_uplink_loss", std::to_string(uplink_loss));
  EXPECT_NEAR(tshark_lost, static_cast<int>(received.packets_lost), 1) << text;
  if (c.loss > 0) {
    EXPECT_GT(tshark_lost, 0);
    EXPECT_GE(highest_loss_level, 1);
    EXPECT_GT(sent.packets_lost, 0);
  } else {
    EXPECT_EQ(0, tshark_lost);
  }

  // The statistics' base rate ("googBaseRate"), summed over every read of
  // the stream, against tshark's reading of the whole stream: the sequence
  // numbers it spans, those that never arrived, the share that did.
  std::string whole_titles, whole_row, whole_text;
  ASSERT_TRUE(TsharkStreamRow(pcap_path, as_rtp, "", &whole_titles, &whole_row, &whole_text))
      << whole_text;
  const int whole_lost = std::stoi(webrtc::test::ColumnValue(whole_titles, whole_row, "Lost", 1));
  const int whole_packets = std::stoi(webrtc::test::ColumnValue(whole_titles, whole_row, "Pkts"));
  const int whole_span = whole_packets + whole_lost;
  RecordProperty("tshark_whole_lost", std::to_string(whole_lost));
  RecordProperty("summary_span", std::to_string(packets.span));
  RecordProperty("summary_missing", std::to_string(packets.missing));
  EXPECT_NEAR(whole_span, packets.span, 1) << whole_text;
  EXPECT_NEAR(whole_lost, packets.missing, 1.5) << whole_text;
  ASSERT_GT(packets.span, 0);
  EXPECT_NEAR(100.0 * whole_packets / whole_span, 100.0 * packets.arrived / packets.span, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Losses, CallAudioRelayTest,
                         ::testing::Values(Case{"Clean", 0}, Case{"FivePercentLoss", 0.05}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace kiv_test
