/*
 * Tests sender and receiver reports and the report block they share. MakeBlock supplies blocks
 * that differ only in their SSRC, and ExpectSameBlock compares them field by field after a round
 * trip. Further tests cover the limits on block count and cumulative loss, and payloads too short
 * for their announced count.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

ReportBlock MakeBlock(uint32_t ssrc) {
  ReportBlock block;
  block.SetMediaSsrc(ssrc);
  block.SetFractionLost(55);
  // 0x123456 has three different bytes, so a swapped or dropped byte in the 24-bit field would
  // show up in the comparison.
  EXPECT_TRUE(block.SetCumulativeLost(0x123456));
  block.SetExtHighestSeqNum(0x00020001);
  block.SetJitter(77);
  block.SetLastSr(0xAABBCCDD);
  block.SetDelayLastSr(0x00010000);
  return block;
}

// Compares through the getters, so a mismatch names the field that differs.
void ExpectSameBlock(const ReportBlock& a, const ReportBlock& b) {
  EXPECT_EQ(a.source_ssrc(), b.source_ssrc());
  EXPECT_EQ(a.fraction_lost(), b.fraction_lost());
  EXPECT_EQ(a.cumulative_lost(), b.cumulative_lost());
  EXPECT_EQ(a.extended_high_seq_num(), b.extended_high_seq_num());
  EXPECT_EQ(a.jitter(), b.jitter());
  EXPECT_EQ(a.last_sr(), b.last_sr());
  EXPECT_EQ(a.delay_since_last_sr(), b.delay_since_last_sr());
}

TEST(SenderReportTest, BuildsAndParsesEveryField) {
  SenderReport sr;
  sr.SetSenderSsrc(0x01020304);
  sr.SetNtp(NtpTime(0x11111111, 0x22222222));
  sr.SetRtpTimestamp(0x33333333);
  sr.SetPacketCount(44);
  sr.SetOctetCount(5555);
  sr.AddReportBlock(MakeBlock(7));
  sr.AddReportBlock(MakeBlock(8));
  std::vector<uint8_t> data = BuildOne(sr);
  // 28 is the 4-byte header plus 24 bytes of sender information; each block adds 24.
  ASSERT_EQ(data.size(), 28u + 2 * 24u);
  // 0x82 is version 2 in the top two bits, no padding, and a count of 2.
  EXPECT_EQ(data[0], 0x82);
  EXPECT_EQ(data[1], 200);

  SenderReport parsed;
  ASSERT_TRUE(ParseOne(data, &parsed));
  EXPECT_EQ(parsed.sender_ssrc(), 0x01020304u);
  // The 64-bit form of the NTP time has the seconds in the upper 32 bits and the fractions in the
  // lower 32.
  EXPECT_EQ(static_cast<uint64_t>(parsed.ntp()), 0x1111111122222222u);
  EXPECT_EQ(parsed.rtp_timestamp(), 0x33333333u);
  EXPECT_EQ(parsed.sender_packet_count(), 44u);
  EXPECT_EQ(parsed.sender_octet_count(), 5555u);
  ASSERT_EQ(parsed.report_blocks().size(), 2u);
  // The second block is compared because it also depends on the step from one block to the next.
  ExpectSameBlock(parsed.report_blocks()[1], MakeBlock(8));
}

TEST(SenderReportTest, ThirtySecondBlockIsRefusedAndThePacketStaysValid) {
  kiv_test::CapturingLogSink log;
  SenderReport sr;
  ReceiverReport rr;
  for (uint32_t i = 0; i < 31; ++i) {
    ASSERT_TRUE(sr.AddReportBlock(MakeBlock(i)));
    ASSERT_TRUE(rr.AddReportBlock(MakeBlock(i)));
  }
  EXPECT_FALSE(sr.AddReportBlock(MakeBlock(31)));
  EXPECT_FALSE(rr.AddReportBlock(MakeBlock(31)));
  // One message comes from each of the two report types.
  EXPECT_EQ(log.CountExact("Max report blocks reached."), 2);
  SenderReport parsed;
  // The refused block must not have been stored: the packet still builds and parses with 31.
  ASSERT_TRUE(ParseOne(BuildOne(sr), &parsed));
  EXPECT_EQ(parsed.report_blocks().size(), 31u);
}

TEST(ReportBlockTest, CumulativeLostMustFit24Bits) {
  kiv_test::CapturingLogSink log;
  ReportBlock block;
  // 16777215 is 2^24 - 1, the largest value 24 bits can hold.
  EXPECT_TRUE(block.SetCumulativeLost(16777215));
  EXPECT_FALSE(block.SetCumulativeLost(16777216));
  // A refused value leaves the earlier one in place.
  EXPECT_EQ(block.cumulative_lost(), 16777215u);
  EXPECT_TRUE(log.Contains("Cumulative lost is too big to fit into Report Block"));
}

TEST(ReceiverReportTest, BuildsAndParses) {
  ReceiverReport rr;
  rr.SetSenderSsrc(99);
  rr.AddReportBlock(MakeBlock(3));
  ReceiverReport parsed;
  ASSERT_TRUE(ParseOne(BuildOne(rr), &parsed));
  EXPECT_EQ(parsed.sender_ssrc(), 99u);
  ASSERT_EQ(parsed.report_blocks().size(), 1u);
  ExpectSameBlock(parsed.report_blocks()[0], MakeBlock(3));
}

TEST(ReportPacketsTest, PayloadShorterThanItsCountIsRefused) {
  kiv_test::CapturingLogSink log;
  // RR with count 1 but only the sender SSRC; SR with count 1 and only sender info.
  const std::vector<uint8_t> kRr = {0x81, 201, 0x00, 0x01, 0, 0, 0, 1};
  // A length field of 6 means 7 words, or 28 bytes. That leaves a 24-byte payload, while one block
  // would need 48.
  std::vector<uint8_t> sr_data = {0x81, 200, 0x00, 0x06};
  sr_data.resize(28, 0);
  ReceiverReport rr;
  SenderReport sr;
  // The header itself is consistent with the 8 bytes given, so the refusal comes from the receiver
  // report's own size check.
  EXPECT_FALSE(ParseOne(kRr, &rr));
  EXPECT_FALSE(ParseOne(sr_data, &sr));
  EXPECT_EQ(log.CountExact("Packet is too small to contain all the data."), 2);
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
