#include "webrtc/call/rtp_stream_receiver_controller.h"

#include <gtest/gtest.h>

#include <vector>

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
  EXPECT_TRUE(demuxer.RemoveSink(&fec));
  EXPECT_FALSE(demuxer.OnRtpPacket(PacketOf(100, 7)));
  EXPECT_FALSE(demuxer.OnRtpPacket(PacketOf(200, 8)));
}

// Hands a rebuilt packet of another SSRC back to the controller it is
// called from, as a FlexFEC sink does.
class RecoveringSink : public RtpPacketSink {
 public:
  explicit RecoveringSink(RtpReceiverController* controller) : controller_(controller) {}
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
