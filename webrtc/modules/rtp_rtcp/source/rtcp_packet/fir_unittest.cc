/*
 * Covers three feedback packets that share the common feedback layout: FIR, PLI and the rapid
 * resync request. Valid packets are built and parsed back, and malformed ones must be refused with
 * their own warning.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/fir.h"

#include <functional>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rapid_resync_request.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

TEST(FirTest, RequestsRoundTrip) {
  Fir fir;
  fir.SetSenderSsrc(5);
  fir.AddRequestTo(0x1234, 7);
  // 255 is the largest value the 8-bit sequence number can hold.
  fir.AddRequestTo(0x5678, 255);
  std::vector<uint8_t> data = BuildOne(fir);
  ASSERT_EQ(data.size(), 28u);
  // 0x84 is version 2 in the top two bits, no padding, and feedback message type 4 in the low five
  // bits.
  EXPECT_EQ(data[0], 0x84);
  Fir parsed;
  ASSERT_TRUE(ParseOne(data, &parsed));
  EXPECT_EQ(parsed.sender_ssrc(), 5u);
  ASSERT_EQ(parsed.requests().size(), 2u);
  EXPECT_EQ(parsed.requests()[1].ssrc, 0x5678u);
  EXPECT_EQ(parsed.requests()[1].seq_nr, 255);
}

TEST(FeedbackPacketsTest, PliAndRapidResyncRoundTrip) {
  Pli pli;
  pli.SetMediaSsrc(9);
  Pli parsed_pli;
  ASSERT_TRUE(ParseOne(BuildOne(pli), &parsed_pli));
  EXPECT_EQ(parsed_pli.media_ssrc(), 9u);
  RapidResyncRequest request;
  request.SetSenderSsrc(3);
  std::vector<uint8_t> data = BuildOne(request);
  // The low five bits now hold message type 5, and the next byte is 205, the transport layer
  // feedback type, where PLI and FIR use 206.
  EXPECT_EQ(data[0], 0x85);
  EXPECT_EQ(data[1], 205);
  RapidResyncRequest parsed_request;
  ASSERT_TRUE(ParseOne(data, &parsed_request));
  EXPECT_EQ(parsed_request.sender_ssrc(), 3u);
}

TEST(FeedbackPacketsTest, ShortPayloadsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    // The packet classes differ, so each case carries a lambda that parses into a fresh object of
    // its own class.
    std::function<bool(const std::vector<uint8_t>&)> parse;
    const char* log;
  };
  // The payload is the header's third and fourth bytes times 4. PLI gets 4 bytes of the 8 it
  // needs, FIR gets 8 and then 20 (one and a half requests), and rapid resync gets 12 where
  // exactly 8 are allowed.
  const Case kCases[] = {
      {"pli", {0x81, 206, 0, 1, 0, 0, 0, 1}, [](const std::vector<uint8_t>& d) { Pli p; return ParseOne(d, &p); },
       "Packet is too small to be a valid PLI packet"},
      {"fir without request", {0x84, 206, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2},
       [](const std::vector<uint8_t>& d) { Fir p; return ParseOne(d, &p); }, "Packet is too small to be a valid FIR packet."},
      {"fir half request", {0x84, 206, 0, 5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4},
       [](const std::vector<uint8_t>& d) { Fir p; return ParseOne(d, &p); }, "Invalid size for a valid FIR packet."},
      {"rapid resync with extra", {0x85, 205, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0},
       [](const std::vector<uint8_t>& d) { RapidResyncRequest p; return ParseOne(d, &p); },
       "Packet payload size should be 8 instead of 12 to be a valid Rapid Resynchronisation Request"},
  };
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    EXPECT_FALSE(c.parse(c.data)) << c.name;
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
  }
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
