/*
 * Checks how received RTP packets are routed to sinks by SSRC, first on RtpDemuxer alone and then
 * through RtpStreamReceiverController. PacketOf builds the packets and OnRtpPacket takes them, its
 * return value telling whether a sink was found; RecordingSink keeps what arrived, so that a test
 * can compare SSRC, sequence number and order. Sinks are registered by raw pointer and stay owned
 * by the test. The last test enters the controller again from inside a delivery.
 */
#include "webrtc/call/rtp_stream_receiver_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

rtp::ReceivedPacket PacketOf(uint32_t ssrc, uint16_t sequence_number) {
  rtp::ReceivedPacket packet;
  packet.SetSsrc(ssrc);
  packet.SetSequenceNumber(sequence_number);
  return packet;
}

class RecordingSink : public RtpPacketSink {
 public:
  void OnRtpPacket(const rtp::ReceivedPacket& packet) override {
    received.push_back({packet.Ssrc(), packet.SequenceNumber()});
  }
  struct Seen {
    uint32_t ssrc;
    uint16_t sequence_number;
    // EXPECT_EQ on the vectors compares element by element, so both fields and the order of
    // arrival count.
    bool operator==(const Seen& other) const {
      return ssrc == other.ssrc && sequence_number == other.sequence_number;
    }
  };
  std::vector<Seen> received;
};

TEST(RtpDemuxerTest, EverySinkOfTheSsrcGetsThePacketOnce) {
  RtpDemuxer demuxer;
  RecordingSink first, second, other;
  demuxer.AddSink(10, &first);
  demuxer.AddSink(10, &second);
  demuxer.AddSink(10, &first);  // the same pair again is held once
  demuxer.AddSink(11, &other);

  EXPECT_TRUE(demuxer.OnRtpPacket(PacketOf(10, 1)));
  EXPECT_EQ((std::vector<RecordingSink::Seen>{{10, 1}}), first.received);
  EXPECT_EQ((std::vector<RecordingSink::Seen>{{10, 1}}), second.received);
  EXPECT_TRUE(other.received.empty());

  EXPECT_FALSE(demuxer.OnRtpPacket(PacketOf(12, 2))) << "no sink for that SSRC";
  EXPECT_EQ(1u, first.received.size());
  EXPECT_TRUE(other.received.empty());

  // Removing the sink once removes its one entry completely.
  EXPECT_TRUE(demuxer.RemoveSink(&first));
  EXPECT_FALSE(demuxer.RemoveSink(&first));
  // SSRC 10 still has its second sink, so delivery succeeds: first stays at one packet while
  // second goes from one to two.
  EXPECT_TRUE(demuxer.OnRtpPacket(PacketOf(10, 3)));
  EXPECT_EQ(1u, first.received.size());
  EXPECT_EQ(2u, second.received.size());
}

TEST(RtpDemuxerTest, OneSinkServesMediaAndProtectedSsrcs) {
  RtpDemuxer demuxer;
  RecordingSink fec;
  demuxer.AddSink(100, &fec);
  demuxer.AddSink(200, &fec);
  EXPECT_TRUE(demuxer.OnRtpPacket(PacketOf(200, 5)));
  EXPECT_TRUE(demuxer.OnRtpPacket(PacketOf(100, 6)));
  EXPECT_EQ((std::vector<RecordingSink::Seen>{{200, 5}, {100, 6}}), fec.received);
  // One call that names no SSRC has to drop the sink from both 100 and 200, which the two failed
  // deliveries below confirm.
  EXPECT_TRUE(demuxer.RemoveSink(&fec));
  EXPECT_FALSE(demuxer.OnRtpPacket(PacketOf(100, 7)));
  EXPECT_FALSE(demuxer.OnRtpPacket(PacketOf(200, 8)));
}

