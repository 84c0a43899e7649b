// GStreamer (through test/fixtures/gst_rtp_sender.py) sends over 127.0.0.1
// UDP; our receive side reads what it sends.

#include <stdio.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/free_port.h"
#include "test/support/loopback_udp_socket.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_receiver_impl.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

// The two GStreamer SSRCs are handed to gst_rtp_sender.py on its command line. The payload types
// below are not, so the script has to use the same numbers.
constexpr uint32_t kGstSsrc = 0x11110000;
constexpr uint32_t kGstRtxSsrc = 0x22220000;
constexpr uint32_t kOurSsrc = 0x33330000;
constexpr int kRtxPayloadType = 105;
constexpr int kTelephoneEventPayloadType = 101;
constexpr uint8_t kRedPayloadType = 97;
constexpr uint8_t kUlpfecPayloadType = 98;
constexpr int64_t kTimeoutMs = 30000;

// The test's socket as the modules' transport to one peer port.
class LoopbackUdp : public Transport {
 public:
  int port() const { return socket_.port(); }
  // Has to be called before a module sends anything, as the peer port is 0 until then. RTP and
  // RTCP both go to this port.
  void set_peer_port(int port) { peer_port_ = port; }
  bool Receive(Bytes* datagram, int timeout_ms) { return socket_.Receive(datagram, timeout_ms); }
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions&) override {
    return socket_.SendTo(data, length, peer_port_);
  }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    return socket_.SendTo(data, length, peer_port_);
  }

 private:
  kiv_test::LoopbackUdpSocket socket_;
  int peer_port_ = 0;
};

std::vector<std::string> Command(const std::string& mode, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", kiv_test::FixturePath("gst_rtp_sender.py"),
                                   mode};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

struct NullSink : RtpPayloadSink {
  int32_t OnReceivedPayloadData(const uint8_t*, size_t, const RtpReceivedHeader&) override {
    ++payloads;
    return 0;
  }
  int payloads = 0;
};

// Every 10th original is dropped by our transport; our NACKs make
// rtprtxsend resend it, and the restored packet is the original it sent.
TEST(GstreamerRtpReceiveTest, RtxAnswersOurNacksWithTheOriginals) {
  LoopbackUdp udp;
  const int gst_rtcp_port = kiv_test::FreeLoopbackPort();
  udp.set_peer_port(gst_rtcp_port);
  Clock* clock = Clock::GetRealTimeClock();
  RtpRtcpModuleConfig config;
  config.audio = true;
  config.receiver_only = true;
  config.clock = clock;
  config.outgoing_transport = &udp;
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(config);
  module->SetSSRC(kOurSsrc);
  module->SetRemoteSSRC(kGstSsrc);
  // NACKs travel as RTCP, so RTCP has to be on before SendNACK is used.
  module->SetRTCPStatus(RtcpMode::kCompound);
  RTPPayloadRegistry registry;
  registry.SetRtxSsrc(kGstRtxSsrc);
  // An RTX packet carries the original's sequence number but not its payload type, so the registry
  // is told that 105 stands for type 0.
  registry.SetRtxPayloadType(kRtxPayloadType, 0);
  auto parser = RtpHeaderParser::Create();

  kiv_test::ChildProcess gst(Command("rtx", {std::to_string(udp.port()), std::to_string(gst_rtcp_port),
                                             std::to_string(kGstSsrc), std::to_string(kGstRtxSsrc)}));
  std::string rest;
  ASSERT_TRUE(gst.WaitForLine("READY", &rest, kTimeoutMs));

  std::map<uint16_t, Bytes> dropped;  // Not yet restored.
  std::set<uint16_t> restored;
  int originals = 0;
  int64_t last_nack_ms = 0;
  const int64_t deadline = rtc::TimeMillis() + kTimeoutMs;
  // Ends once 150 originals have come and nothing dropped is outstanding; the deadline bounds the
  // wait if a resend never arrives.
  while (rtc::TimeMillis() < deadline && (originals < 150 || !dropped.empty())) {
    Bytes packet;
    // The short timeout lets the NACK step below run even when no packet comes.
    if (udp.Receive(&packet, 50)) {
      // RTP and RTCP arrive on the same socket, so RTCP has to be sorted out before the RTP parser
      // sees the packet.
      if (RtpHeaderParser::IsRtcp(packet.data(), packet.size())) {
        module->IncomingRtcpPacket(packet.data(), packet.size());
        continue;
      }
      RtpHeaderInfo header;
      ASSERT_TRUE(parser->Parse(packet.data(), packet.size(), &header));
      if (registry.IsRtx(header)) {
        uint8_t original[1500];
        // Goes in as the RTX packet's size and comes back as the restored one's, two bytes less
        // because the original sequence number in front of the payload is taken out.
        size_t length = packet.size();
        ASSERT_TRUE(registry.RestoreRtxPacket(original, sizeof(original), packet.data(), &length,
                                              kGstSsrc, header));
        // Bytes 2 and 3 hold the restored number; `header` still has the RTX stream's own.
        const uint16_t sequence_number = ByteReader<uint16_t>::ReadBigEndian(original + 2);
        const auto wanted = dropped.find(sequence_number);
        // Repeated NACKs can bring a second resend of a packet already restored; its number is no
        // longer in the map and it is ignored.
        if (wanted != dropped.end()) {
          EXPECT_EQ(wanted->second, Bytes(original, original + length)) << sequence_number;
          dropped.erase(wanted);
          restored.insert(sequence_number);
        }
        continue;
      }
      ASSERT_EQ(kGstSsrc, header.ssrc);
      // Packets 10, 20, 30 and so on count as lost, but their bytes are kept to compare the resend
      // with. 150 originals thus give the 15 restorations expected below.
      if (++originals % 10 == 0) dropped[header.sequence_number] = packet;
    }
    // The full list is asked for again at most every 100 ms, which also makes up for a lost NACK
    // or resend.
    if (!dropped.empty() && rtc::TimeMillis() - last_nack_ms >= 100) {
      std::vector<uint16_t> nack;
      for (const auto& entry : dropped) nack.push_back(entry.first);
      module->SendNACK(nack.data(), static_cast<uint16_t>(nack.size()));
      last_nack_ms = rtc::TimeMillis();
    }
  }
  std::printf("%d originals, %zu dropped and restored from rtprtxsend's RTX\n", originals,
              restored.size());
  EXPECT_GE(originals, 150);
  EXPECT_TRUE(dropped.empty()) << dropped.size() << " never restored";
  EXPECT_GE(restored.size(), 15u);
}

