#include "webrtc/rtc_base/data_rate_limiter.h"

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(DataRateLimiterTest, BudgetPerPeriod) {
  DataRateLimiter limiter(100, 1.0);
  EXPECT_TRUE(limiter.CanUse(100, 0.5));
  limiter.Use(60, 0.5);
  EXPECT_TRUE(limiter.CanUse(40, 0.9));
  EXPECT_FALSE(limiter.CanUse(41, 0.9));
  // Past the period end a whole budget is available again.
  EXPECT_TRUE(limiter.CanUse(100, 1.1));
  EXPECT_FALSE(limiter.CanUse(101, 1.1));  // Never more than the maximum.
  limiter.Use(30, 1.1);  // Starts the period [1.1, 2.1].
  EXPECT_EQ(30u, limiter.used_in_period());
  EXPECT_FALSE(limiter.CanUse(71, 2.0));
  EXPECT_TRUE(limiter.CanUse(71, 2.2));
}

}  // namespace
}  // namespace rtc
