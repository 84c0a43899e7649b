// Two calls joined by a seeded lossy path on the fake clock. Call A holds
// two audio send streams, call B the two receive streams of their SSRCs;
// the streams are scripted over real RTP/RTCP modules. Every RTP packet B's
// path delivers must reach the stream of its SSRC exactly once, every RTCP
// packet every audio stream of the receiving call, and A's statistics must
// carry the round-trip time the receiver reports gave. Then ffmpeg, as an
// independent sender on 127.0.0.1, has its RTP routed by SSRC.

#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/lossy_link.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/call/call_impl.h"
#include "webrtc/call/call_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Payload type 0 is the static RTP number for PCMU, whose clock runs at 8000 Hz.
constexpr int8_t kPcmuPayloadType = 0;
// PCMU takes one byte per sample, so 160 bytes are 160 samples, or 20 ms at 8000 Hz. The send
// loop's 20 ms step and the timestamp step in SendFrame both rely on this size; change them
// together.
constexpr size_t kFrameBytes = 160;
constexpr int64_t kOneWayDelayMs = 20;
// With a frame every 20 ms this gives 1000 frames per stream, the figure behind the packet count
// expected at the end of the first test.
constexpr int64_t kRunMs = 20000;  // audio reports come about every 5 s

// An audio send stream over a real module; the module takes every RTCP
// packet (it keeps what concerns it).
class ModuleAudioSendStream : public AudioSendStream {
 public:
  // remote_ssrc must be the SSRC under which the other side sends its receiver reports, since the
  // round-trip time is later looked up by it.
  ModuleAudioSendStream(const Config& config, SimulatedClock* clock, uint32_t remote_ssrc)
      : config_(config) {
    RtpRtcpModuleConfig module;
    module.audio = true;
    module.clock = clock;
    module.outgoing_transport = config.send_transport;
    // The module receives the address of a member, so that member has to outlive it;
    // h5_compatible_ is declared before module_ and is therefore destroyed after it.
    module.flags.h5_compatible = &h5_compatible_;
    module_ = RtpRtcpModule::Create(module);
    module_->SetSSRC(config.rtp.ssrc);
    module_->SetRemoteSSRC(remote_ssrc);
    module_->SetRTCPStatus(RtcpMode::kCompound);
    module_->SetCNAME("a@loopback");
    module_->RegisterSendPayload("PCMU", kPcmuPayloadType, 8000, 1, 64000);
    // Sending is switched on here because Start() is empty: SendFrame works as soon as the stream
    // is constructed.
    module_->SetSendingStatus(true);
  }
  const Config& GetConfig() const override { return config_; }
  void Reconfigure(const Config& config) override { config_ = config; }
  void Start() override {}
  void Stop() override {}
  void SetMuted(bool) override {}
  bool SendTelephoneEvent(int, int, int, int) override { return false; }
  Stats GetStats() const override { return Stats(); }
  RtpStateRecord GetRtpState() const override { return RtpStateRecord(); }
  bool DeliverRtcp(const uint8_t* packet, size_t length) override {
    // Counted before the module sees the packet, so the counter tells what the call handed over,
    // even where the module returns an error.
    ++rtcp_packets;
    return module_->IncomingRtcpPacket(packet, length) == 0;
  }
  void SetTransportOverhead(int) override {}

  void SendFrame() {
    const uint8_t frame[kFrameBytes] = {0x7F};
    // The timestamp is raised before use, so the first frame carries 160, the second 320, and so
    // on. The first argument, the frame type, and the payload bytes stay the same for every frame,
    // as nothing in these tests decodes the audio.
    module_->SendOutgoingData(1, kPcmuPayloadType, timestamp_ += kFrameBytes, 0, frame,
                              sizeof(frame), nullptr, nullptr, nullptr);
  }
  RtpRtcpModule* module() { return module_.get(); }
  int rtcp_packets = 0;

 private:
  Config config_;
  std::atomic<bool> h5_compatible_{true};
  std::unique_ptr<RtpRtcpModule> module_;
  uint32_t timestamp_ = 0;
};

