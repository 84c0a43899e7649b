// The statistics objects sit on per-packet and per-frame paths: once each
// stream has its entry, samples allocate nothing.

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/report_block_stats.h"
#include "webrtc/video/stats_counter.h"

namespace webrtc {
namespace {

// Feeds each kind of counter 20000 samples over 20 simulated seconds and requires that no
// allocation happens. This relies on the counters zeroing their map entries when an interval
// closes rather than erasing them.
TEST(StatsAllocationTest, SamplesAllocateNothingOnceEachStreamIsKnown) {
  SimulatedClock clock(1000000);
  AverageIntervalCounter average(&clock, nullptr, true);
  MaxIntervalCounter max(&clock, nullptr, 1000);
  RateIntervalCounter rate(&clock, nullptr, true);
  AccumulatedRateIntervalCounter accumulated(&clock, nullptr, true);
  SampleStatsCounter samples;
  ReportBlockStats report_blocks;
  RtcpStatistics block;
  // Each stream's first sample makes its entry.
  average.Add(1);
  max.Add(1);
  rate.Add(1);
  accumulated.SetTotal(0, 1);
  accumulated.SetTotal(0, 2);
  report_blocks.Store(block, 10, 20);

  // Counting starts only after the warm-up samples; the map entries for streams 1 and 2 already
  // exist by then.
  kiv_test::ScopedAllocationCounter allocations;
  for (int i = 0; i < 20000; ++i) {
    clock.AdvanceTimeMilliseconds(1);
    average.Add(i % 50);
    max.Add(i % 70);
    rate.Add(1200);
    accumulated.SetTotal(i * 100, 1 + i % 2);
    samples.Add(i);
    block.extended_highest_sequence_number += 1;
    // One packet lost in every ten sequence numbers, which gives the 10 percent expected below.
    block.cumulative_lost += i % 10 == 0;
    report_blocks.Store(block, 10, 20);
    // Pausing and resuming are in the measured loop, so they may not allocate either.
    if (i % 5000 == 0) accumulated.ProcessAndPause();
    if (i % 5000 == 2500) accumulated.ProcessAndResume();
  }
  EXPECT_EQ(0, allocations.count());
  // The 20000 ms hold ten full 2000 ms intervals.
  EXPECT_GT(average.ProcessAndGetStats().num_samples, 9);
  EXPECT_GT(accumulated.ProcessAndGetStats().num_samples, 4);
  EXPECT_EQ(10, report_blocks.FractionLostInPercent());
}

}  // namespace
}  // namespace webrtc
