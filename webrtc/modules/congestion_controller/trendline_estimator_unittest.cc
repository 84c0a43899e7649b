#include "webrtc/modules/congestion_controller/trendline_estimator.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

TEST(TrendlineEstimatorTest, SlopeAppearsWithAFullWindowAndFollowsTheDelayGrowth) {
  struct Case {
    double extra_delay_per_group_ms;
    double min_slope;
    double max_slope;
  };
  const Case cases[] = {{0.0, 0.0, 0.0}, {1.0, 0.05, 0.1}, {-1.0, -0.1, -0.05}};
  for (const Case& c : cases) {
    TrendlineEstimator trendline(15, 0.9, 4.0);
    double accumulated = 0;
    for (int i = 0; i < 14; ++i) {
      accumulated = trendline.Update(1000 + i * 10, 10 + c.extra_delay_per_group_ms, 10);
      EXPECT_EQ(0.0, trendline.trendline_slope());  // Fewer than 15 points.
    }
    for (int i = 14; i < 100; ++i) accumulated = trendline.Update(1000 + i * 10, 10 + c.extra_delay_per_group_ms, 10);
    EXPECT_DOUBLE_EQ(100 * c.extra_delay_per_group_ms, accumulated);
    // 1 ms more per 10 ms group is a slope of 0.1, smoothed slightly below, times the gain 4.
    EXPECT_GE(trendline.trendline_slope(), 4 * c.min_slope) << c.extra_delay_per_group_ms;
    EXPECT_LE(trendline.trendline_slope(), 4 * c.max_slope) << c.extra_delay_per_group_ms;
    EXPECT_EQ(100u, trendline.num_of_deltas());
  }
}

TEST(TrendlineEstimatorTest, SameArrivalTimesKeepTheSlope) {
  TrendlineEstimator trendline(15, 0.9, 4.0);
  for (int i = 0; i < 30; ++i) trendline.Update(1000 + i * 10, 11, 10);
  ASSERT_GT(trendline.trendline_slope(), 0.0);
  for (int i = 0; i < 14; ++i) trendline.Update(5000, 30, 10);
  const double slope = trendline.trendline_slope();
  // Fifteen points at one arrival time give no fit: the slope stays.
  trendline.Update(5000, 30, 10);
  EXPECT_DOUBLE_EQ(slope, trendline.trendline_slope());
}

}  // namespace
}  // namespace webrtc
