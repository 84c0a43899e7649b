/*
 * Feeds RttStats hand-computed microsecond samples and reads each estimate back through its
 * accessors. The cases cover the smoothing sums, the rounding of each term, refused send deltas
 * and the return to the empty state. Samples build on one another, so within a test the order of
 * the UpdateRtt calls decides the expected numbers. The timestamp passed is 0 throughout, so no
 * expectation depends on time.
 */
#include "webrtc/modules/congestion_controller/bbr/rtt_stats.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

constexpr char kIgnoredWarning[] =
    "Ignoring measured send_delta, because it's is either infinite, zero, or negative.  send_delta = ";

TEST(RttStatsTest, SmoothsSamplesWithRoundedGains) {
  struct Step {
    int64_t send_delta_us;
    int64_t ack_delay_us;
    int64_t latest_us;
    int64_t min_us;
    int64_t smoothed_us;
    int64_t deviation_us;
  };
  const Step steps[] = {
      // The first sample sets smoothed = sample and deviation = sample / 2.
      {100000, 0, 100000, 100000, 100000, 50000},
      // The minimum takes the send delta; the sample has the ack delay taken off.
      // deviation 37,500 + 12,500; smoothed 87,500 + 6,250.
      {60000, 10000, 50000, 60000, 93750, 50000},
      // An ack delay not below the send delta is not taken off.
      {20000, 30000, 20000, 20000, 84531, 55938},
  };
  // One object serves all rows, so each row starts from the estimates the row above left. Row
  // three: the deviation is 37,500 + round(73,750 / 4) = 37,500 + 18,438, the smoothed value
  // round(82,031.25) + 2,500 = 84,531.
  RttStats stats;
  for (const Step& step : steps) {
    stats.UpdateRtt(TimeDelta::Micros(step.send_delta_us), TimeDelta::Micros(step.ack_delay_us), Timestamp::Micros(0));
    EXPECT_EQ(step.latest_us, stats.latest_rtt().us()) << step.send_delta_us;
    EXPECT_EQ(step.min_us, stats.min_rtt().us()) << step.send_delta_us;
    EXPECT_EQ(step.smoothed_us, stats.smoothed_rtt().us()) << step.send_delta_us;
    EXPECT_EQ(step.deviation_us, stats.mean_deviation().us()) << step.send_delta_us;
  }
  // The smoothed value as it stood before the last sample, that is, row two's result.
  EXPECT_EQ(93750, stats.previous_srtt().us());
}

TEST(RttStatsTest, EachTermIsRoundedToTheMicrosecond) {
  RttStats stats;
  stats.UpdateRtt(TimeDelta::Micros(7), TimeDelta::Zero(), Timestamp::Micros(0));
  EXPECT_EQ(3, stats.mean_deviation().us());  // 7 / 2 truncated.
  stats.UpdateRtt(TimeDelta::Micros(1), TimeDelta::Zero(), Timestamp::Micros(0));
  EXPECT_EQ(4, stats.mean_deviation().us());  // round(2.25) + round(1.5).
  EXPECT_EQ(6, stats.smoothed_rtt().us());    // round(6.125) + round(0.125).
}

TEST(RttStatsTest, IgnoresZeroNegativeAndInfiniteSendDeltasWithAWarning) {
  const TimeDelta bad[] = {TimeDelta::Zero(), TimeDelta::Micros(-5), TimeDelta::PlusInfinity()};
  for (TimeDelta send_delta : bad) {
    // Sink and stats are new in each pass, so the count of 1 belongs to this pass's bad delta
    // alone. The 40 ms sample comes first to give the estimates non-zero values that a wrongly
    // accepted delta would change.
    kiv_test::CapturingLogSink log;
    RttStats stats;
    stats.UpdateRtt(TimeDelta::Millis(40), TimeDelta::Zero(), Timestamp::Micros(0));
    stats.UpdateRtt(send_delta, TimeDelta::Zero(), Timestamp::Micros(0));
    EXPECT_EQ(1, log.Count(kIgnoredWarning)) << send_delta.us();
    EXPECT_EQ(40000, stats.latest_rtt().us());
    EXPECT_EQ(40000, stats.min_rtt().us());
    EXPECT_EQ(40000, stats.smoothed_rtt().us());
    EXPECT_EQ(20000, stats.mean_deviation().us());
  }
}

TEST(RttStatsTest, ResetForgetsSamplesAndKeeps100MsInitialRtt) {
  RttStats stats;
  EXPECT_EQ(100000, stats.initial_rtt().us());
  stats.UpdateRtt(TimeDelta::Millis(30), TimeDelta::Zero(), Timestamp::Micros(0));
  stats.UpdateRtt(TimeDelta::Millis(50), TimeDelta::Zero(), Timestamp::Micros(0));
  stats.OnConnectionMigration();
  EXPECT_TRUE(stats.latest_rtt().IsZero());
  EXPECT_TRUE(stats.min_rtt().IsZero());
  EXPECT_TRUE(stats.smoothed_rtt().IsZero());
  EXPECT_TRUE(stats.mean_deviation().IsZero());
  EXPECT_EQ(100000, stats.initial_rtt().us());
  // The next sample is a first sample again.
  stats.UpdateRtt(TimeDelta::Millis(80), TimeDelta::Zero(), Timestamp::Micros(0));
  // Had the smoothed 32,500 from before the reset survived, this would be 28,438 + 10,000 =
  // 38,438.
  EXPECT_EQ(80000, stats.smoothed_rtt().us());
  EXPECT_EQ(40000, stats.mean_deviation().us());
}

}  // namespace
}  // namespace webrtc
