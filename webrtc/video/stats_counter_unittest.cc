/*
 * Checks the interval counters against a simulated clock, with results worked out by hand. Most
 * tests add samples, move the clock to an interval boundary, trigger processing and compare both
 * the lifetime statistics and the exact list of values the observer received. The list matters
 * because it shows which intervals were reported, including filled and skipped ones, where an
 * average could hide an error. The tests at the end cover SampleStatsCounter, which needs no
 * clock.
 */
#include "webrtc/video/stats_counter.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Has to equal the default interval in stats_counter.cc, which is private to that file; if they
// differ, the steps below no longer land on interval boundaries.
constexpr int64_t kIntervalMs = 2000;

// Writes to a vector owned by the fixture, since the counter owns the observer and destroys it
// along with itself.
class RecordingObserver : public IntervalStatsObserver {
 public:
  explicit RecordingObserver(std::vector<int32_t>* values) : values_(values) {}
  void OnIntervalValue(int32_t value) override { values_->push_back(value); }

 private:
  std::vector<int32_t>* const values_;
};

class StatsCounterTest : public ::testing::Test {
 protected:
  // Every observer made here appends to the same list, so a test with several counters has to
  // clear it in between.
  std::unique_ptr<IntervalStatsObserver> Observer() {
    return std::make_unique<RecordingObserver>(&values_);
  }
  // Moves to the end of the open interval, so the next processing closes it.
  void NextInterval() { clock_.AdvanceTimeMilliseconds(kIntervalMs); }

  // Starts away from zero, so interval boundaries must be derived from the first sample and not
  // from time 0.
  SimulatedClock clock_{1234000};
  std::vector<int32_t> values_;
};

// -1 marks "no value yet" in all three figures, and asking for statistics must not make the
// counter believe it has a sample.
TEST_F(StatsCounterTest, StatsBeforeAnyValueAndItsText) {
  AverageIntervalCounter counter(&clock_, nullptr, false);
  const IntervalStats stats = counter.GetStats();
  EXPECT_EQ(0, stats.num_samples);
  EXPECT_EQ(-1, stats.min);
  EXPECT_EQ(-1, stats.max);
  EXPECT_EQ(-1, stats.average);
  EXPECT_FALSE(counter.HasSample());

  IntervalStats filled;
  filled.num_samples = 7;
  filled.min = 10;
  filled.average = 20;
  filled.max = 30;
  EXPECT_EQ("periodic_samples:7, {min:10, avg:20, max:30}", filled.ToString());
  // Only the three figures are multiplied by 8; the sample count stays at 7.
  EXPECT_EQ("periodic_samples:7, {min:80, avg:160, max:240}", filled.ToStringWithMultiplier(8));
}

TEST_F(StatsCounterTest, AverageRoundsHalfUp) {
  struct Case {
    std::vector<int32_t> samples;
    // {1, 2} has the average 1.5 and gives 2, while {1, 1, 2} has 1.33 and gives (4 + 1) / 3 = 1.
    int32_t expected;
  } cases[] = {{{10, 20}, 15}, {{1, 2}, 2}, {{7}, 7}, {{1, 1, 2}, 1}};
  for (const Case& c : cases) {
    values_.clear();
    // Each case needs a new counter, because the statistics cover a counter's whole lifetime. The
    // clock simply runs on between cases.
    AverageIntervalCounter counter(&clock_, Observer(), false);
    for (int32_t sample : c.samples) counter.Add(sample);
    EXPECT_TRUE(counter.HasSample());
    NextInterval();
    const IntervalStats stats = counter.ProcessAndGetStats();
    EXPECT_EQ(1, stats.num_samples);
    EXPECT_EQ(c.expected, stats.average);
    // The first value is both the minimum and the maximum.
    EXPECT_EQ(c.expected, stats.min);
    EXPECT_EQ(c.expected, stats.max);
    EXPECT_EQ(std::vector<int32_t>{c.expected}, values_);
  }
}

// The total of 1001 over two seconds is 500.5 per second, which rounds up.
TEST_F(StatsCounterTest, RateIsPerSecondOfTheInterval) {
  RateIntervalCounter counter(&clock_, nullptr, false);
  counter.Add(1000);
  counter.Add(1);
  NextInterval();
  // (1001 * 1000 + 1000) / 2000.
  EXPECT_EQ(501, counter.ProcessAndGetStats().average);
}

