/*
 * Checks SDES packets through whole build-and-parse round trips and through hand-written bytes.
 * The padding and limit tests fill an Sdes with AddCName, while the table test feeds raw packets
 * to ParseOne and matches the logged message as well as the result.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

// A chunk is 4 bytes of SSRC, 2 of item header, the text and at least one zero, rounded up to 4.
// Length 5 gives 11 and one zero, so 12; length 6 gives 12 and needs four more, so 16.
TEST(SdesTest, PaddingTakesOneToFourZeros) {
  struct Case {
    size_t cname_length;
    size_t chunk_size;
  };
  // 6 + length rounded up, always leaving a terminating zero.
  const Case kCases[] = {{0, 8}, {1, 8}, {2, 12}, {5, 12}, {6, 16}, {255, 264}};
  for (const Case& c : kCases) {
    Sdes sdes;
    ASSERT_TRUE(sdes.AddCName(0x12345678, std::string(c.cname_length, 'x')));
    std::vector<uint8_t> data = BuildOne(sdes);
    // The leading 4 is the RTCP header.
    ASSERT_EQ(data.size(), 4 + c.chunk_size) << c.cname_length;
    EXPECT_EQ(data.back(), 0);
    Sdes parsed;
    ASSERT_TRUE(ParseOne(data, &parsed)) << c.cname_length;
    ASSERT_EQ(parsed.chunks().size(), 1u);
    EXPECT_EQ(parsed.chunks()[0].cname, std::string(c.cname_length, 'x'));
    EXPECT_EQ(parsed.BlockLength(), data.size());
  }
}

TEST(SdesTest, ThirtySecondChunkIsRefused) {
  kiv_test::CapturingLogSink log;
  Sdes sdes;
  for (uint32_t i = 0; i < 31; ++i)
    ASSERT_TRUE(sdes.AddCName(i, "a"));
  // 31 is the largest value the 5-bit count in the header can hold.
  EXPECT_FALSE(sdes.AddCName(31, "a"));
  EXPECT_TRUE(log.Contains("Max SDES chunks reached."));
}

TEST(SdesTest, ParseTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    bool ok;
    size_t chunks;
    const char* log;
  };
  // The first byte holds version 2 and the chunk count, so 0x82 announces two chunks and 0x81 one.
  // "chunk missing" announces two but its 8 payload bytes hold one.
  const Case kCases[] = {
      {"note-only chunk dropped",
       {0x82, 202, 0x00, 0x06,
        0, 0, 0, 1, 7, 2, 'h', 'i', 0, 0, 0, 0,      // NOTE item only.
        0, 0, 0, 2, 1, 2, 'a', 'b', 0, 0, 0, 0},     // CNAME "ab".
       true, 1, "CNAME not found for ssrc 1"},
      {"chunk missing", {0x82, 202, 0x00, 0x02, 0, 0, 0, 2, 1, 1, 'a', 0}, false, 0,
       "Not enough space left for chunk #2"},
      {"text too long", {0x81, 202, 0x00, 0x02, 0, 0, 0, 2, 1, 9, 'a', 'b'}, false, 0,
       "Unexpected end of packet while reading chunk #1. Expected to find text of size 9"},
      {"second cname",
       {0x81, 202, 0x00, 0x03, 0, 0, 0, 2, 1, 1, 'a', 1, 1, 'b', 0, 0}, false, 0,
       "Found extra CNAME for same ssrc in chunk #1"},
  };
  for (const Case& c : kCases) {
    // A new sink for each case keeps a message logged by one case from satisfying the next.
    kiv_test::CapturingLogSink log;
    Sdes sdes;
    EXPECT_EQ(ParseOne(c.data, &sdes), c.ok) << c.name;
    if (c.ok)
      EXPECT_EQ(sdes.chunks().size(), c.chunks) << c.name;
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
  }
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
