/*
 * Tests the shared build path through concrete packets: how a compound is split into datagrams,
 * what happens when a packet cannot fit or nothing is written, and which header bytes come out.
 * DatagramCollector keeps each flushed datagram, and PacketSizes walks its headers to show where
 * packets begin and end. The App tests compare literal bytes.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/app.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/bye.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/compound_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

// The lengths of the packets of one datagram, walked by their headers.
std::vector<size_t> PacketSizes(const std::vector<uint8_t>& datagram) {
  std::vector<size_t> sizes;
  const uint8_t* next = datagram.data();
  const uint8_t* const end = datagram.data() + datagram.size();
  while (next < end) {
    CommonHeader header;
    // A malformed header gives an empty list, which cannot match the non-empty sizes expected
    // below.
    if (!header.Parse(next, end - next))
      return {};
    sizes.push_back(header.packet_size());
    next = header.NextPacket();
  }
  return sizes;
}

TEST(RtcpPacketTest, OversizedCompoundLeavesAsDatagramsEndingOnPacketBoundaries) {
  ReceiverReport rr;  // 8 bytes.
  rr.SetSenderSsrc(1);
  ReportBlock block;
  rr.AddReportBlock(block);  // 32 bytes.
  Pli pli;  // 12 bytes.
  Bye bye;  // 8 bytes.
  CompoundPacket compound;
  compound.Append(&rr);
  compound.Append(&pli);
  compound.Append(&bye);
  ASSERT_EQ(compound.BlockLength(), 32u + 12u + 8u);

  DatagramCollector collector;
  // The report and the PLI fill 32 + 12 = 44 bytes exactly, which still fits, so just the BYE
  // moves to a second datagram.
  ASSERT_TRUE(compound.Build(44, &collector));
  ASSERT_EQ(collector.datagrams.size(), 2u);
  EXPECT_EQ(PacketSizes(collector.datagrams[0]), (std::vector<size_t>{32, 12}));
  EXPECT_EQ(PacketSizes(collector.datagrams[1]), (std::vector<size_t>{8}));

  DatagramCollector narrow;
  // The report fills the buffer alone; after the flush the PLI and BYE share the next datagram, 20
  // bytes in all.
  ASSERT_TRUE(compound.Build(32, &narrow));
  ASSERT_EQ(narrow.datagrams.size(), 2u);
  EXPECT_EQ(PacketSizes(narrow.datagrams[0]), (std::vector<size_t>{32}));
  EXPECT_EQ(PacketSizes(narrow.datagrams[1]), (std::vector<size_t>{12, 8}));
}

TEST(RtcpPacketTest, PacketLongerThanTheBufferFails) {
  ReceiverReport rr;
  rr.AddReportBlock(ReportBlock());
  DatagramCollector collector;
  // The report needs 32 bytes, one more than allowed. The buffer is still empty, so there is
  // nothing to flush and the callback is not called.
  EXPECT_FALSE(rr.Build(31, &collector));
  EXPECT_TRUE(collector.datagrams.empty());
}

TEST(RtcpPacketTest, WritingNothingGivesFalseAndNoCallback) {
  CompoundPacket empty;
  DatagramCollector collector;
  uint8_t buffer[100];
  // An empty compound leaves the index at 0, which counts as failure even though no packet was
  // refused.
  EXPECT_FALSE(empty.BuildExternalBuffer(buffer, sizeof(buffer), &collector));
  EXPECT_TRUE(collector.datagrams.empty());
}

TEST(RtcpPacketTest, HeaderNeverSetsThePaddingBit) {
  App app;
  app.SetSubType(30);
  std::vector<uint8_t> data = BuildOne(app);
  // Header, SSRC and name take 4 bytes each when there is no data.
  ASSERT_EQ(data.size(), 12u);
  // Subtype 30 fills the low five bits up to 0x9E, next to the padding bit 0x20, which must stay
  // clear.
  EXPECT_EQ(data[0], 0x80 | 30);
  EXPECT_EQ(data[0] & 0x20, 0);
}

TEST(AppTest, WritesSubTypeSsrcNameAndData) {
  App app;
  app.SetSubType(5);
  app.SetSsrc(0x11223344);
  app.SetName(0x6E616D65);  // "name"
  const uint8_t kData[] = {1, 2, 3, 4, 5, 6, 7, 8};
  app.SetData(kData, sizeof(kData));
  // 12 fixed bytes plus 8 of data; the length field is then 20 / 4 - 1 = 4.
  EXPECT_EQ(app.BlockLength(), 20u);
  EXPECT_EQ(BuildOne(app), (std::vector<uint8_t>{0x85, 204, 0, 4, 0x11, 0x22, 0x33, 0x44, 'n', 'a', 'm', 'e', 1,
                                                 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