TEST_F(StatsCounterTest, MaxTakesTheLargestSampleOfEachInterval) {
  MaxIntervalCounter counter(&clock_, Observer(), 1000);
  counter.Add(5);
  counter.Add(-3);
  counter.Add(9);
  clock_.AdvanceTimeMilliseconds(1000);
  // This sample first closes the interval that holds 5, -3 and 9 and then opens the next, so 9 and
  // 2 are reported separately.
  counter.Add(2);
  clock_.AdvanceTimeMilliseconds(1000);
  const IntervalStats stats = counter.ProcessAndGetStats();
  EXPECT_EQ((std::vector<int32_t>{9, 2}), values_);
  EXPECT_EQ(2, stats.min);
  EXPECT_EQ(9, stats.max);
  EXPECT_EQ(6, stats.average);  // (11 + 1) / 2
}

TEST_F(StatsCounterTest, EmptyIntervalRepeatsTheLastAverageAndKeepsTheRemainder) {
  AverageIntervalCounter counter(&clock_, Observer(), true);
  counter.Add(40);
  // Two full intervals and 500 ms of a third.
  clock_.AdvanceTimeMilliseconds(4500);
  counter.Add(10);
  // Two intervals closed: the one with 40 and an empty one reported as 40.
  EXPECT_EQ((std::vector<int32_t>{40, 40}), values_);
  // 10 sits in the interval opened at 4000 ms; it closes at 6000, not 6500.
  clock_.AdvanceTimeMilliseconds(1499);
  counter.ProcessAndGetStats();
  EXPECT_EQ(2u, values_.size());
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(30, counter.ProcessAndGetStats().average);  // (40 + 40 + 10 + 1) / 3
  EXPECT_EQ((std::vector<int32_t>{40, 40, 10}), values_);
}

TEST_F(StatsCounterTest, PausedCounterFillsNoIdleIntervals) {
  RateIntervalCounter counter(&clock_, Observer(), true);
  // 2000 in a two-second interval gives the rate of 1000 expected below.
  counter.Add(2000);
  NextInterval();
  counter.ProcessAndPause();
  EXPECT_EQ(std::vector<int32_t>{1000}, values_);
  clock_.AdvanceTimeMilliseconds(5 * kIntervalMs);
  // Processing during the pause moves the interval start past the five idle intervals without
  // reporting them.
  counter.ProcessAndGetStats();
  EXPECT_EQ(std::vector<int32_t>{1000}, values_);
  // Unpaused, the same idle time is reported as rates of 0.
  counter.ProcessAndResume();
  clock_.AdvanceTimeMilliseconds(2 * kIntervalMs);
  counter.ProcessAndGetStats();
  EXPECT_EQ((std::vector<int32_t>{1000, 0, 0}), values_);
}

// Times from the first sample: the pause starts at 2000 ms, the early sample comes at 3000 and the
// resuming one at 9000.
TEST_F(StatsCounterTest, SampleResumesOnlyAfterTheMinimumPause) {
  RateIntervalCounter counter(&clock_, Observer(), true);
  counter.Add(2000);
  NextInterval();
  counter.ProcessAndPauseFor(5000);
  clock_.AdvanceTimeMilliseconds(1000);
  counter.Add(0);  // too early: still paused
  // At 9000 ms three intervals close. The first holds the early sample and gives 0; the other two
  // are idle and are dropped because the counter is still paused.
  clock_.AdvanceTimeMilliseconds(3 * kIntervalMs);
  counter.ProcessAndGetStats();
  EXPECT_EQ((std::vector<int32_t>{1000, 0}), values_);  // the interval with Add(0) only
  counter.Add(0);  // 7 s after the pause: resumes
  // At 13000 ms the intervals ending at 10000 and 12000 close: one holds the sample, the other is
  // filled, and both report 0.
  clock_.AdvanceTimeMilliseconds(2 * kIntervalMs);
  counter.ProcessAndGetStats();
  EXPECT_EQ((std::vector<int32_t>{1000, 0, 0, 0}), values_);
}