// An audio receive stream: its sink counts the packets of its SSRC, its
// receive-only module keeps statistics and sends receiver reports.
class ModuleAudioReceiveStream : public AudioReceiveStream, public RtpPacketSink {
 public:
  // The sink is registered as the last step, when the statistics and the module that OnRtpPacket
  // and DeliverRtcp depend on already exist.
  ModuleAudioReceiveStream(const Config& config, RtpReceiverController* controller,
                           SimulatedClock* clock, Transport* rtcp_transport)
      : config_(config), statistics_(RtpReceiveStatistics::Create(clock)) {
    RtpRtcpModuleConfig module;
    module.audio = true;
    module.receiver_only = true;
    module.clock = clock;
    module.outgoing_transport = rtcp_transport;
    // The module keeps a plain pointer to the statistics and builds its report blocks from them;
    // statistics_ is declared before module_ so that it is destroyed after it.
    module.receive_statistics = statistics_.get();
    module_ = RtpRtcpModule::Create(module);
    // This SSRC identifies the sender of the receiver reports, so the sending side has to know the
    // same number as its remote SSRC.
    module_->SetSSRC(config.rtp.local_ssrc);
    module_->SetRemoteSSRC(config.rtp.remote_ssrc);
    module_->SetRTCPStatus(RtcpMode::kCompound);
    module_->SetCNAME("b@loopback");
    registration_ = controller->CreateReceiver(config.rtp.remote_ssrc, this);
  }
  // Unregistering comes before any member is destroyed, so the controller can no longer reach this
  // sink while its statistics and maps are being torn down.
  ~ModuleAudioReceiveStream() override { registration_.reset(); }
  void OnRtpPacket(const rtp::ReceivedPacket& packet) override {
    // Indexing creates missing entries, so a packet routed here by mistake would add a second SSRC
    // key instead of vanishing, and the tests check that there is exactly one key. A second copy
    // of a packet raises its count to 2.
    ++received[packet.Ssrc()][packet.SequenceNumber()];
    RtpHeaderInfo header;
    packet.GetHeader(&header);
    // An RTP header does not carry the clock rate, so it is filled in by hand; jitter is reckoned
    // in timestamp units and needs it.
    header.payload_type_frequency = 8000;
    statistics_->IncomingPacket(header, packet.Size(), false);
  }
  const Config& GetConfig() const override { return config_; }
  void Start() override {}
  void Stop() override {}
  void SetGain(float) override {}
  int GetOutputLevel() const override { return 0; }
  void SetSink(AudioSinkInterface*) override {}
  std::vector<RtpSource> GetSources() const override { return {}; }
  Stats GetStats() const override { return Stats(); }
  bool DeliverRtcp(const uint8_t* packet, size_t length) override {
    ++rtcp_packets;
    return module_->IncomingRtcpPacket(packet, length) == 0;
  }
  void AssociateSendStream(AudioSendStream*) override {}

  RtpRtcpModule* module() { return module_.get(); }
  // SSRC -> sequence number -> copies seen.
  std::map<uint32_t, std::map<uint16_t, int>> received;
  int rtcp_packets = 0;

 private:
  const Config config_;
  std::unique_ptr<RtpReceiveStatistics> statistics_;
  std::unique_ptr<RtpRtcpModule> module_;
  std::unique_ptr<RtpSinkRegistration> registration_;
};

