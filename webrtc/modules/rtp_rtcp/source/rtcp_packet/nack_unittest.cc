/*
 * Checks NACK packing against expected wire items, the splitting of long lists over datagrams, and
 * the counters of RtcpNackStats. Lists are compared after parsing as well, which shows that
 * unpacking restores the ids in their original order.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_nack_stats.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"

namespace webrtc {
namespace rtcp {
namespace {

// The (packet id, bitmask) items of one built NACK.
std::vector<std::pair<uint16_t, uint16_t>> Items(const std::vector<uint8_t>& data) {
  std::vector<std::pair<uint16_t, uint16_t>> items;
  // The items start after 12 bytes: the 4-byte header and the two SSRCs.
  for (size_t i = 12; i + 4 <= data.size(); i += 4)
    items.emplace_back(ByteReader<uint16_t>::ReadBigEndian(&data[i]), ByteReader<uint16_t>::ReadBigEndian(&data[i + 2]));
  return items;
}

TEST(NackTest, PacksIdsIntoItems) {
  struct Case {
    std::vector<uint16_t> ids;
    std::vector<std::pair<uint16_t, uint16_t>> items;
  };
  // An item reaches 16 ids past its first. From 100, id 116 is bit 15 and still fits, while 117
  // would be bit 16 and opens a new item; 27 after 10 is one too far in the same way.
  const Case kCases[] = {
      {{100, 101, 116, 117}, {{100, 0x8001}, {117, 0}}},
      {{1}, {{1, 0}}},
      {{65535, 0, 15}, {{65535, 0x8001}}},  // Across the wrap.
      {{10, 27}, {{10, 0}, {27, 0}}},
  };
  for (const Case& c : kCases) {
    Nack nack;
    nack.SetSenderSsrc(1);
    nack.SetMediaSsrc(2);
    nack.SetPacketIds(c.ids);
    std::vector<uint8_t> data = BuildOne(nack);
    EXPECT_EQ(Items(data), c.items) << c.ids[0];
    Nack parsed;
    ASSERT_TRUE(ParseOne(data, &parsed));
    EXPECT_EQ(parsed.packet_ids(), c.ids);
    EXPECT_EQ(parsed.media_ssrc(), 2u);
  }
}

TEST(NackTest, LongListSplitsAtItemBoundaries) {
  std::vector<uint16_t> ids;
  // A step of 20 is beyond the reach of a bitmask, so every id needs an item of its own.
  for (uint16_t i = 0; i < 10; ++i)
    ids.push_back(i * 20);  // Ten items.
  Nack nack;
  nack.SetPacketIds(ids);
  DatagramCollector collector;
  // 12 bytes of header and feedback plus 4 items per 28-byte datagram.
  ASSERT_TRUE(nack.Build(28, &collector));
  // Ten items leave as 4, 4 and 2.
  ASSERT_EQ(collector.datagrams.size(), 3u);
  std::vector<uint16_t> reassembled;
  for (const auto& datagram : collector.datagrams) {
    EXPECT_LE(datagram.size(), 28u);
    Nack part;
    // Each datagram must parse alone, so each carries a full header and common feedback.
    ASSERT_TRUE(ParseOne(datagram, &part));
    reassembled.insert(reassembled.end(), part.packet_ids().begin(), part.packet_ids().end());
  }
  EXPECT_EQ(reassembled, ids);
}

TEST(NackTest, EmptyListWritesNothing) {
  Nack nack;
  DatagramCollector collector;
  // Build reports false when no bytes were produced, and the callback receives no datagram.
  EXPECT_FALSE(nack.Build(100, &collector));
  EXPECT_TRUE(collector.datagrams.empty());
}

TEST(RtcpNackStatsTest, CountsRequestsAndNewerOnes) {
  RtcpNackStats stats;
  // The repeated 10 and the older 5 raise only the request count.
  for (uint16_t sequence_number : {10, 10, 11, 5, 0x800B, 0xFFFF})
    stats.ReportRequest(sequence_number);
  EXPECT_EQ(stats.requests(), 6u);
  // 10, 11, then 0x800B is exactly half a wrap above 11 and larger; 0xFFFF
  // is newer than 0x800B.
  EXPECT_EQ(stats.unique_requests(), 4u);
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