TEST_F(StatsCounterTest, AccumulatedRateFollowsRunningTotals) {
  AccumulatedRateIntervalCounter counter(&clock_, Observer(), false);
  // Stream 7 is measured from 1000, so its total of 3000 counts as 2000. Stream 8 has no previous
  // total and counts from 0.
  counter.SetPreviousTotal(1000, 7);
  counter.SetTotal(3000, 7);
  counter.SetTotal(500, 8);
  NextInterval();
  counter.ProcessAndGetStats();
  // (2000 + 500) bytes over 2 s.
  EXPECT_EQ(std::vector<int32_t>{1250}, values_);
  // Stream 7 restarted (its total went down): nothing for that interval.
  counter.SetTotal(100, 7);
  // Although it gives no value, this interval makes 100 the new reference for stream 7, so the
  // next total is compared with 100 and not with 3000.
  NextInterval();
  counter.ProcessAndGetStats();
  EXPECT_EQ(std::vector<int32_t>{1250}, values_);
  // Unchanged totals give no value while empty intervals are left out.
  counter.SetTotal(100, 7);
  NextInterval();
  counter.ProcessAndGetStats();
  EXPECT_EQ(std::vector<int32_t>{1250}, values_);
}

TEST_F(StatsCounterTest, PausedAccumulatedRateIgnoresTheSameTotal) {
  AccumulatedRateIntervalCounter counter(&clock_, Observer(), true);
  // 4000 from a start of 0 over two seconds is the rate of 2000 expected below.
  counter.SetTotal(4000, 1);
  NextInterval();
  counter.ProcessAndPause();
  EXPECT_EQ(std::vector<int32_t>{2000}, values_);
  counter.SetTotal(4000, 1);  // the previous total: stays paused
  counter.SetTotal(0, 2);     // a new stream at 0: no sign of life either
  // Had one of the two calls above ended the pause, these three intervals would add values of 0.
  clock_.AdvanceTimeMilliseconds(3 * kIntervalMs);
  counter.ProcessAndGetStats();
  EXPECT_EQ(std::vector<int32_t>{2000}, values_);
  // The growth is measured from 4000, the last total before the pause: 2000 over two seconds gives
  // 1000.
  counter.SetTotal(6000, 1);  // a new total resumes
  NextInterval();
  counter.ProcessAndGetStats();
  EXPECT_EQ((std::vector<int32_t>{2000, 1000}), values_);
}

TEST(SampleStatsCounterTest, FreshAndResetCountersAnswerNoValues) {
  SampleStatsCounter counter;
  // The second round sees the counter after a sample and a reset, and must get the same answers as
  // a fresh one.
  for (int round = 0; round < 2; ++round) {
    const IntervalStats stats = counter.GetStats();
    EXPECT_EQ(0, stats.num_samples);
    EXPECT_EQ(-1, stats.min);
    EXPECT_EQ(-1, stats.max);
    EXPECT_EQ(0, stats.average);
    counter.Add(5);
    counter.Reset();
  }
}

TEST(SampleStatsCounterTest, MinMaxAndTruncatedAverage) {
  struct Case {
    std::vector<int32_t> samples;
    int32_t min;
    int32_t max;
    int32_t average;
  } cases[] = {
      {{7}, 7, 7, 7},
      {{10, 3, 8}, 3, 10, 7},  // 21 / 3
      {{1, 2}, 1, 2, 1},       // truncated, not rounded
      {{0, 0}, 0, 0, 0},
      // -1 is a sample like any other, not "no value".
      {{-1, -3}, -3, -1, -2},
      {{2, -3, 5}, -3, 5, 1},
  };
  // Negative averages are truncated towards zero, as integer division does; -4 / 2 is exact, and 4
  // / 3 in the last case gives 1.
  for (const Case& c : cases) {
    SampleStatsCounter counter;
    for (int32_t sample : c.samples) counter.Add(sample);
    const IntervalStats stats = counter.GetStats();
    EXPECT_EQ(static_cast<int64_t>(c.samples.size()), stats.num_samples);
    EXPECT_EQ(c.min, stats.min) << testing::PrintToString(c.samples);
    EXPECT_EQ(c.max, stats.max) << testing::PrintToString(c.samples);
    EXPECT_EQ(c.average, stats.average) << testing::PrintToString(c.samples);
  }
}

// A long call's samples sum past the 32-bit range; the average stays right.
TEST(SampleStatsCounterTest, SumBeyondThirtyTwoBits) {
  SampleStatsCounter counter;
  for (int i = 0; i < 3; ++i) counter.Add(INT32_MAX);
  // The sum is 4 * INT32_MAX - 3, so the exact average is 0.75 below INT32_MAX and is truncated to
  // INT32_MAX - 1.
  counter.Add(INT32_MAX - 3);
  EXPECT_EQ(INT32_MAX - 1, counter.GetStats().average);
}

}  // namespace
}  // namespace webrtc