// Builds the module streams of one side.
class ModuleStreamFactory : public CallStreamFactory {
 public:
  ModuleStreamFactory(SimulatedClock* clock, Transport* transport)
      : clock_(clock), transport_(transport) {}
  std::unique_ptr<AudioSendStream> CreateAudioSendStream(const AudioSendStream::Config& config,
                                                         const CallStreamContext&,
                                                         const RtpStateRecord*) override {
    // The offset of 100 must match the local_ssrc the first test gives its receive streams: the
    // sender of 1111 expects reports from 1211, the sender of 2222 from 2322.
    auto stream = std::make_unique<ModuleAudioSendStream>(config, clock_, config.rtp.ssrc + 100);
    // Only a borrowed pointer is kept, as ownership leaves with the returned unique_ptr. Entries
    // stand in order of creation and must not be used once the stream's owner has destroyed it.
    send_streams.push_back(stream.get());
    return stream;
  }
  std::unique_ptr<AudioReceiveStream> CreateAudioReceiveStream(
      const AudioReceiveStream::Config& config, RtpReceiverController* controller,
      const CallStreamContext&) override {
    auto stream = std::make_unique<ModuleAudioReceiveStream>(config, controller, clock_, transport_);
    receive_streams.push_back(stream.get());
    return stream;
  }
  std::unique_ptr<VideoSendStream> CreateVideoSendStream(
      VideoSendStream::Config, VideoEncoderSettings, const CallStreamContext&,
      const std::map<uint32_t, RtpStateRecord>&) override {
    // Both tests create audio streams only, so the video factories have nothing to build.
    return nullptr;
  }
  std::unique_ptr<VideoReceiveStream> CreateVideoReceiveStream(VideoReceiveStream::Config,
                                                               RtpReceiverController*,
                                                               const CallStreamContext&) override {
    return nullptr;
  }

  std::vector<ModuleAudioSendStream*> send_streams;
  std::vector<ModuleAudioReceiveStream*> receive_streams;

 private:
  SimulatedClock* const clock_;
  Transport* const transport_;
};

// The round-trip time a send module measured, as the controller in charge
// would report it to the call.
class ModuleRttController : public call_test::ScriptedSendSideController {
 public:
  // The result stays at -1 when no module is set or when RTT() returns an error, as it does before
  // a usable report block has come in. The local variable keeps a failed lookup from leaving a
  // half-valid value in the output.
  void GetLossPercentAndFeedbackRtt(uint8_t* loss_percent, int64_t* rtt_ms) const override {
    *loss_percent = 0;
    *rtt_ms = -1;
    int64_t rtt = 0;
    if (module && module->RTT(module_remote_ssrc, &rtt, nullptr, nullptr, nullptr) == 0) *rtt_ms = rtt;
  }
  // Borrowed from a send stream and null until a test sets it; a controller left that way keeps
  // reporting -1.
  RtpRtcpModule* module = nullptr;
  uint32_t module_remote_ssrc = 0;
};

// Builds a call around the given factory and hands back its first controller as a borrowed
// pointer, valid only while the call lives. The raw pointer is taken before ownership moves into
// the transport controller.
std::unique_ptr<CallImpl> MakeCall(SimulatedClock* clock, CallStreamFactory* factory,
                                   ModuleRttController** controller,
                                   std::vector<Module*>* modules) {
  auto gcc = std::make_unique<ModuleRttController>();
  *controller = gcc.get();
  CallImpl::Dependencies deps;
  deps.clock = clock;
  deps.transport = std::make_unique<SendTransportController>(
      std::make_unique<RtpModuleRouter>(), std::move(gcc),
      std::make_unique<call_test::ScriptedSendSideController>(), false);
  deps.stream_factory = factory;
  // Both threads are given the same list, so the vector must outlive the call.
  deps.module_process_thread = std::make_unique<call_test::HeldProcessThread>(modules);
  deps.pacer_thread = std::make_unique<call_test::HeldProcessThread>(modules);
  return std::make_unique<CallImpl>(Call::Config(), std::move(deps));
}

