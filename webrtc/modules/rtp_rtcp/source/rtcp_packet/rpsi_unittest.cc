/*
 * Checks the RPSI wire form in both directions. The first test builds a packet from a status word,
 * compares its bytes and parses it back. The table test appends different bodies to one fixed
 * feedback prefix, then checks either the parsed picture id or the logged reason for refusal.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rpsi.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

TEST(RpsiTest, StatusWordGoesOutAsSixBytes) {
  Rpsi rpsi;
  rpsi.SetSenderSsrc(1);
  rpsi.SetMediaSsrc(2);
  rpsi.SetPayloadType(100);
  // Bits 47, 16, 2 and 0 are set, which gives the bytes 80 00 00 01 00 05.
  const uint64_t kWord = (uint64_t{1} << 47) | (1 << 16) | (1 << 2) | 1;
  rpsi.SetPictureId(kWord);
  std::vector<uint8_t> data = BuildOne(rpsi);
  // Header 4, common feedback 8 and body 8.
  ASSERT_EQ(data.size(), 20u);
  // Version 2 in the top bits, format 3 in the low five.
  EXPECT_EQ(data[0], 0x83);
  EXPECT_EQ(data[1], 206);
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 12, data.end()),
            (std::vector<uint8_t>{0, 100, 0x80, 0x00, 0x00, 0x01, 0x00, 0x05}));
  Rpsi parsed;
  ASSERT_TRUE(ParseOne(data, &parsed));
  EXPECT_EQ(parsed.picture_id(), kWord);
  EXPECT_EQ(parsed.payload_type(), 100);
  EXPECT_EQ(parsed.media_ssrc(), 2u);
}

TEST(RpsiTest, ParseTable) {
  // The fourth byte, the low half of the length field, is filled in for each case below.
  const std::vector<uint8_t> kFeedback = {0x83, 206, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2};
  struct Case {
    const char* name;
    std::vector<uint8_t> body;  // After the common feedback.
    bool ok;
    uint64_t picture_id;
    const char* log;
  };
  // In the second row 16 padding bits drop the two trailing zeros and leave AB CD EF 01.
  const Case kCases[] = {
      // Ten id bytes: only the last eight count.
      {"long bit string", {0, 96, 0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8}, true, 0x0102030405060708u, ""},
      {"padding bytes excluded", {16, 96, 0xAB, 0xCD, 0xEF, 0x01, 0, 0}, true, 0xABCDEF01, ""},
      {"too small", {}, false, 0, "Packet is too small to be a valid RPSI packet."},
      {"fractional bytes", {4, 96, 1, 2}, false, 0, "Unknown rpsi packet with fractional number of bytes."},
      {"all padding", {16, 96, 1, 2}, false, 0, "Too many padding bytes in a RPSI packet."},
  };
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    std::vector<uint8_t> data = kFeedback;
    data.insert(data.end(), c.body.begin(), c.body.end());
    // The field counts words after the first, so a 12-byte body gives 24 / 4 - 1 = 5. Bodies must
    // therefore be multiples of 4 bytes.
    data[3] = static_cast<uint8_t>(data.size() / 4 - 1);
    Rpsi rpsi;
    EXPECT_EQ(ParseOne(data, &rpsi), c.ok) << c.name;
    if (c.ok)
      EXPECT_EQ(rpsi.picture_id(), c.picture_id) << c.name;
    else
      EXPECT_TRUE(log.Contains(c.log)) << c.name;
  }
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
