/*
 * Checks the goodbye packet by a build-and-parse round trip, by the CSRC limit, and by
 * hand-written bytes that the builder would not produce. The refusal cases also check the log
 * line, captured by a sink that must exist before the call under test.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/bye.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

TEST(ByeTest, BuildsAndParsesCsrcsAndReason) {
  Bye bye;
  bye.SetSenderSsrc(0x11);
  ASSERT_TRUE(bye.SetCsrcs({0x22, 0x33}));
  bye.SetReason("moved");
  std::vector<uint8_t> data = BuildOne(bye);
  // Header of 4, three SSRCs of 4 each, and the reason: 1 + 5 bytes padded to 8.
  EXPECT_EQ(data.size(), 4u + 12u + 8u);
  Bye parsed;
  ASSERT_TRUE(ParseOne(data, &parsed));
  EXPECT_EQ(parsed.sender_ssrc(), 0x11u);
  EXPECT_EQ(parsed.csrcs(), (std::vector<uint32_t>{0x22, 0x33}));
  EXPECT_EQ(parsed.reason(), "moved");
}

TEST(ByeTest, ThirtyOneCsrcsAreRefused) {
  kiv_test::CapturingLogSink log;
  Bye bye;
  EXPECT_TRUE(bye.SetCsrcs(std::vector<uint32_t>(30, 1)));
  EXPECT_FALSE(bye.SetCsrcs(std::vector<uint32_t>(31, 1)));
  // The refused call must not disturb the 30 entries set before it.
  EXPECT_EQ(bye.csrcs().size(), 30u);
  EXPECT_TRUE(log.Contains("Too many CSRCs for Bye packet."));
}

TEST(ByeTest, CountZeroReadsAReasonInFourBytes) {
  Bye bye;
  // 0x80 is version 2 with count 0, and the length of one word covers the reason's length byte and
  // its three letters.
  ASSERT_TRUE(ParseOne({0x80, 203, 0x00, 0x01, 3, 'a', 'b', 'c'}, &bye));
  EXPECT_EQ(bye.sender_ssrc(), 0u);
  EXPECT_EQ(bye.reason(), "abc");
}

TEST(ByeTest, BadReasonLengthIsLoggedAsANumber) {
  kiv_test::CapturingLogSink log;
  Bye bye;
  // Length byte 65 ('A') does not fit the 3 bytes left.
  EXPECT_FALSE(ParseOne({0x81, 203, 0x00, 0x02, 0, 0, 0, 1, 65, 'x', 'y', 'z'}, &bye));
  EXPECT_EQ(log.CountExact("Invalid reason length: 65"), 1);
  // Count 2 promises 8 bytes of SSRCs, but the payload has 4.
  EXPECT_FALSE(ParseOne({0x82, 203, 0x00, 0x01, 0, 0, 0, 1}, &bye));
  EXPECT_TRUE(log.Contains("Packet is too small to contain CSRCs it promise to have."));
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