// rtpdtmfsrc's events start and end our active keys as it sends them.
TEST(GstreamerRtpReceiveTest, TelephoneEventsStartAndEndOurKeys) {
  LoopbackUdp udp;
  Clock* clock = Clock::GetRealTimeClock();
  RTPPayloadRegistry registry;
  NullSink sink;
  auto receiver = RtpReceiverImpl::CreateAudioReceiver(clock, &sink, nullptr, &registry);
  CodecInst events = {kTelephoneEventPayloadType, "telephone-event", 8000, 0, 1, 0};
  // Registered before the first packet, so that type 101 is taken as telephone events.
  ASSERT_EQ(0, receiver->RegisterReceivePayload(events));
  auto parser = RtpHeaderParser::Create();

  kiv_test::ChildProcess gst(Command("dtmf", {std::to_string(udp.port()), std::to_string(kGstSsrc)}));
  std::string line;
  ASSERT_TRUE(gst.WaitForLine("READY", &line, kTimeoutMs));
  const std::vector<std::string> expected = {"PRESS 1", "RELEASE 1", "PRESS 5", "RELEASE 5",
                                             "PRESS 9", "RELEASE 9", "PRESS 0", "RELEASE 0"};
  std::vector<std::string> ours;
  std::set<uint8_t> active;
  const int64_t deadline = rtc::TimeMillis() + kTimeoutMs;
  while (rtc::TimeMillis() < deadline && ours.size() < expected.size()) {
    Bytes packet;
    if (!udp.Receive(&packet, 100)) continue;
    RtpHeaderInfo header;
    ASSERT_TRUE(parser->Parse(packet.data(), packet.size(), &header));
    ASSERT_TRUE(receiver->IncomingRtpPacket(header, packet.data() + header.header_length,
                                            packet.size() - header.header_length, PayloadUnion(),
                                            true));
    // The receiver gives a state, not events, so the set after each packet is compared with the
    // one before: {1} followed by {} adds "RELEASE 1". Further packets of the same event leave the
    // set unchanged and add nothing.
    const std::set<uint8_t> now = receiver->audio_strategy()->ActiveTelephoneEvents();
    for (uint8_t key : now) {
      if (!active.count(key)) ours.push_back("PRESS " + std::to_string(key));
    }
    for (uint8_t key : active) {
      if (!now.count(key)) ours.push_back("RELEASE " + std::to_string(key));
    }
    active = now;
  }
  EXPECT_EQ(expected, ours);
  // The script's own account of what it sent. Checking it against the same list shows which side a
  // mismatch comes from.
  std::vector<std::string> sent;
  while (gst.ReadLine(&line, kTimeoutMs) && line != "DONE") sent.push_back(line);
  EXPECT_EQ(expected, sent);
  // Events are consumed, not handed to the decoder, while forwarding is off.
  EXPECT_EQ(0, sink.payloads);
}

