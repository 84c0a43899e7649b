#include "webrtc/modules/rtp_rtcp/source/packet_loss_stats.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

struct Expected {
  int single_losses;
  int multiple_loss_events;
  int multiple_loss_packets;
};

void ExpectCounts(const PacketLossStats& stats, const Expected& expected) {
  EXPECT_EQ(expected.single_losses, stats.GetSingleLossCount());
  EXPECT_EQ(expected.multiple_loss_events, stats.GetMultipleLossEventCount());
  EXPECT_EQ(expected.multiple_loss_packets, stats.GetMultipleLossPacketCount());
}

TEST(PacketLossStatsTest, SortsLossesIntoSinglesAndRuns) {
  struct Case {
    std::vector<uint16_t> lost;
    Expected expected;
  } cases[] = {
      {{}, {0, 0, 0}},
      {{10, 11, 12, 20}, {1, 1, 3}},
      {{20, 12, 10, 11}, {1, 1, 3}},  // Order of arrival does not matter.
      {{65534, 65535, 0, 1}, {0, 1, 4}},
      {{65535, 1, 3, 4}, {2, 1, 2}},
      {{5, 5, 6}, {0, 1, 2}},  // A number NACKed twice counts once.
  };
  for (const Case& c : cases) {
    PacketLossStats stats;
    for (uint16_t number : c.lost) stats.AddLostPacket(number);
    SCOPED_TRACE(::testing::PrintToString(c.lost));
    ExpectCounts(stats, c.expected);
  }
}

TEST(PacketLossStatsTest, FoldsTheOldestRunOnceMoreThanHundredAreKept) {
  PacketLossStats stats;
  for (uint16_t number = 0; number <= 200; number += 2) stats.AddLostPacket(number);
  ExpectCounts(stats, {101, 0, 0});
  // 0 was folded as a single loss: 1 joins 2 only, not 0 (else a run of 3).
  stats.AddLostPacket(1);
  ExpectCounts(stats, {100, 1, 2});
}

TEST(PacketLossStatsTest, WrappedNumbersPastAQuarterPushOutTheNumbersBeforeTheWrap) {
  PacketLossStats stats;
  stats.AddLostPacket(65000);
  stats.AddLostPacket(65001);
  stats.AddLostPacket(0x4001);
  ExpectCounts(stats, {1, 1, 2});
  // 65001 left the sets: 65002 starts a run of its own.
  stats.AddLostPacket(65002);
  ExpectCounts(stats, {2, 1, 2});
}

TEST(PacketLossStatsTest, LongWrappingStreamKeepsTotals) {
  PacketLossStats stats;
  int expected_runs = 0;
  // Runs of two every 10 numbers through three wraps.
  for (uint32_t n = 0; n < 3 * 65536; n += 10) {
    stats.AddLostPacket(static_cast<uint16_t>(n));
    stats.AddLostPacket(static_cast<uint16_t>(n + 1));
    ++expected_runs;
  }
  ExpectCounts(stats, {0, expected_runs, 2 * expected_runs});
}

}  // namespace
}  // namespace webrtc
