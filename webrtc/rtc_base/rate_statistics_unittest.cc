#include "webrtc/rtc_base/rate_statistics.h"

#include "gtest/gtest.h"
#include "webrtc/rtc_base/per_second_rate_statistics.h"

namespace webrtc {
namespace {

constexpr int64_t kWindowMs = 1000;

TEST(RateStatisticsTest, NeedsTwoSamplesOrAFullWindow) {
  RateStatistics stats(kWindowMs, 8000);
  EXPECT_FALSE(stats.Rate(0));
  stats.Update(1000, 0);
  EXPECT_FALSE(stats.Rate(0));
  EXPECT_FALSE(stats.Rate(500));
  // One sample is enough once the window is full.
  ASSERT_TRUE(stats.Rate(kWindowMs - 1));
  EXPECT_EQ(8000u, *stats.Rate(kWindowMs - 1));  // 1000 B over 1000 ms.

  RateStatistics two(kWindowMs, 8000);
  two.Update(100, 0);
  two.Update(100, 10);
  ASSERT_TRUE(two.Rate(10));
  EXPECT_EQ(static_cast<uint32_t>(200 * 8000.0f / 11 + 0.5f), *two.Rate(10));
}

TEST(RateStatisticsTest, SlidesOverTheWindow) {
  RateStatistics stats(kWindowMs, 1000);  // Events per second.
  for (int64_t t = 0; t < 2000; t += 10)
    stats.Update(1, t);
  // 100 events in the last 1000 ms.
  EXPECT_EQ(100u, *stats.Rate(1999));
  // 500 ms later only the events of the last 500 ms remain.
  EXPECT_EQ(50u, *stats.Rate(2499));
  EXPECT_FALSE(stats.Rate(3000));  // Everything expired.

  // An old sample changes nothing.
  RateStatistics late(kWindowMs, 1000);
  late.Update(10, 5000);
  late.Update(10, 5500);
  late.Update(1000, 4000);
  EXPECT_EQ(20u, *late.Rate(5999));
}

TEST(RateStatisticsTest, WindowSizeAndReset) {
  RateStatistics stats(kWindowMs, 1000);
  EXPECT_FALSE(stats.SetWindowSize(0, 0));
  EXPECT_FALSE(stats.SetWindowSize(kWindowMs + 1, 0));
  for (int64_t t = 0; t < 1000; t += 10)
    stats.Update(1, t);
  EXPECT_EQ(100u, *stats.Rate(999));
  ASSERT_TRUE(stats.SetWindowSize(500, 999));
  EXPECT_EQ(100u, *stats.Rate(999));  // 50 events in 500 ms.

  stats.Reset();
  EXPECT_FALSE(stats.Rate(999));
  stats.Update(1, 2000);
  EXPECT_FALSE(stats.Rate(2500));  // The maximum window is back.
  EXPECT_TRUE(stats.Rate(2999));
}

TEST(RateStatisticsTest, HugeRatesSaturateInsteadOfOverflowing) {
  RateStatistics stats(kWindowMs, 8000);
  stats.Update(static_cast<size_t>(1) << 40, 0);
  stats.Update(1, 1);
  EXPECT_EQ(4294967295u, *stats.Rate(1));
}

TEST(PerSecondRateStatisticsTest, ReportsTheLastWholeSecond) {
  PerSecondRateStatistics stats(kWindowMs, 1000);
  EXPECT_EQ(0, *stats.LastSecondRate());
  stats.Update(1, 0);  // Sets the mark.
  for (int i = 1; i < 29; ++i)
    stats.Update(1, i * 30);
  EXPECT_EQ(0, *stats.LastSecondRate());
  stats.Update(1, 1001);  // The 30th event since the mark.
  EXPECT_EQ(30, *stats.LastSecondRate());  // 30000 / 1001 + 0.5.

  // After a pause of two seconds the window restarts, the value stays.
  stats.Update(1, 3001);
  EXPECT_EQ(30, *stats.LastSecondRate());
  for (int i = 1; i <= 10; ++i)
    stats.Update(1, 3001 + i * 110);  // 10 events, the last at +1100 ms.
  EXPECT_EQ(9, *stats.LastSecondRate());  // 10000 / 1100 + 0.5.
}

}  // namespace
}  // namespace webrtc
