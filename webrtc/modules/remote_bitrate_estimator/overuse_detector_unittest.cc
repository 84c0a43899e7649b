#include "webrtc/modules/remote_bitrate_estimator/overuse_detector.h"

#include <gtest/gtest.h>

#include <random>

#include "test/support/scoped_field_trials.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_estimator.h"

namespace webrtc {
namespace {

constexpr int64_t kNowMs = 100000;

TEST(OveruseDetectorTest, OneDeltaIsNeverOveruse) {
  OveruseDetector detector;
  EXPECT_EQ(BandwidthUsage::kBwNormal, detector.Detect(1.0, 30.0, 1, kNowMs));
  EXPECT_EQ(12.5, detector.threshold());
  EXPECT_EQ(BandwidthUsage::kBwOverusing, detector.Detect(1.0, 30.0, 60, kNowMs));
}

TEST(OveruseDetectorTest, FirstSampleOverTheThresholdDecidesByItsSendDelta) {
  struct Case {
    double previous_offset;
    double offset;
    double ts_delta_ms;
    BandwidthUsage expected;
  };
  const Case cases[] = {
      {0.0, 0.5, 3.0, BandwidthUsage::kBwOverusing},  // Half of 3 ms is over 1 ms.
      {0.0, 0.5, 2.0, BandwidthUsage::kBwNormal},     // Exactly 1 ms is not.
      {0.9, 0.5, 3.0, BandwidthUsage::kBwNormal},     // The offset has fallen.
      {0.0, -0.5, 3.0, BandwidthUsage::kBwUnderusing},
      {0.0, 0.2, 30.0, BandwidthUsage::kBwNormal},  // T = 12 is below 12.5.
  };
  for (const Case& c : cases) {
    OveruseDetector detector;
    detector.Detect(c.previous_offset, 3.0, 2, kNowMs);  // T at most 1.8: only sets the previous offset.
    EXPECT_EQ(c.expected, detector.Detect(c.offset, c.ts_delta_ms, 60, kNowMs)) << c.offset << " " << c.ts_delta_ms;
  }
}

TEST(OveruseDetectorTest, OffsetBeyondOneActsAsOne) {
  for (double offset : {5.0, -5.0}) {
    OveruseDetector clamped;
    OveruseDetector plain;
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(plain.Detect(offset > 0 ? 1.0 : -1.0, 5.0, 1000, kNowMs + i * 10),
                clamped.Detect(offset, 5.0, 1000, kNowMs + i * 10));
      EXPECT_EQ(plain.threshold(), clamped.threshold());
    }
    // T is at most 60: a threshold above that is never crossed.
    EXPECT_LE(clamped.threshold(), 60.0 + 1e-9);
  }
}

TEST(OveruseDetectorTest, SpikeFarAboveTheThresholdOnlyMovesTheUpdateTime) {
  OveruseDetector detector;
  detector.Detect(12.5 / 60, 5.0, 60, 0);  // T equals the threshold: no change.
  EXPECT_DOUBLE_EQ(12.5, detector.threshold());
  detector.Detect(1.0, 5.0, 60, 100);  // T = 60 > 12.5 + 15.
  EXPECT_DOUBLE_EQ(12.5, detector.threshold());
  detector.Detect(0.25, 5.0, 60, 130);  // T = 15 over 30 ms since the spike.
  EXPECT_DOUBLE_EQ(12.5 + 0.0087 * 2.5 * 30, detector.threshold());
}

TEST(OveruseDetectorTest, ThresholdStaysWithinItsBounds) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> offsets(-2.0, 2.0);
  OveruseDetector detector;
  for (int i = 0; i < 20000; ++i) {
    detector.Detect(offsets(random) * (i % 100 < 50 ? 1.0 : 0.01), 5.0, 60, kNowMs + i * 100);
    ASSERT_GE(detector.threshold(), 6.0);
    ASSERT_LE(detector.threshold(), 600.0);
  }
}

TEST(OveruseDetectorTest, TrialSetsTheAdaptation) {
  struct Case {
    const char* trials;
    double expected_threshold;
  };
  // One step of 10 ms with T = 6 below the threshold of 12.5.
  const Case cases[] = {
      {"", 12.5 - 0.039 * 6.5 * 10},
      {"WebRTC-AdaptiveBweThreshold/Disabled/", 12.5},
      {"WebRTC-AdaptiveBweThreshold/Enabled-0.01,0.02/", 12.5 - 0.02 * 6.5 * 10},
      {"WebRTC-AdaptiveBweThreshold/Enabled-0.01/", 12.5 - 0.039 * 6.5 * 10},
  };
  for (const Case& c : cases) {
    kiv_test::ScopedFieldTrials trials(c.trials);
    OveruseDetector detector;
    detector.Detect(0.0, 5.0, 60, kNowMs);
    detector.Detect(0.1, 5.0, 60, kNowMs + 10);
    EXPECT_DOUBLE_EQ(c.expected_threshold, detector.threshold()) << c.trials;
  }
}

TEST(OveruseEstimatorTest, GrowingDelayRaisesTheOffsetUntilDetected) {
  OveruseEstimator estimator;
  OveruseDetector detector;
  BandwidthUsage usage = BandwidthUsage::kBwNormal;
  int64_t now_ms = kNowMs;
  for (int i = 0; i < 100; ++i, now_ms += 10) {
    estimator.Update(10, 10.0, 0, usage);
    usage = detector.Detect(estimator.offset(), 10.0, estimator.num_of_deltas(), now_ms);
  }
  EXPECT_EQ(BandwidthUsage::kBwNormal, usage);
  EXPECT_NEAR(0.0, estimator.offset(), 0.01);
  int groups_to_overuse = 0;
  for (; groups_to_overuse < 100 && usage != BandwidthUsage::kBwOverusing; ++groups_to_overuse, now_ms += 10) {
    estimator.Update(15, 10.0, 0, usage);  // Each group 5 ms later than sent.
    usage = detector.Detect(estimator.offset(), 10.0, estimator.num_of_deltas(), now_ms);
  }
  EXPECT_EQ(BandwidthUsage::kBwOverusing, usage);
  EXPECT_LT(groups_to_overuse, 20);
  EXPECT_EQ(100u + groups_to_overuse, estimator.num_of_deltas());
  EXPECT_GE(estimator.var_noise(), 1.0);
}

}  // namespace
}  // namespace webrtc
