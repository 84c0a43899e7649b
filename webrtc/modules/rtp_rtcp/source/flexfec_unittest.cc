// The FlexFEC sender and receiver, alone and end to end.
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int kFlexfecPayloadType = 118;
constexpr uint32_t kFlexfecSsrc = 0x0F0F0F0F;
constexpr uint32_t kMediaSsrc = 0x12345678;

// Builds a media packet with a 12-byte RTP header. The timestamp depends on the sequence number,
// so a rebuilt packet with a wrong timestamp shows up in a byte comparison.
rtp::Packet MediaPacket(uint16_t seq, size_t payload_size, bool marker, Random* random,
                        uint32_t ssrc = kMediaSsrc) {
  rtp::Packet packet;
  packet.SetPayloadType(96);
  packet.SetMarker(marker);
  packet.SetSequenceNumber(seq);
  packet.SetTimestamp(1000u * seq);
  packet.SetSsrc(ssrc);
  uint8_t* payload = packet.AllocatePayload(payload_size);
  for (size_t i = 0; i < payload_size; ++i) payload[i] = static_cast<uint8_t>(random->Rand(255));
  return packet;
}

std::vector<uint8_t> Bytes(const rtp::Packet& packet) {
  return std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size());
}

// The size list also names video rotation, which the sender does not register, so its byte is not
// expected in MaxPacketOverhead.
std::unique_ptr<FlexfecSender> MakeSender(Clock* clock, const RtpStateRecord* state = nullptr,
                                          const std::vector<RtpExtension>& extensions = {}) {
  return std::unique_ptr<FlexfecSender>(
      new FlexfecSender(kFlexfecPayloadType, kFlexfecSsrc, kMediaSsrc, extensions,
                        {{kRtpExtensionTransportSequenceNumber, 2},
                         {kRtpExtensionAbsoluteSendTime, 3},
                         {kRtpExtensionVideoRotation, 1}},
                        state, clock));
}

// Copies each rebuilt packet and, when feed_back is set, returns it to the receiver from inside
// the callback, which nests OnRtpPacket within ProcessReceivedPackets.
class RecordingReceiver : public RecoveredPacketReceiver {
 public:
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    packets.emplace_back(packet, packet + length);
    if (feed_back != nullptr) {
      // As the call does: the rebuilt packet comes back as media.
      rtp::Packet media;
      ASSERT_TRUE(media.Parse(packet, length));
      feed_back->OnRtpPacket(media);
    }
  }
  std::vector<std::vector<uint8_t>> packets;
  FlexfecReceiver* feed_back = nullptr;
};

TEST(FlexfecSenderTest, StartsAtRandomNumbersOrContinuesASavedState) {
  // The start time seeds the sender's random generator, so three times give three seeds.
  for (int64_t start_us : {1, 77777, 123456789}) {
    SimulatedClock clock(start_us);
    auto sender = MakeSender(&clock);
    const RtpStateRecord state = sender->GetRtpState();
    EXPECT_GE(state.sequence_number, 1);
    EXPECT_LE(state.sequence_number, 32767);
    EXPECT_EQ(0u, state.timestamp);
    EXPECT_EQ(-1, state.capture_time_ms);
    EXPECT_EQ(-1, state.last_timestamp_time_ms);
    EXPECT_FALSE(state.media_has_been_sent);
  }
  SimulatedClock clock(1000000);
  RtpStateRecord saved;
  // The last 16-bit value, so the second FEC packet has to wrap to 0.
  saved.sequence_number = 65535;
  saved.start_timestamp = 0xDEADBEEF;
  auto sender = MakeSender(&clock, &saved);
  // Factor 255 over the two media packets below gives (2 * 255 + 128) >> 8 = 2 FEC packets.
  sender->SetFecParameters({255, 1, kFecMaskRandom});
  Random random(1);
  ASSERT_TRUE(sender->AddRtpPacketAndGenerateFec(MediaPacket(5, 100, false, &random)));
  ASSERT_TRUE(sender->AddRtpPacketAndGenerateFec(MediaPacket(6, 100, true, &random)));
  auto fec = sender->GetFecPackets();
  ASSERT_EQ(2u, fec.size());
  EXPECT_EQ(65535, fec[0]->SequenceNumber());
  EXPECT_EQ(0, fec[1]->SequenceNumber());
  EXPECT_EQ(0xDEADBEEFu + 90u * 1000, fec[0]->Timestamp());
  EXPECT_EQ(1000, fec[0]->capture_time_ms());
  // 65535 and 0 are used up, so the saved state points at 1.
  EXPECT_EQ(1, sender->GetRtpState().sequence_number);
  EXPECT_EQ(0xDEADBEEFu, sender->GetRtpState().start_timestamp);
}

