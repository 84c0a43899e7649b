#include "webrtc/video/report_block_stats.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

constexpr uint32_t kRemoteSsrc = 1;
constexpr uint32_t kSourceSsrc = 2;

RtcpStatistics Block(uint32_t extended_highest_sequence_number, uint32_t cumulative_lost) {
  RtcpStatistics statistics;
  statistics.extended_highest_sequence_number = extended_highest_sequence_number;
  statistics.cumulative_lost = cumulative_lost;
  return statistics;
}

TEST(ReportBlockStatsTest, LossOverTheBlocksSinceEachSourcesFirst) {
  ReportBlockStats stats;
  EXPECT_EQ(-1, stats.FractionLostInPercent());
  // A source's first block only sets where it stands.
  stats.Store(Block(5000, 300), kRemoteSsrc, kSourceSsrc);
  EXPECT_EQ(-1, stats.FractionLostInPercent());
  // 10 lost of 1000: (2550 + 500) / 1000 = 3 of 255, 1 %.
  stats.Store(Block(6000, 310), kRemoteSsrc, kSourceSsrc);
  EXPECT_EQ(1, stats.FractionLostInPercent());
  // A second source adds to the same totals: 110 lost of 2000.
  stats.Store(Block(100, 0), kRemoteSsrc, kSourceSsrc + 1);
  stats.Store(Block(1100, 100), kRemoteSsrc, kSourceSsrc + 1);
  EXPECT_EQ(5, stats.FractionLostInPercent());  // (28050 + 1000) / 2000 = 14 of 255
}

TEST(ReportBlockStatsTest, StepsBackAddNothing) {
  struct Case {
    const char* what;
    RtcpStatistics next;
  } cases[] = {
      {"sequence number back", Block(900, 20)},
      {"loss back", Block(2000, 5)},
      // Wrap of the extended number: a huge step back.
      {"sequence number wrapped", Block(0x80000000u + 1000, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportBlockStats stats;
    stats.Store(Block(1000, 10), kRemoteSsrc, kSourceSsrc);
    stats.Store(c.next, kRemoteSsrc, kSourceSsrc);
    EXPECT_EQ(-1, stats.FractionLostInPercent());
    // The step back is still the new reference.
    RtcpStatistics after = c.next;
    after.extended_highest_sequence_number += 100;
    after.cumulative_lost += 50;
    stats.Store(after, kRemoteSsrc, kSourceSsrc);
    EXPECT_EQ(50, stats.FractionLostInPercent());
  }
}

// Lost x 255 passes 32 bits once more than 16.8 million packets are lost.
TEST(ReportBlockStatsTest, LargeLossCountsDoNotWrap) {
  ReportBlockStats stats;
  stats.Store(Block(0, 0), kRemoteSsrc, kSourceSsrc);
  stats.Store(Block(40000000, 20000000), kRemoteSsrc, kSourceSsrc);
  EXPECT_EQ(50, stats.FractionLostInPercent());
}

}  // namespace
}  // namespace webrtc
