#include <gtest/gtest.h>

#include "webrtc/modules/congestion_controller/bbr/data_rate.h"
#include "webrtc/modules/congestion_controller/bbr/loss_rate_filter.h"
#include "webrtc/modules/congestion_controller/bbr/windowed_max_filter.h"

namespace webrtc {
namespace {

TEST(WindowedMaxFilterTest, KeepsTheBestOverTheWindowAndAgesItOut) {
  struct Step {
    int64_t sample;
    int64_t round;
    int64_t best;
    int64_t second;
    int64_t third;
  };
  const Step steps[] = {
      {100, 0, 100, 100, 100},  // The first sample fills all three.
      {90, 1, 100, 100, 100},   // Below all, too early for a fresh second.
      {80, 3, 100, 80, 80},     // A quarter window without a distinct second.
      {70, 6, 100, 80, 80},
      {70, 9, 100, 80, 70},     // Half a window without a distinct third.
      {60, 11, 80, 70, 60},     // The best is older than the window: shift once.
      {60, 14, 70, 60, 60},
      {50, 25, 50, 50, 50},     // Even the third aged out: start over.
      {55, 26, 55, 55, 55},     // A new best resets all three.
  };
  WindowedMaxFilter<int64_t> filter(10);
  for (const Step& step : steps) {
    filter.Update(step.sample, step.round);
    EXPECT_EQ(step.best, filter.GetBest()) << "round " << step.round;
    EXPECT_EQ(step.second, filter.GetSecondBest()) << "round " << step.round;
    EXPECT_EQ(step.third, filter.GetThirdBest()) << "round " << step.round;
  }
}

TEST(WindowedMaxFilterTest, SampleEqualToTheBestResetsAllThreeToItsTime) {
  WindowedMaxFilter<DataRate> filter(10);
  filter.Update(DataRate::BitsPerSec(100000), 0);
  filter.Update(DataRate::BitsPerSec(50000), 1);
  filter.Update(DataRate::BitsPerSec(100000), 3);
  EXPECT_EQ(3, filter.GetBestTime());
  EXPECT_EQ(100000, filter.GetThirdBest().bps());
  // Had the best kept its time 0, round 11 would age it out.
  filter.Update(DataRate::BitsPerSec(10000), 11);
  EXPECT_EQ(100000, filter.GetBest().bps());
}

TEST(WindowedMaxFilterTest, ShiftsTwiceWhenTheSecondIsAlsoTooOld) {
  WindowedMaxFilter<int64_t> filter(10);
  filter.Update(100, 0);
  filter.Update(80, 3);  // second = third = 80 @3.
  filter.Update(70, 6);  // Below both: nothing changes.
  // At 14 even the third (taken at 3) is older than the window: start over.
  filter.Update(60, 14);
  EXPECT_EQ(60, filter.GetBest());
  // The double shift: best @0, second @5, third @9; at 16 the best and the
  // second are older than the window, the third is not.
  WindowedMaxFilter<int64_t> shifted(10);
  shifted.Update(100, 0);
  shifted.Update(90, 5);   // Fresh second (5 > 2): 90 @5 twice.
  shifted.Update(85, 11);  // The best ages out: 90 @5, 90 @5, 85 @11.
  EXPECT_EQ(90, shifted.GetBest());
  shifted.Update(80, 16);  // 90 @5 too old, next best 90 @5 too: 85 @11.
  EXPECT_EQ(85, shifted.GetBest());
  EXPECT_EQ(80, shifted.GetThirdBest());
}

TEST(LossRateFilterTest, WaitsFor20PacketsAndOneSecondBetweenEstimates) {
  struct Step {
    int64_t time_ms;
    int expected;
    int lost;
    double estimate;
  };
  const Step steps[] = {
      {0, 10, 1, 0.0},       // Fewer than 20 expected.
      {100, 10, 1, 0.1},     // 2 / 20; the next one not before 1100 ms.
      {500, 30, 30, 0.1},    // Counted, but too early.
      {1100, 10, 0, 0.75},   // 30 / 40.
      {2200, 5, 5, 0.75},    // Too few.
      {2300, 15, 0, 0.25},   // 5 / 20.
  };
  LossRateFilter filter;
  for (const Step& step : steps) {
    filter.UpdateWithLossStatus(step.time_ms, step.expected, step.lost);
    EXPECT_DOUBLE_EQ(step.estimate, filter.GetLossRate()) << step.time_ms;
  }
}

}  // namespace
}  // namespace webrtc