TEST(FlexfecSenderTest, PacketsCarryOnlyBandwidthExtensionsAndComeOnce) {
  // Set up before MakeSender, because the constructor logs the refused extension.
  kiv_test::CapturingLogSink log;
  SimulatedClock clock(5000000);
  const std::vector<RtpExtension> extensions = {
      {RtpExtension::kTransportSequenceNumberUri, 3}, {RtpExtension::kVideoRotationUri, 4}};
  auto sender = MakeSender(&clock, nullptr, extensions);
  EXPECT_TRUE(log.Contains("FlexfecSender only supports RTP header extensions for BWE, so the "
                           "extension {uri: " +
                           std::string(RtpExtension::kVideoRotationUri) + ", id: 4} will not be used."));
  // One-byte header (4) with the 2-byte transport number, padded to 8.
  EXPECT_EQ(8u + 32, sender->MaxPacketOverhead());

  sender->SetFecParameters({255, 1, kFecMaskRandom});
  Random random(2);
  const rtp::Packet media = MediaPacket(100, 200, true, &random);
  ASSERT_TRUE(sender->AddRtpPacketAndGenerateFec(media));
  EXPECT_TRUE(sender->FecAvailable());
  auto fec = sender->GetFecPackets();
  ASSERT_EQ(1u, fec.size());
  const rtp::PacketToSend& p = *fec[0];
  EXPECT_FALSE(p.Marker());
  EXPECT_EQ(kFlexfecPayloadType, p.PayloadType());
  EXPECT_EQ(kFlexfecSsrc, p.Ssrc());
  EXPECT_TRUE(p.HasExtension<TransportSequenceNumber>());
  EXPECT_FALSE(p.HasExtension<VideoOrientation>());
  const rtp::Packet::View payload = p.Payload();
  // 20 bytes of header for a 2-byte mask, then the 200 payload bytes of the one protected packet;
  // its 12-byte RTP header is not copied behind the FEC header.
  ASSERT_EQ(20u + 200, payload.size);
  // Bytes 12 to 15 carry the protected SSRC and bytes 16 and 17 the base sequence number, here
  // that of the single media packet.
  EXPECT_EQ(kMediaSsrc, ByteReader<uint32_t>::ReadBigEndian(payload.data + 12));
  EXPECT_EQ(100, ByteReader<uint16_t>::ReadBigEndian(payload.data + 16));

  EXPECT_FALSE(sender->FecAvailable());
  EXPECT_TRUE(sender->GetFecPackets().empty());
}

TEST(FlexfecReceiverTest, RefusesWhatIsNotItsOwn) {
  kiv_test::CapturingLogSink log;
  RecordingReceiver sink;
  FlexfecReceiver receiver(kFlexfecSsrc, kMediaSsrc, &sink);
  Random random(3);
  struct Case {
    const char* name;
    rtp::Packet packet;
    bool accepted;
  };
  // The first two rows sit on either side of the 20-byte payload limit.
  const Case cases[] = {
      {"19-byte FlexFEC payload", MediaPacket(1, 19, false, &random, kFlexfecSsrc), false},
      {"20-byte FlexFEC payload", MediaPacket(2, 20, false, &random, kFlexfecSsrc), true},
      {"protected media", MediaPacket(3, 1, false, &random), true},
      {"third SSRC", MediaPacket(4, 100, false, &random, 0x99), false},
      {"over 1500 bytes", [&] {
         // A 2000-byte buffer makes room for 1500 payload bytes; with the 12-byte header the
         // packet is 1512 bytes long.
         rtp::Packet big(nullptr, 2000);
         big.SetSsrc(kMediaSsrc);
         big.AllocatePayload(1500);
         return big;
       }(), false},
  };
  uint32_t accepted = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.accepted, receiver.AddReceivedPacket(c.packet)) << c.name;
    accepted += c.accepted;
  }
  // The oversized packet logs a different warning, and the third SSRC logs none.
  EXPECT_EQ(1, log.Count("Truncated FlexFEC packet, discarding."));
  EXPECT_EQ(accepted, receiver.GetCounters().num_packets);
  EXPECT_EQ(1u, receiver.GetCounters().num_fec_packets);
  // The one FEC packet accepted holds random bytes rather than a built FEC header, so nothing is
  // expected from it.
  EXPECT_TRUE(receiver.ProcessReceivedPackets());
  EXPECT_TRUE(sink.packets.empty());
}

// Sender to receiver through a lossy link; the call's loop-back of each
// rebuilt packet into the receiver must not disturb the walk.
TEST(FlexfecEndToEndTest, EveryLostPacketOfOnePerBlockIsRebuiltOnce) {
  for (const bool feed_back : {false, true}) {
    SimulatedClock clock(1000000);
    auto sender = MakeSender(&clock);
    // Over 12 media packets factor 64 gives (12 * 64 + 128) >> 8 = 3 FEC packets.
    sender->SetFecParameters({64, 3, kFecMaskRandom});
    RecordingReceiver sink;
    FlexfecReceiver receiver(kFlexfecSsrc, kMediaSsrc, &sink);
    if (feed_back) sink.feed_back = &receiver;
    Random random(4);
    std::vector<std::vector<uint8_t>> lost;
    uint16_t seq = 65500;  // Across the wrap.
    for (int frame = 0; frame < 60; ++frame) {
      for (int i = 0; i < 4; ++i) {
        // seq is already one ahead of the packet when the loss test below reads it, so the first
        // loss is packet 65509.
        const rtp::Packet media = MediaPacket(seq++, 100 + random.Rand(900), i == 3, &random);
        ASSERT_TRUE(sender->AddRtpPacketAndGenerateFec(media));
        // Every tenth packet is lost; a block of 3 frames has 12 media and 3 FEC.
        if (seq % 10 == 0)
          lost.push_back(Bytes(media));
        else
          receiver.OnRtpPacket(media);
      }
      for (const auto& fec : sender->GetFecPackets()) {
        rtp::Packet received;
        // Parsed again from raw bytes, as a receiver would get it from the network.
        ASSERT_TRUE(received.Parse(fec->Data(), fec->Size()));
        receiver.OnRtpPacket(received);
      }
      clock.AdvanceTimeMilliseconds(33);
    }
    // The 240 packets leave seq at 65501 to 65535 and then 0 to 204. Multiples of ten there are
    // 65510, 65520, 65530, 0 and 10 to 200: 3 + 1 + 20 = 24.
    ASSERT_EQ(24u, lost.size());
    // Comparing whole lists checks bytes, order and count together, so a packet handed on twice
    // would fail too.
    EXPECT_EQ(lost, sink.packets) << (feed_back ? "fed back" : "plain");
    EXPECT_EQ(24u, receiver.GetCounters().num_recovered_packets);
  }
}

}  // namespace
}  // namespace webrtc