TEST(CallLoopbackTest, PacketsReachTheStreamsOfTheirSsrcAndReportsGiveTheRtt) {
  SimulatedClock clock(1000000000);
  // Transports, factories and module lists are declared before the calls, which hold pointers to
  // them, and are therefore destroyed after them.
  test::FunctionTransport a_transport, b_transport;
  ModuleStreamFactory a_streams(&clock, &a_transport), b_streams(&clock, &b_transport);
  ModuleRttController* a_controller = nullptr;
  ModuleRttController* b_controller = nullptr;
  std::vector<Module*> a_modules, b_modules;
  std::unique_ptr<CallImpl> a = MakeCall(&clock, &a_streams, &a_controller, &a_modules);
  std::unique_ptr<CallImpl> b = MakeCall(&clock, &b_streams, &b_controller, &b_modules);

  // RTP A to B loses, delays, reorders and doubles; RTCP only loses and
  // delays, so that the RTT is the path's.
  std::map<uint32_t, std::map<uint16_t, int>> delivered_to_b;
  int rtcp_delivered_to_a = 0;
  int rtcp_delivered_to_b = 0;
  const auto deliver = [&clock](CallImpl* call, const uint8_t* data, size_t size) {
    return call->DeliverPacket(CallMediaType::kAudio, data, size, clock.TimeInMicroseconds(),
                               false);
  };
  kiv_test::LossyLink rtp_a_to_b(&clock, {0.05, kOneWayDelayMs, 0.02, 15, 0.02}, 21,
                                 [&](const uint8_t* data, size_t size) {
                                   rtp::Packet packet;
                                   // A fatal assertion only returns from this lambda, so a packet
                                   // that fails to parse marks the test as failed but is not
                                   // delivered, and the run goes on.
                                   ASSERT_TRUE(packet.Parse(data, size));
                                   ++delivered_to_b[packet.Ssrc()][packet.SequenceNumber()];
                                   EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, deliver(b.get(), data, size));
                                 });
  kiv_test::LossyLink rtcp_a_to_b(&clock, {0.05, kOneWayDelayMs}, 22,
                                  [&](const uint8_t* data, size_t size) {
                                    ++rtcp_delivered_to_b;
                                    EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, deliver(b.get(), data, size));
                                  });
  kiv_test::LossyLink rtcp_b_to_a(&clock, {0.05, kOneWayDelayMs}, 23,
                                  [&](const uint8_t* data, size_t size) {
                                    ++rtcp_delivered_to_a;
                                    EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, deliver(a.get(), data, size));
                                  });
  a_transport.rtp = [&](const uint8_t* data, size_t size) { rtp_a_to_b.Send(data, size); };
  a_transport.rtcp = [&](const uint8_t* data, size_t size) { rtcp_a_to_b.Send(data, size); };
  b_transport.rtp = [](const uint8_t*, size_t) { ADD_FAILURE() << "B sends no RTP"; };
  b_transport.rtcp = [&](const uint8_t* data, size_t size) { rtcp_b_to_a.Send(data, size); };

  const uint32_t kSsrcs[] = {1111, 2222};
  for (uint32_t ssrc : kSsrcs) {
    AudioSendStream::Config send;
    send.rtp.ssrc = ssrc;
    send.send_transport = &a_transport;
    ASSERT_NE(nullptr, a->CreateAudioSendStream(send));
    AudioReceiveStream::Config receive;
    receive.rtp.remote_ssrc = ssrc;
    // B reports under this SSRC; it has to equal the remote SSRC that ModuleStreamFactory gives
    // A's send stream.
    receive.rtp.local_ssrc = ssrc + 100;
    ASSERT_NE(nullptr, b->CreateAudioReceiveStream(receive));
  }
  // This can only be done once the streams exist. The first stream alone supplies the round-trip
  // time, looked up under the SSRC its receiver reports with, 1211.
  a_controller->module = a_streams.send_streams[0]->module();
  a_controller->module_remote_ssrc = kSsrcs[0] + 100;

  std::vector<RtpRtcpModule*> modules;
  for (auto* stream : a_streams.send_streams) modules.push_back(stream->module());
  for (auto* stream : b_streams.receive_streams) modules.push_back(stream->module());
  // RTP of an SSRC B does not know is refused at B.
  const auto unknown = [&] {
    // The packet goes straight to B without passing the link, so it does not enter delivered_to_b.
    // Had it reached a sink, the check for a single SSRC key would fail too.
    rtp::Packet packet;
    packet.SetSsrc(9999);
    return deliver(b.get(), packet.Data(), packet.Size());
  };
  EXPECT_EQ(MediaPacketReceiver::kDeliveryUnknownSsrc, unknown());

  // Each turn is one millisecond: send, run the modules that are due, advance the clock, then
  // deliver. Delivery follows the clock step so that packets due at the new time arrive in that
  // same turn. Whatever is still in a link after the last turn is neither delivered nor counted.
  for (int64_t t = 0; t < kRunMs; ++t) {
    if (t % 20 == 0) {
      for (auto* stream : a_streams.send_streams) stream->SendFrame();
    }
    for (RtpRtcpModule* module : modules) {
      // The modules are driven by hand on the fake clock. Zero or a negative value means the
      // module is due or overdue.
      if (module->TimeUntilNextProcess() <= 0) module->Process();
    }
    clock.AdvanceTimeMilliseconds(1);
    rtp_a_to_b.DeliverDue();
    rtcp_a_to_b.DeliverDue();
    rtcp_b_to_a.DeliverDue();
  }

  for (size_t i = 0; i < 2; ++i) {
    ModuleAudioReceiveStream* stream = b_streams.receive_streams[i];
    const uint32_t ssrc = stream->GetConfig().rtp.remote_ssrc;
    EXPECT_EQ(1u, stream->received.size()) << "only its own SSRC";
    // The maps compare sequence numbers and copy counts together, so a missing, extra or repeated
    // delivery would show up here.
    EXPECT_EQ(delivered_to_b[ssrc], stream->received[ssrc]) << "each delivered copy once";
    // Of 1000 frames about 950 survive a loss of 5 percent. The size counts distinct sequence
    // numbers, so doubled packets do not help reach the limit, and two empty maps cannot pass as
    // equal.
    EXPECT_GT(stream->received[ssrc].size(), 900u);
    // RTCP is not divided by SSRC: each of the two streams must have seen the full number, not its
    // share.
    EXPECT_EQ(rtcp_delivered_to_b, stream->rtcp_packets) << "every RTCP packet of the call";
  }
  // Two receivers reporting about every 5 s give roughly eight reports in 20 s, some of which are
  // lost. The lower limit also keeps the next check from passing as zero equal to zero.
  EXPECT_GE(rtcp_delivered_to_a, 4);
  for (auto* stream : a_streams.send_streams) EXPECT_EQ(rtcp_delivered_to_a, stream->rtcp_packets);

  CallStatsCursor cursor;
  const Call::Stats stats = a->GetStats(&cursor);
  // Two legs of 20 ms make 40 ms, so 39 to 42 is accepted. RTCP carries these times in units of
  // 1/65536 s, which can cost a millisecond in conversion, and the loop itself moves in whole
  // milliseconds.
  EXPECT_GE(stats.twcc_rtt_ms, 2 * kOneWayDelayMs - 1);
  EXPECT_LE(stats.twcc_rtt_ms, 2 * kOneWayDelayMs + 2);
  EXPECT_GE(stats.twcc_rtt_max_ms, stats.twcc_rtt_ms);
}