// The verbose line of each delivered packet: its capture time in NTP
// milliseconds (fraction rounded half up), sequence number, marker, SSRC.
TEST(RtpDemuxerTest, DeliveryLine) {
  struct Row {
    NtpTime capture;
    uint16_t sequence_number;
    bool marker;
    uint32_t ssrc;
    const char* line;
  };
  // The NTP fraction counts units of 1/2^32 second, so 0x80000000 is 500 ms and gives 1500 with
  // one whole second. Half a millisecond is 2^32 / 2000 = 2147483.648 units, between the last two
  // fractions: 2147484 rounds up to 2001, 2147483 down to 2000.
  const Row rows[] = {
      {NtpTime(), 7, false, 10, "RtpDemuxer::OnRtpPacket capture_nt 0 seq_num 7 mb 0 ssrc 10"},
      {NtpTime(1, 0x80000000), 65535, true, 4294967295u,
       "RtpDemuxer::OnRtpPacket capture_nt 1500 seq_num 65535 mb 1 ssrc 4294967295"},
      // Just above and just below half a millisecond.
      {NtpTime(2, 2147484), 1, false, 11,
       "RtpDemuxer::OnRtpPacket capture_nt 2001 seq_num 1 mb 0 ssrc 11"},
      {NtpTime(2, 2147483), 1, false, 11,
       "RtpDemuxer::OnRtpPacket capture_nt 2000 seq_num 1 mb 0 ssrc 11"},
  };
  RtpDemuxer demuxer;
  RecordingSink sink;
  demuxer.AddSink(10, &sink);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    rtp::ReceivedPacket packet = PacketOf(row.ssrc, row.sequence_number);
    packet.SetMarker(row.marker);
    packet.set_capture_ntp_time(row.capture);
    kiv_test::CapturingLogSink log;
    // The result is not checked because SSRC 10 alone has a sink here; the rows with SSRC 11 and
    // 4294967295 find none, yet their line is expected too.
    demuxer.OnRtpPacket(packet);
    EXPECT_EQ(1, log.CountExact(row.line));
  }
  // The receive path learns no capture time: a parsed packet says 0.
  rtp::ReceivedPacket parsed;
  const uint8_t bytes[] = {0x80, 0x60, 0x00, 0x05, 0, 0, 0, 1, 0, 0, 0, 10};
  ASSERT_TRUE(parsed.Parse(bytes, sizeof(bytes)));
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(demuxer.OnRtpPacket(parsed));
  EXPECT_EQ(1, log.CountExact("RtpDemuxer::OnRtpPacket capture_nt 0 seq_num 5 mb 0 ssrc 10"));
}

// Hands a rebuilt packet of another SSRC back to the controller it is
// called from, as a FlexFEC sink does.
class RecoveringSink : public RtpPacketSink {
 public:
  explicit RecoveringSink(RtpReceiverController* controller) : controller_(controller) {}
  // Runs while the controller is still inside its own OnRtpPacket. The inner result is stored so
  // that the test can check it once the outer call has returned.
  void OnRtpPacket(const rtp::ReceivedPacket& packet) override {
    ++fec_packets;
    recovered_delivered = controller_->OnRtpPacket(PacketOf(1, packet.SequenceNumber()));
  }
  int fec_packets = 0;
  bool recovered_delivered = false;

 private:
  RtpReceiverController* const controller_;
};

TEST(RtpStreamReceiverControllerTest, ASinkMayDeliverARecoveredPacketFromInsideDelivery) {
  RtpStreamReceiverController controller;
  RecordingSink media;
  RecoveringSink fec(&controller);
  controller.AddSink(1, &media);
  auto registration = controller.CreateReceiver(2, &fec);

  // Packet 40 on SSRC 2 reaches fec, which sends a packet 40 on SSRC 1 to media before this call
  // returns.
  EXPECT_TRUE(controller.OnRtpPacket(PacketOf(2, 40)));
  EXPECT_EQ(1, fec.fec_packets);
  EXPECT_TRUE(fec.recovered_delivered);
  EXPECT_EQ((std::vector<RecordingSink::Seen>{{1, 40}}), media.received);

  // The handle's end removes the sink.
  registration.reset();
  EXPECT_FALSE(controller.OnRtpPacket(PacketOf(2, 41)));
  EXPECT_FALSE(controller.RemoveSink(&fec));
}

}  // namespace
}  // namespace webrtc
