/*
 * Checks the transport feedback packet by sending it through its own wire format. A test sets a
 * base, adds received packets in sequence order, builds the packet to bytes, then looks at the raw
 * status chunks or at the result of parsing those bytes again. Hand-written byte vectors cover
 * malformed payloads and a peer's unusual but valid encoding. A log sink and recorded trace events
 * let some tests check side effects too.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

// In place before the first parse looks its trace category up.
const bool kTransportFeedbackTraceHooks = kiv_test::InstallTraceRecordingHooks();

// A whole number of 64 ms ticks, 64,000,000 us, so the base time survives the wire format's coarse
// tick and can be compared exactly after parsing.
constexpr int64_t kBaseTimeUs = 1000 * TransportFeedback::kBaseScaleFactor;

// The status chunks of a built feedback, read from its length fields.
std::vector<uint16_t> Chunks(const std::vector<uint8_t>& data, size_t count) {
  // The chunks start at offset 20: 4 bytes of RTCP header, 8 of SSRCs, 2 of base sequence, 2 of
  // status count, 3 of base time and 1 of feedback sequence. The caller must not ask for more
  // chunks than the packet holds, or delta bytes and padding are read as chunks.
  std::vector<uint16_t> chunks;
  for (size_t i = 0; i < count; ++i)
    chunks.push_back(ByteReader<uint16_t>::ReadBigEndian(&data[20 + 2 * i]));
  return chunks;
}

TEST(TransportFeedbackTest, SixtyFourMsApartIs256TicksInTwoBytes) {
  TransportFeedback feedback;
  feedback.SetBase(10, kBaseTimeUs);
  ASSERT_TRUE(feedback.AddReceivedPacket(10, kBaseTimeUs));
  ASSERT_TRUE(feedback.AddReceivedPacket(11, kBaseTimeUs + 64000));
  std::vector<uint8_t> data = BuildOne(feedback);
  // 20 fixed bytes, one chunk, deltas of 1 and 2 bytes, one byte of padding.
  ASSERT_EQ(data.size(), 20u + 2u + 3u + 3u);
  // Top bits 11 mark a vector of seven two-bit sizes, the first in bits 13-12. 64000 / 250 = 256
  // ticks is one more than a byte holds, so the sizes are 1 and 2 and the chunk is 0xD800.
  EXPECT_EQ(Chunks(data, 1), (std::vector<uint16_t>{0xC000 | (1 << 12) | (2 << 10)}));
  TransportFeedback parsed;
  ASSERT_TRUE(ParseOne(data, &parsed));
  ASSERT_EQ(parsed.GetReceivedPackets().size(), 2u);
  EXPECT_EQ(parsed.GetReceivedPackets()[1].delta_ticks(), 256);
  EXPECT_EQ(parsed.GetReceivedPackets()[1].delta_us(), 64000);
  EXPECT_EQ(parsed.GetBaseTimeUs(), kBaseTimeUs);
  EXPECT_EQ(parsed.GetBaseSequence(), 10);
  EXPECT_EQ(parsed.GetPacketStatusCount(), 2);
}

TEST(TransportFeedbackTest, NegativeDeltaTakesTwoBytesAndRoundsAwayFromZero) {
  TransportFeedback feedback;
  feedback.SetBase(0, kBaseTimeUs);
  ASSERT_TRUE(feedback.AddReceivedPacket(0, kBaseTimeUs + 2000));
  ASSERT_TRUE(feedback.AddReceivedPacket(1, kBaseTimeUs + 2000 - 375));  // -1.5 ticks -> -2.
  TransportFeedback parsed;
  ASSERT_TRUE(ParseOne(BuildOne(feedback), &parsed));
  ASSERT_EQ(parsed.GetReceivedPackets().size(), 2u);
  EXPECT_EQ(parsed.GetReceivedPackets()[0].delta_ticks(), 8);
  EXPECT_EQ(parsed.GetReceivedPackets()[1].delta_ticks(), -2);
  // 25 bytes of content rounded up to a multiple of four give 28.
  EXPECT_EQ(feedback.BlockLength(), 20u + 2u + 1u + 2u + 3u);
}

TEST(TransportFeedbackTest, AddingRules) {
  kiv_test::CapturingLogSink log;
  TransportFeedback feedback;
  feedback.SetBase(100, kBaseTimeUs);
  ASSERT_TRUE(feedback.AddReceivedPacket(102, kBaseTimeUs));  // 100 and 101 lost.
  EXPECT_FALSE(feedback.AddReceivedPacket(101, kBaseTimeUs));  // Older than the last one.
  EXPECT_TRUE(feedback.AddReceivedPacket(103, kBaseTimeUs));   // The next expected.
  // 100 to 103 are covered, the two lost ones included; the refused 101 added nothing.
  EXPECT_EQ(feedback.GetPacketStatusCount(), 4);
  // 2^15 ticks is beyond a signed 16-bit delta.
  EXPECT_FALSE(feedback.AddReceivedPacket(104, kBaseTimeUs + 32768 * 250));
  EXPECT_TRUE(log.Contains("Delta value too large ( >= 2^16 ticks )"));
}

TEST(TransportFeedbackTest, StatusCountOf65535RefusesMore) {
  TransportFeedback feedback;
  feedback.SetBase(0, kBaseTimeUs);
  // Each step less than half a wrap ahead; the rest are lost.
  for (uint16_t sequence_number : {0, 30000, 60000, 65534})
    ASSERT_TRUE(feedback.AddReceivedPacket(sequence_number, kBaseTimeUs));
  // Numbers 0 to 65534 make 65535 statuses, the most the 16-bit count field can carry.
  EXPECT_EQ(feedback.GetPacketStatusCount(), 65535);
  EXPECT_FALSE(feedback.AddReceivedPacket(65535, kBaseTimeUs));
  EXPECT_EQ(feedback.GetPacketStatusCount(), 65535);
  EXPECT_EQ(feedback.GetReceivedPackets().size(), 4u);
  TransportFeedback parsed;
  ASSERT_TRUE(ParseOne(BuildOne(feedback), &parsed));
  EXPECT_EQ(parsed.GetPacketStatusCount(), 65535);
  EXPECT_EQ(parsed.GetReceivedPackets().back().sequence_number(), 65534);
}

// Delta sizes per sequence number: 0 lost, 1 small, 2 large delta.
TEST(TransportFeedbackTest, EmitsChunksAsTheRulesSay) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
    std::vector<uint16_t> chunks;
  };
  // 0x2000 | n is a run of n small deltas and 0x4000 | n a run of n large ones; leading bits 10
  // are followed by fourteen one-bit sizes, leading bits 11 by seven two-bit sizes. So 0xD955 is
  // 11 01 10 01 01 01 01 01, the sizes 1, 2, 1, 1, 1, 1, 1.
  const Case kCases[] = {
      {"run of received", std::vector<int>(20, 1), {0x2000 | 20}},
      {"14 mixed small", {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1}, {0xACA9}},
      {"large after a run of 8", {1, 1, 1, 1, 1, 1, 1, 1, 2, 1}, {0x2000 | 8, 0xC000 | (2 << 12) | (1 << 10)}},
      {"seven two-bit symbols, one left", {1, 2, 1, 1, 1, 1, 1, 1}, {0xD955, 0x2000 | 1}},
      {"run then vector", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}, {0x2000 | 15, 0xC000 | (1 << 10)}},
      {"large run", std::vector<int>(8, 2), {0x4000 | 8}},
  };
  for (const Case& c : kCases) {
    TransportFeedback feedback;
    feedback.SetBase(0, kBaseTimeUs);
    int64_t time_us = kBaseTimeUs;
    std::vector<uint16_t> received;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      // A lost number is not added itself; the next received one covers it. Each case must
      // therefore end in a received packet, or its last losses would not reach the built feedback.
      if (c.sizes[i] == 0)
        continue;
      // A large delta: 300 ticks after the last one.
      time_us += c.sizes[i] == 2 ? 300 * 250 : 250;
      ASSERT_TRUE(feedback.AddReceivedPacket(static_cast<uint16_t>(i), time_us)) << c.name;
      received.push_back(static_cast<uint16_t>(i));
    }
    std::vector<uint8_t> data = BuildOne(feedback);
    EXPECT_EQ(Chunks(data, c.chunks.size()), c.chunks) << c.name;
    TransportFeedback parsed;
    ASSERT_TRUE(ParseOne(data, &parsed)) << c.name;
    std::vector<uint16_t> parsed_received;
    for (const auto& packet : parsed.GetReceivedPackets())
      parsed_received.push_back(packet.sequence_number());
    EXPECT_EQ(parsed_received, received) << c.name;
    EXPECT_EQ(parsed.BlockLength(), data.size()) << c.name;
  }
}

TEST(TransportFeedbackTest, ParseFailures) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;  // After the common feedback.
    const char* log;
  };
  const Case kCases[] = {
      {"too small", {0, 1, 0, 1, 0, 0, 0, 0}, "Buffer too small (16 bytes) to fit a FeedbackPacket. Minimum size = 18"},
      {"empty", {0, 1, 0, 0, 0, 0, 0, 0, 0x20, 0x01, 0, 0}, "Empty feedback messages not allowed."},
      // Status count 20, one run of 5: the chunks end before 20 are covered.
      {"chunks end early", {0, 1, 0, 20, 0, 0, 0, 0, 0x20, 0x05, 0, 0}, "Buffer overflow while parsing packet."},
      // Three received packets but two delta bytes.
      {"deltas end early", {0, 1, 0, 3, 0, 0, 0, 0, 0x20, 0x03, 1, 1}, "Buffer overflow while parsing packet."},
      {"reserved delta size", {0, 1, 0, 1, 0, 0, 0, 0, 0x60, 0x01, 0, 0, 0, 0, 0, 0}, "Invalid delta_size for seq_no 1"},
  };
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    std::vector<uint8_t> data = {0x8F, 205, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2};
    data.insert(data.end(), c.payload.begin(), c.payload.end());
    // The length field counts 32-bit words less one, so each payload must keep the total a
    // multiple of four: 12 + 8 = 20 bytes give 4.
    data[3] = static_cast<uint8_t>(data.size() / 4 - 1);
    TransportFeedback feedback;
    EXPECT_FALSE(ParseOne(data, &feedback)) << c.name;
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
    // A failure part way through must not leave half the packets behind, so the object has to read
    // as empty whichever check refused it.
    EXPECT_TRUE(feedback.GetReceivedPackets().empty()) << c.name;
    EXPECT_EQ(feedback.GetPacketStatusCount(), 0) << c.name;
  }
}

TEST(TransportFeedbackTest, PeerPacketBuildsBackAsItCame) {
  ASSERT_TRUE(kTransportFeedbackTraceHooks);
  kiv_test::RecordedTraceEvents events;
  // A two-bit chunk marking a delta of 0 as large: two delta bytes.
  const std::vector<uint8_t> kData = {0x8F, 205, 0, 6, 0, 0, 0, 1, 0, 0, 0, 2, 0, 200, 0, 2,
                                      0, 3, 0xE8, 0, 0xC0 | (1 << 4) | (2 << 2), 0, 5, 0, 0, 0, 0, 0};
  TransportFeedback feedback;
  ASSERT_TRUE(ParseOne(kData, &feedback));
  ASSERT_EQ(feedback.GetReceivedPackets().size(), 2u);
  EXPECT_TRUE(feedback.GetReceivedPackets()[1].large_delta());
  EXPECT_EQ((std::vector<std::string>{"B webrtc TransportFeedback::Parse",
                                      "E webrtc TransportFeedback::Parse"}),
            events.Texts());
  // Working the size out again from a delta of 0 would make it one byte and change the chunk;
  // equality needs large_delta() to be kept from parsing to building.
  EXPECT_EQ(BuildOne(feedback), kData);
}

TEST(TransportFeedbackTest, NothingCoveredBuildsNothing) {
  TransportFeedback feedback;
  DatagramCollector collector;
  EXPECT_FALSE(feedback.Build(1500, &collector));
  EXPECT_TRUE(collector.datagrams.empty());
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
