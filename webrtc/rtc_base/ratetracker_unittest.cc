#include "webrtc/rtc_base/ratetracker.h"

#include "gtest/gtest.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace rtc {
namespace {

constexpr int64_t kBucketMs = 100;
constexpr size_t kBucketCount = 10;

class RateTrackerTest : public ::testing::Test {
 protected:
  RateTrackerTest() : clock_(1000 * 1000000LL) {}  // Not at time 0.

  ScopedFakeClock clock_;
  RateTracker tracker_{kBucketMs, kBucketCount};
};

TEST_F(RateTrackerTest, ZeroBeforeTheFirstSampleAndTheFirstBucket) {
  EXPECT_EQ(0.0, tracker_.ComputeRateForInterval(1000));
  EXPECT_EQ(0.0, tracker_.ComputeTotalRate());
  tracker_.AddSamples(10);
  EXPECT_EQ(0.0, tracker_.ComputeTotalRate());  // No time has passed.
  clock_.AdvanceTimeMillis(99);
  EXPECT_EQ(0.0, tracker_.ComputeRateForInterval(1000));
  clock_.AdvanceTimeMillis(1);
  EXPECT_DOUBLE_EQ(100.0, tracker_.ComputeRateForInterval(1000));  // 10/0.1 s
  EXPECT_DOUBLE_EQ(100.0, tracker_.ComputeTotalRate());
}

TEST_F(RateTrackerTest, SteadyRateOverRecentInterval) {
  // 10 samples every 10 ms: 1000 per second.
  for (int i = 0; i < 300; ++i) {
    tracker_.AddSamples(10);
    clock_.AdvanceTimeMillis(10);
  }
  EXPECT_NEAR(1000.0, tracker_.ComputeRateForInterval(1000), 15.0);
  EXPECT_NEAR(1000.0, tracker_.ComputeRateForInterval(500), 25.0);
  // The interval is limited to the span of the buckets.
  EXPECT_NEAR(1000.0, tracker_.ComputeRateForInterval(5000), 15.0);
  EXPECT_NEAR(1000.0, tracker_.ComputeTotalRate(), 1.0);
}

TEST_F(RateTrackerTest, OldSamplesLeaveTheInterval) {
  for (int i = 0; i < 100; ++i) {
    tracker_.AddSamples(10);
    clock_.AdvanceTimeMillis(10);
  }
  // Silence for longer than all buckets: the recent rate falls to 0 while
  // the total rate keeps the history.
  clock_.AdvanceTimeMillis(2000);
  tracker_.AddSamples(0);
  EXPECT_EQ(0.0, tracker_.ComputeRateForInterval(1000));
  EXPECT_NEAR(1000.0 / 3.0, tracker_.ComputeTotalRate(), 1.0);

  // A burst after the pause is counted alone.
  tracker_.AddSamples(50);
  clock_.AdvanceTimeMillis(100);
  EXPECT_NEAR(50.0, tracker_.ComputeRateForInterval(1000), 1.0);
}

TEST(RateTrackerDeathTest, RefusesEmptyConfiguration) {
  EXPECT_DEATH(RateTracker(0, 10), "bucket_milliseconds > 0");
  EXPECT_DEATH(RateTracker(100, 0), "bucket_count > 0");
}

}  // namespace
}  // namespace rtc
