/*
 * Round-trips an extended report holding every block kind through BuildOne and ParseOne, then
 * feeds hand-written packets to the parser. The raw packets separate two outcomes: a block that
 * runs past the payload or a missing SSRC fails the whole parse, while an unknown, wrongly sized
 * or repeated block is only logged and skipped. Where a warning is expected, the log sink is
 * created before parsing so that it is in place when the message is written.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

TEST(ExtendedReportsTest, BuildsAndParsesEveryBlock) {
  ExtendedReports xr;
  xr.SetSenderSsrc(0x42);
  Rrtr rrtr;
  rrtr.SetNtp(NtpTime(0x01020304, 0x05060708));
  xr.SetRrtr(rrtr);
  ReceiveTimeInfo time_info;
  time_info.ssrc = 9;
  time_info.last_rr = 0x10001;
  time_info.delay_since_last_rr = 0x20002;
  xr.AddDlrrItem(time_info);
  xr.AddDlrrItem(time_info);
  RTCPVoIPMetric metric;
  metric.lossRate = 3;
  metric.JBabsMax = 0x1234;
  VoipMetric voip;
  voip.SetMediaSsrc(0x77);
  voip.SetVoipMetric(metric);
  xr.SetVoipMetric(voip);
  TargetBitrate target_bitrate;
  target_bitrate.AddTargetBitrate(1, 2, 0xABCDEF);
  xr.SetTargetBitrate(target_bitrate);
  std::vector<uint8_t> data = BuildOne(xr);
  // By term: RTCP header and sender SSRC (4 + 4), the rrtr block (4-byte block header and 8-byte
  // NTP time), a dlrr header with two 12-byte items, the VoIP metric block, and the target bitrate
  // header with one 4-byte item; 92 bytes in all.
  EXPECT_EQ(data.size(), 8u + 12u + (4u + 24u) + 36u + 8u);

  ExtendedReports parsed;
  ASSERT_TRUE(ParseOne(data, &parsed));
  EXPECT_EQ(parsed.sender_ssrc(), 0x42u);
  ASSERT_TRUE(parsed.rrtr());
  // The seconds land in the upper 32 bits and the fraction in the lower 32, so swapped halves or
  // byte order would show here.
  EXPECT_EQ(static_cast<uint64_t>(parsed.rrtr()->ntp()), 0x0102030405060708u);
  ASSERT_EQ(parsed.dlrr().sub_blocks().size(), 2u);
  EXPECT_EQ(parsed.dlrr().sub_blocks()[1].delay_since_last_rr, 0x20002u);
  ASSERT_TRUE(parsed.voip_metric());
  EXPECT_EQ(parsed.voip_metric()->ssrc(), 0x77u);
  EXPECT_EQ(parsed.voip_metric()->voip_metric().lossRate, 3);
  EXPECT_EQ(parsed.voip_metric()->voip_metric().JBabsMax, 0x1234);
  ASSERT_TRUE(parsed.target_bitrate());
  ASSERT_EQ(parsed.target_bitrate()->GetTargetBitrates().size(), 1u);
  EXPECT_EQ(parsed.target_bitrate()->GetTargetBitrates()[0].temporal_layer, 2);
  // 0xABCDEF uses the full 24 bits, so a field cut to 16 bits would fail.
  EXPECT_EQ(parsed.target_bitrate()->GetTargetBitrates()[0].target_bitrate_kbps, 0xABCDEFu);
}

TEST(ExtendedReportsTest, ParseTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    bool ok;
    const char* log;
  };
  // The header length counts 32-bit words after the first one, so 0x0002 announces 8 payload
  // bytes. Each block then starts with its type and, in its last two header bytes, its own length
  // in words. A dlrr item takes 3 words, which is why 4 words is an invalid size.
  const Case kCases[] = {
      {"unknown block type logged as a number",
       {0x80, 207, 0x00, 0x02, 0, 0, 0, 1, 65, 0, 0, 0}, true, "Unknown extended report block type 65"},
      {"dlrr of 4 words", {0x80, 207, 0x00, 0x06, 0, 0, 0, 1, 5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       true, "Invalid size for dlrr block."},
      {"rrtr of 1 word", {0x80, 207, 0x00, 0x03, 0, 0, 0, 1, 4, 0, 0, 1, 0, 0, 0, 0}, true,
       "Incorrect rrtr block size 1 Should be 2"},
      {"block past the end", {0x80, 207, 0x00, 0x02, 0, 0, 0, 1, 4, 0, 0, 2}, false,
       "Report block in extended report packet is too big."},
      {"no ssrc", {0x80, 207, 0x00, 0x00}, false, "Packet is too small to be an ExtendedReports packet."},
  };
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    ExtendedReports xr;
    EXPECT_EQ(ParseOne(c.data, &xr), c.ok) << c.name;
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
    // A skipped block must leave nothing behind in the accepted packet. Contents are not checked
    // after a failed parse.
    if (c.ok) {
      EXPECT_FALSE(xr.rrtr()) << c.name;
      EXPECT_TRUE(xr.dlrr().sub_blocks().empty()) << c.name;
    }
  }
}

TEST(ExtendedReportsTest, SecondBlockOfAKindIsIgnored) {
  kiv_test::CapturingLogSink log;
  // Seven words are 28 bytes: the sender SSRC and two complete 12-byte rrtr blocks.
  std::vector<uint8_t> data = {0x80, 207, 0x00, 0x07, 0, 0, 0, 1,
                               4, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2,
                               4, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
  ExtendedReports xr;
  ASSERT_TRUE(ParseOne(data, &xr));
  ASSERT_TRUE(xr.rrtr());
  // The first block wins; had the second replaced it, the value would be 0x0000000300000004.
  EXPECT_EQ(static_cast<uint64_t>(xr.rrtr()->ntp()), 0x0000000100000002u);
  EXPECT_TRUE(log.Contains("Two rrtr blocks found in same Extended Report packet"));
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