// Takes the decoder's place and recovers nothing: it keeps what the receiver hands over for
// decoding, in order.
struct RecordingDecoder : UlpfecDecoder {
  int DecodeFec(UlpfecReceivedPacketList* received, UlpfecRecoveredPacketList*) override {
    for (const auto& packet : *received)
      packets.push_back({packet->is_fec, packet->sequence_number,
                         Bytes(packet->data, packet->data + packet->length)});
    // Has to follow the copy above, and keeps a packet from being recorded again by the next call.
    received->clear();
    return 0;
  }
  void ResetState(UlpfecRecoveredPacketList* recovered) override { recovered->clear(); }
  struct Packet {
    bool is_fec;
    uint16_t sequence_number;
    Bytes bytes;
  };
  std::vector<Packet> packets;
};

struct MediaCollector : RecoveredPacketReceiver {
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    media.emplace_back(packet, packet + length);
  }
  std::vector<Bytes> media;
};

// Our ULPFEC receiver takes GStreamer's RED apart as its rtpreddec does:
// media equal to rtpreddec's packets, FEC equal to their bodies.
TEST(GstreamerRtpReceiveTest, RedWithUlpfecMatchesRtpreddec) {
  LoopbackUdp udp;
  MediaCollector collector;
  auto decoder = std::make_unique<RecordingDecoder>();
  // Taken before the move, since the receiver then owns the decoder; valid while `receiver` lives.
  RecordingDecoder* recording = decoder.get();
  UlpfecReceiverImpl receiver(kGstSsrc, &collector, std::move(decoder));
  auto parser = RtpHeaderParser::Create();

  kiv_test::ChildProcess gst(Command("ulpfec", {std::to_string(udp.port()), std::to_string(kGstSsrc)}));
  std::vector<Bytes> decoded;
  std::string line;
  // GStreamer's decoded packets are all read first. The RED datagrams meanwhile wait in the
  // socket, which was open before the child started.
  while (gst.ReadLine(&line, kTimeoutMs) && line != "DONE") {
    if (line.rfind("DEC ", 0) != 0) continue;
    Bytes bytes;
    for (size_t i = 4; i + 1 < line.size(); i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    decoded.push_back(bytes);
  }
  ASSERT_EQ(80u, decoded.size());
  size_t red_packets = 0;
  Bytes packet;
  while (red_packets < decoded.size() && udp.Receive(&packet, 2000)) {
    RtpHeaderInfo header;
    ASSERT_TRUE(parser->Parse(packet.data(), packet.size(), &header));
    ASSERT_EQ(kRedPayloadType, header.payload_type);
    ASSERT_EQ(0, receiver.AddReceivedRedPacket(header, packet.data(), packet.size(),
                                               kUlpfecPayloadType));
    // Run after each packet, so that the recording keeps arrival order and index i means the same
    // packet on both sides.
    ASSERT_EQ(0, receiver.ProcessReceivedFec());
    ++red_packets;
  }
  ASSERT_EQ(decoded.size(), red_packets);
  ASSERT_EQ(decoded.size(), recording->packets.size());
  // Advances on its own because `collector` holds media only, while i runs over media and FEC.
  size_t media = 0;
  for (size_t i = 0; i < decoded.size(); ++i) {
    const RecordingDecoder::Packet& ours = recording->packets[i];
    const Bytes& theirs = decoded[i];
    ASSERT_GT(theirs.size(), 12u);
    EXPECT_EQ(ByteReader<uint16_t>::ReadBigEndian(&theirs[2]), ours.sequence_number) << i;
    // The mask removes the marker bit that shares the byte with the payload type: 0xE2 becomes
    // 0x62, which is 98.
    EXPECT_EQ(kUlpfecPayloadType == (theirs[1] & 0x7F), ours.is_fec) << i;
    if (ours.is_fec) {
      // rtpreddec puts a 12-byte RTP header in front of the FEC body, while our decoder gets the
      // body alone.
      EXPECT_EQ(Bytes(theirs.begin() + 12, theirs.end()), ours.bytes) << i;
    } else {
      // Media is checked twice, as handed to the decoder and as handed to the callback.
      EXPECT_EQ(theirs, ours.bytes) << i;
      ASSERT_LT(media, collector.media.size());
      EXPECT_EQ(theirs, collector.media[media++]) << i;
    }
  }
  EXPECT_EQ(40u, media);
  EXPECT_EQ(40u, receiver.GetPacketCounter().num_fec_packets);
}

}  // namespace
}  // namespace webrtc
