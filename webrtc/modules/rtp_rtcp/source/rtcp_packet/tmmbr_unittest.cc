/*
 * Tests the TMMBR and TMMBN messages and the items they carry: a round trip, the differing minimum
 * item counts, and a bitrate that overflows.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbn.h"

namespace webrtc {
namespace rtcp {
namespace {

TEST(TmmbrTest, ItemsRoundTrip) {
  Tmmbr tmmbr;
  tmmbr.SetSenderSsrc(1);
  tmmbr.AddTmmbr(TmmbItem(0x11, 312500, 60));
  // 1 bps keeps exponent 0, and 511 is the largest overhead that 9 bits can hold.
  tmmbr.AddTmmbr(TmmbItem(0x22, 1, 511));
  std::vector<uint8_t> data = BuildOne(tmmbr);
  // 12 bytes are the RTCP header and the common feedback; each item adds 8.
  ASSERT_EQ(data.size(), 12u + 16u);
  // Version 2 in the top two bits and message type 3 in the low five.
  EXPECT_EQ(data[0], 0x83);
  Tmmbr parsed;
  ASSERT_TRUE(ParseOne(data, &parsed));
  ASSERT_EQ(parsed.requests().size(), 2u);
  // 312500 takes a 17-bit mantissa of 78125 and exponent 2: exact.
  EXPECT_EQ(parsed.requests()[0].bitrate_bps(), 312500u);
  EXPECT_EQ(parsed.requests()[0].packet_overhead(), 60);
  EXPECT_EQ(parsed.requests()[1].ssrc(), 0x22u);
  EXPECT_EQ(parsed.requests()[1].packet_overhead(), 511);
}

TEST(TmmbnTest, EmptyNotificationParsesAndTmmbrNeedsAnItem) {
  kiv_test::CapturingLogSink log;
  const std::vector<uint8_t> kEmptyTmmbn = {0x84, 205, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0};
  Tmmbn tmmbn;
  ASSERT_TRUE(ParseOne(kEmptyTmmbn, &tmmbn));
  EXPECT_TRUE(tmmbn.items().empty());
  Tmmbr tmmbr;
  std::vector<uint8_t> empty_tmmbr = kEmptyTmmbn;
  // Changing the type from 4 to 3 turns the same bytes into a TMMBR without items, which isolates
  // the minimum count as the cause.
  empty_tmmbr[0] = 0x83;
  EXPECT_FALSE(ParseOne(empty_tmmbr, &tmmbr));
  EXPECT_TRUE(log.Contains("Payload length 8 is too small for a TMMBR."));
}

TEST(TmmbrTest, OverflowingItemIsRefused) {
  kiv_test::CapturingLogSink log;
  // Exponent 63 with a mantissa of 0x1FFFF.
  const std::vector<uint8_t> kData = {0x83, 205, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFE, 0x00};
  // The item's second word 0xFFFFFE00 splits into six one bits, seventeen one bits and nine zero
  // bits of overhead.
  Tmmbr tmmbr;
  EXPECT_FALSE(ParseOne(kData, &tmmbr));
  EXPECT_TRUE(log.Contains("Invalid tmmb bitrate value : 131071*2^63"));
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
