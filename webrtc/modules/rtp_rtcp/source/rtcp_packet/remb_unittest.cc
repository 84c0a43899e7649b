/*
 * Checks REMB building and parsing against literal bytes. One test reads a built packet field by
 * field and parses it back, one tries an SSRC list that is too long, and a table feeds malformed
 * packets to ParseOne. Each refusal must also log its own message, which shows that the intended
 * check fired and not an earlier one.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/remb.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

TEST(RembTest, BitrateAsExponentAndMantissa) {
  struct Case {
    uint64_t bitrate_bps;
    uint8_t exponent;
    uint32_t mantissa;
  };
  // 262143 is the largest 18-bit value and keeps exponent 0; 262144 needs one halving to 131072.
  // 1000000 is halved twice, as 500000 is still too big.
  const Case kCases[] = {{1000000, 2, 250000}, {262143, 0, 262143}, {262144, 1, 131072}, {0, 0, 0}};
  for (const Case& c : kCases) {
    Remb remb;
    remb.SetSenderSsrc(1);
    remb.SetBitrateBps(c.bitrate_bps);
    ASSERT_TRUE(remb.SetSsrcs({7, 8}));
    std::vector<uint8_t> data = BuildOne(remb);
    // Header 4, common feedback 8, identifier, count and bitrate 8, two SSRCs 8.
    ASSERT_EQ(data.size(), 28u);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 12, data.begin() + 16), (std::vector<uint8_t>{'R', 'E', 'M', 'B'}));
    EXPECT_EQ(data[16], 2);
    EXPECT_EQ(data[17] >> 2, c.exponent) << c.bitrate_bps;
    // The mantissa's top two bits share byte 17 with the exponent.
    EXPECT_EQ(((data[17] & 3u) << 16) | (data[18] << 8) | data[19], c.mantissa) << c.bitrate_bps;
    Remb parsed;
    ASSERT_TRUE(ParseOne(data, &parsed));
    EXPECT_EQ(parsed.bitrate_bps(), uint64_t{c.mantissa} << c.exponent);
    EXPECT_EQ(parsed.ssrcs(), (std::vector<uint32_t>{7, 8}));
  }
}

TEST(RembTest, TwoHundredFiftySixSsrcsAreRefused) {
  kiv_test::CapturingLogSink log;
  Remb remb;
  ASSERT_TRUE(remb.SetSsrcs(std::vector<uint32_t>(255, 1)));
  EXPECT_FALSE(remb.SetSsrcs(std::vector<uint32_t>(256, 2)));
  EXPECT_EQ(remb.ssrcs(), std::vector<uint32_t>(255, 1));
  EXPECT_TRUE(log.Contains("Not enough space for all given SSRCs."));
}

TEST(RembTest, ParseTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    const char* log;
  };
  // In the overflow row, 0xFF gives exponent 63 and mantissa bits 3, so the mantissa is 0x3FFFF
  // and the product exceeds 64 bits.
  const Case kCases[] = {
      {"short", {0x8F, 206, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 'R', 'E', 'M', 'B'}, "Payload length 12 is too small for Remb packet."},
      {"no identifier", {0x8F, 206, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 'R', 'E', 'M', 'X', 0, 0, 0, 0},
       "REMB identifier not found, not a REMB packet."},
      // Count byte 65 ('A') printed as a number.
      {"count mismatch", {0x8F, 206, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 'R', 'E', 'M', 'B', 65, 0, 0, 0},
       "Payload size 16 does not match 65 ssrcs."},
      {"overflow", {0x8F, 206, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 'R', 'E', 'M', 'B', 0, 0xFF, 0xFF, 0xFF},
       "Invalid remb bitrate value : 262143*2^63"},
  };
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    Remb remb;
    EXPECT_FALSE(ParseOne(c.data, &remb)) << c.name;
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
  }
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
