#include "webrtc/video/quality_threshold.h"

#include <limits>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

constexpr int32_t kLow = 12;
constexpr int32_t kHigh = 14;
constexpr float kFraction = 0.8f;
constexpr int32_t kWindow = 10;

TEST(QualityThresholdTest, EighthOfTenDecidesAndInBetweenHolds) {
  QualityThreshold threshold(kLow, kHigh, kFraction, kWindow);
  for (int i = 0; i < 7; ++i) threshold.AddMeasurement(kHigh + 5);
  EXPECT_FALSE(threshold.IsHigh());
  threshold.AddMeasurement(kHigh + 5);
  ASSERT_TRUE(threshold.IsHigh());
  EXPECT_TRUE(*threshold.IsHigh());

  // Values in between never move the decision, however long they last.
  for (int i = 0; i < 3 * kWindow; ++i) {
    threshold.AddMeasurement(13);
    ASSERT_TRUE(threshold.IsHigh());
    EXPECT_TRUE(*threshold.IsHigh()) << i;
  }
  // Seven lows of the last ten are not enough, the eighth is.
  for (int i = 0; i < 7; ++i) threshold.AddMeasurement(kLow);
  EXPECT_TRUE(*threshold.IsHigh());
  threshold.AddMeasurement(kLow);
  EXPECT_FALSE(*threshold.IsHigh());
}

TEST(QualityThresholdTest, ThresholdValuesCountOnTheirSide) {
  struct Case {
    int32_t value;
    std::optional<bool> expected;
  } cases[] = {{kLow, false}, {kLow - 1, false}, {kHigh, true}, {kHigh + 1, true},
               {13, std::nullopt}};
  for (const Case& c : cases) {
    QualityThreshold threshold(kLow, kHigh, kFraction, kWindow);
    for (int i = 0; i < kWindow; ++i) threshold.AddMeasurement(c.value);
    EXPECT_EQ(c.expected, threshold.IsHigh()) << c.value;
  }
}

TEST(QualityThresholdTest, LeavingMeasurementsLeaveTheirCounts) {
  // Once the window has moved past the highs, a new low run decides low
  // although highs were once the majority of everything seen.
  QualityThreshold threshold(kLow, kHigh, kFraction, kWindow);
  for (int i = 0; i < kWindow; ++i) threshold.AddMeasurement(kHigh);
  for (int i = 0; i < kWindow; ++i) threshold.AddMeasurement(13);
  for (int i = 0; i < 8; ++i) threshold.AddMeasurement(kLow);
  EXPECT_FALSE(*threshold.IsHigh());
  // Two highs and eight lows: the highs entering cannot reach eight.
  threshold.AddMeasurement(kHigh);
  threshold.AddMeasurement(kHigh);
  EXPECT_FALSE(*threshold.IsHigh());
}

TEST(QualityThresholdTest, HighShareNeedsItsMinimumOfKnownStates) {
  // A window of two decides on two equal measurements in a row, so each
  // measurement's state is easy to follow.
  QualityThreshold threshold(kLow, kHigh, kFraction, 2);
  threshold.AddMeasurement(kHigh);
  EXPECT_EQ(std::nullopt, threshold.HighShare(1));  // nothing known yet
  // Known states: 8 high (the first of them on the second measurement).
  for (int i = 0; i < 8; ++i) threshold.AddMeasurement(kHigh);
  // One low leaves neither count at the majority, so the state holds:
  // 9 known, 9 high. The second low makes it low.
  threshold.AddMeasurement(kLow);
  EXPECT_EQ(std::nullopt, threshold.HighShare(10));
  ASSERT_TRUE(threshold.HighShare(9));
  EXPECT_DOUBLE_EQ(1.0, *threshold.HighShare(9));
  threshold.AddMeasurement(kLow);
  ASSERT_TRUE(threshold.HighShare(10));
  EXPECT_DOUBLE_EQ(0.9, *threshold.HighShare(10));
}

TEST(QualityThresholdTest, TenKnownStatesOfWhichEightHigh) {
  QualityThreshold threshold(kLow, kHigh, kFraction, 2);
  for (int i = 0; i < 8; ++i) threshold.AddMeasurement(kHigh);  // 7 known high
  threshold.AddMeasurement(kLow);                                // 8 high, held
  threshold.AddMeasurement(kLow);                                // 9: low
  EXPECT_EQ(std::nullopt, threshold.HighShare(10));
  threshold.AddMeasurement(13);  // neither: the low state holds
  ASSERT_TRUE(threshold.HighShare(10));
  EXPECT_DOUBLE_EQ(0.8, *threshold.HighShare(10));
}

TEST(QualityThresholdTest, VarianceOfTheFullWindow) {
  QualityThreshold threshold(kLow, kHigh, kFraction, kWindow);
  for (int i = 0; i < kWindow - 1; ++i) threshold.AddMeasurement(7);
  EXPECT_EQ(std::nullopt, threshold.Variance());
  threshold.AddMeasurement(7);
  ASSERT_TRUE(threshold.Variance());
  EXPECT_DOUBLE_EQ(0.0, *threshold.Variance());

  // The ring replaces the oldest values: now 0..9.
  for (int i = 0; i < kWindow; ++i) threshold.AddMeasurement(i);
  EXPECT_DOUBLE_EQ(82.5 / 9.0, *threshold.Variance());
}

TEST(QualityThresholdTest, ExtremeMeasurementsDoNotOverflowTheSum) {
  QualityThreshold threshold(kLow, kHigh, kFraction, kWindow);
  for (int i = 0; i < kWindow; ++i) threshold.AddMeasurement(std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(*threshold.IsHigh());
  EXPECT_DOUBLE_EQ(0.0, *threshold.Variance());
}

TEST(QualityThresholdDeathTest, ConstructorChecks) {
  EXPECT_DEATH(QualityThreshold(kLow, kHigh, 0.5f, kWindow), "fraction > 0.5f");
  EXPECT_DEATH(QualityThreshold(kLow, kHigh, kFraction, 1), "max_measurements > 1");
  EXPECT_DEATH(QualityThreshold(kHigh, kLow, kFraction, kWindow), "low_threshold < high_threshold");
}

}  // namespace
}  // namespace webrtc
