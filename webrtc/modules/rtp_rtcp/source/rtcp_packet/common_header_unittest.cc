/*
 * Tests the RTCP header parser from both sides. A table of malformed headers must each be refused
 * with one exact log line, and two valid headers must give the right payload bounds, with and
 * without padding.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace rtcp {
namespace {

// One malformed input and the full text of the log line it must cause.
struct RefusedCase {
  std::vector<uint8_t> bytes;
  const char* warning;
};

// Verbose lines: a peer can send these at packet rate, and the receiver
// summarises what it refused.
TEST(RtcpCommonHeaderTest, RefusesMalformedHeadersWithTheirLine) {
  // The rows follow the order of the parser's checks, and each one passes the checks before its
  // own. In the last row the length is one word, so a padding size of 5 exceeds the 4 payload
  // bytes.
  const RefusedCase cases[] = {
      {{0x80, 0xC8, 0x00}, "Too little data (3 bytes) remaining in buffer to parse RTCP header (4 bytes)."},
      {{0x80}, "Too little data (1 byte) remaining in buffer to parse RTCP header (4 bytes)."},
      {{}, "Too little data (0 bytes) remaining in buffer to parse RTCP header (4 bytes)."},
      {{0x40, 0xC8, 0x00, 0x00}, "Invalid RTCP header: Version must be 2 but was 1"},
      {{0xC0, 0xC8, 0x00, 0x00}, "Invalid RTCP header: Version must be 2 but was 3"},
      {{0x80, 0xC8, 0x00, 0x02, 1, 2, 3, 4},
       "Buffer too small (8 bytes) to fit an RtcpPacket with a header and 8 bytes."},
      {{0xA0, 0xC8, 0x00, 0x00}, "Invalid RTCP header: Padding bit set but 0 payload size specified."},
      {{0xA0, 0xC8, 0x00, 0x01, 1, 2, 3, 0},
       "Invalid RTCP header: Padding bit set but 0 padding size specified."},
      {{0xA0, 0xC8, 0x00, 0x01, 1, 2, 3, 5},
       "Invalid RTCP header: Too many padding bytes (5) for a packet payload size of 4 bytes."},
  };
  for (const RefusedCase& c : cases) {
    // The refusals are logged at verbose level, so the sink must listen there. A new sink per case
    // keeps an earlier row's line out of the count.
    kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
    CommonHeader header;
    EXPECT_FALSE(header.Parse(c.bytes.data(), c.bytes.size())) << c.warning;
    EXPECT_EQ(1, log.CountExact(c.warning)) << c.warning;
  }
}

TEST(RtcpCommonHeaderTest, ReadsSenderReportHeaderAndFindsTheNextPacket) {
  // A length of 6 words makes the first packet 4 + 24 = 28 bytes; the other 8 bytes belong to the
  // next one.
  std::vector<uint8_t> bytes(28 + 8, 0);
  bytes[0] = 0x81;
  bytes[1] = 0xC8;
  bytes[3] = 0x06;
  bytes[28] = 0x80;  // A second packet follows.
  CommonHeader header;
  ASSERT_TRUE(header.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(200, header.type());
  EXPECT_EQ(1, header.count());
  EXPECT_EQ(24u, header.payload_size_bytes());
  EXPECT_EQ(0, header.padding_size());
  EXPECT_EQ(bytes.data() + 4, header.payload());
  EXPECT_EQ(28u, header.packet_size());
  EXPECT_EQ(bytes.data() + 28, header.NextPacket());
}

TEST(RtcpCommonHeaderTest, TakesPaddingOffThePayload) {
  // The first byte combines version 2, the padding bit and format 15. The length of 2 words gives
  // 8 bytes, and the final 4 marks half of them as padding.
  const uint8_t bytes[] = {0xA0 | 15, 0xCD, 0x00, 0x02, 1, 2, 3, 4, 0, 0, 0, 4};
  CommonHeader header;
  ASSERT_TRUE(header.Parse(bytes, sizeof(bytes)));
  EXPECT_EQ(205, header.type());
  EXPECT_EQ(15, header.fmt());
  EXPECT_EQ(4u, header.payload_size_bytes());
  EXPECT_EQ(4, header.padding_size());
  EXPECT_EQ(12u, header.packet_size());
  // The next packet starts after the padding, not where the trimmed payload ends.
  EXPECT_EQ(bytes + sizeof(bytes), header.NextPacket());
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