// ffmpeg's RTP muxer sends PCMU of one SSRC with its sender reports on the
// same port; a second ffmpeg sends SSRC 99, which the call does not know.
kiv_test::ChildProcess* StartFfmpeg(uint32_t ssrc, int port) {
  // RTCP is directed to the RTP port, so one socket receives both kinds and the reader has to tell
  // them apart.
  const std::string url = "rtp://127.0.0.1:" + std::to_string(port) +
                          "?rtcpport=" + std::to_string(port);
  // The caller owns the returned process. The -re option paces the 3 s tone in real time, so the
  // test really takes about that long.
  return new kiv_test::ChildProcess({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                     "-re", "-f", "lavfi", "-i", "sine=d=3", "-ar", "8000", "-ac",
                                     "1", "-c:a", "pcm_mulaw", "-f", "rtp", "-ssrc",
                                     std::to_string(ssrc), url});
}

TEST(CallLoopbackTest, FfmpegRtpIsRoutedBySsrc) {
  SimulatedClock clock(1000000000);
  test::FunctionTransport rtcp_out;
  // Nothing listens for reports in this test, so any RTCP the receive stream sends is dropped.
  rtcp_out.rtcp = [](const uint8_t*, size_t) {};
  ModuleStreamFactory streams(&clock, &rtcp_out);
  ModuleRttController* controller = nullptr;
  std::vector<Module*> modules;
  std::unique_ptr<CallImpl> call = MakeCall(&clock, &streams, &controller, &modules);
  AudioReceiveStream::Config receive;
  receive.rtp.remote_ssrc = 1234;
  receive.rtp.local_ssrc = 5678;
  ASSERT_NE(nullptr, call->CreateAudioReceiveStream(receive));
  ModuleAudioReceiveStream* stream = streams.receive_streams[0];

  // Each sender has its own socket, so a datagram's origin is known from where it arrived and not
  // from the SSRC under test.
  kiv_test::LoopbackUdpSocket known_socket, unknown_socket;
  ASSERT_TRUE(known_socket.ok() && unknown_socket.ok());
  std::unique_ptr<kiv_test::ChildProcess> known(StartFfmpeg(1234, known_socket.port()));
  std::unique_ptr<kiv_test::ChildProcess> unknown(StartFfmpeg(99, unknown_socket.port()));
  ASSERT_TRUE(known->started() && unknown->started());

  std::map<uint16_t, int> rtp_sent;  // by sequence number, as the wire had them
  int rtcp_sent = 0;  // by the sender of SSRC 1234
  int rtcp_delivered = 0;
  int unknown_rtp = 0;
  std::vector<uint8_t> datagram;
  const auto receive_from = [&](const kiv_test::LoopbackUdpSocket& socket, bool known_ssrc) {
    if (!socket.Receive(&datagram, 10)) return false;
    // The simulated clock stands still in this test while datagrams come in real time, so -1 is
    // passed instead of an arrival time.
    const MediaPacketReceiver::DeliveryStatus status = call->DeliverPacket(
        CallMediaType::kAudio, datagram.data(), datagram.size(), -1, false);
    if (RtpHeaderParser::IsRtcp(datagram.data(), datagram.size())) {
      if (known_ssrc) ++rtcp_sent;
      // Counted for both sockets: RTCP goes to every audio stream whatever its SSRC, so reports
      // from the sender of 99 reach the stream as well.
      ++rtcp_delivered;
      EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, status) << "RTCP is told apart and accepted";
      return true;
    }
    rtp::Packet packet;
    // The lambda returns a value, so gtest's fatal ASSERT macros cannot be used in it.
    EXPECT_TRUE(packet.Parse(datagram.data(), datagram.size()));
    if (known_ssrc) {
      EXPECT_EQ(1234u, packet.Ssrc());
      ++rtp_sent[packet.SequenceNumber()];
      EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, status);
    } else {
      ++unknown_rtp;
      EXPECT_EQ(MediaPacketReceiver::kDeliveryUnknownSsrc, status);
    }
    return true;
  };
  // Both sockets are read every time, whatever the first gave.
  auto receive_both = [&] {
    const bool from_known = receive_from(known_socket, true);
    const bool from_unknown = receive_from(unknown_socket, false);
    return from_known || from_unknown;
  };
  for (;;) {
    const bool got = receive_both();
    // The exit of both senders is asked about only after an empty read. A datagram may still
    // arrive between that read and the exit, hence the further reads before leaving the loop.
    if (!got && known->WaitEnded(0) && unknown->WaitEnded(0)) {
      // Whatever was in flight when both ended.
      while (receive_both()) {
      }
      break;
    }
  }
  // A sender that failed early would also end the loop, so the exit codes are checked separately.
  EXPECT_EQ(0, known->Wait());
  EXPECT_EQ(0, unknown->Wait());

  printf("ffmpeg: %zu RTP and %d RTCP of SSRC 1234, %d RTP of SSRC 99\n", rtp_sent.size(),
         rtcp_sent, unknown_rtp);
  // These lower limits keep the comparisons that follow from passing on empty data.
  EXPECT_GT(rtp_sent.size(), 20u);
  EXPECT_GE(rtcp_sent, 1);
  EXPECT_GT(unknown_rtp, 20);
  EXPECT_EQ(1u, stream->received.size());
  // The expected counts were taken as datagrams left the socket, so anything lost before that
  // point does not disturb the comparison.
  EXPECT_EQ(rtp_sent, stream->received[1234]) << "each datagram reached the sink once";
  EXPECT_EQ(rtcp_delivered, stream->rtcp_packets) << "every sender report reached the stream";
}

}  // namespace
}  // namespace webrtc
