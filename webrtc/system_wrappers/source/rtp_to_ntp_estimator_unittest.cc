#include "webrtc/system_wrappers/include/rtp_to_ntp_estimator.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

constexpr uint32_t kOneMsInFraction = 4294967;  // 2^32 / 1000, truncated.
const char kOlderRtpWarning[] =
    "Newer RTCP SR report with older RTP timestamp, dropping";
const char kClearingWarning[] =
    "Multiple consecutively invalid RTCP SR reports, clearing measurements.";

TEST(RtpToNtpEstimatorTest, FitsALineThroughTwoReports) {
  RtpToNtpEstimator estimator;
  bool new_sr = false;
  ASSERT_TRUE(estimator.UpdateMeasurements(1000, 0, 90000, &new_sr));
  EXPECT_TRUE(new_sr);
  int64_t ntp_ms = 0;
  EXPECT_FALSE(estimator.Estimate(90000, &ntp_ms));  // One report: no fit.

  ASSERT_TRUE(estimator.UpdateMeasurements(1001, 0, 180000, &new_sr));
  EXPECT_TRUE(new_sr);
  ASSERT_TRUE(estimator.params().calculated);
  EXPECT_DOUBLE_EQ(90.0, estimator.params().frequency_khz);
  ASSERT_TRUE(estimator.Estimate(180000 + 45000, &ntp_ms));
  EXPECT_EQ(1001 * 1000 + 500, ntp_ms);
  ASSERT_TRUE(estimator.Estimate(90000, &ntp_ms));
  EXPECT_EQ(1000 * 1000, ntp_ms);

  // A third report replaces the oldest and refits (now 1 s = 45000 ticks).
  ASSERT_TRUE(estimator.UpdateMeasurements(1002, 0, 225000, &new_sr));
  EXPECT_DOUBLE_EQ(45.0, estimator.params().frequency_khz);
  ASSERT_TRUE(estimator.Estimate(225000 + 4500, &ntp_ms));
  EXPECT_EQ(1002 * 1000 + 100, ntp_ms);
}

TEST(RtpToNtpEstimatorTest, KnownAndZeroReports) {
  RtpToNtpEstimator estimator;
  bool new_sr = true;
  EXPECT_FALSE(estimator.UpdateMeasurements(0, 0, 1, &new_sr));
  EXPECT_FALSE(new_sr);
  ASSERT_TRUE(estimator.UpdateMeasurements(1, 0, 100, &new_sr));
  // The same RTP timestamp, or the same NTP time: known, not added.
  EXPECT_TRUE(estimator.UpdateMeasurements(2, 0, 100, &new_sr));
  EXPECT_FALSE(new_sr);
  EXPECT_TRUE(estimator.UpdateMeasurements(1, 0, 200, &new_sr));
  EXPECT_FALSE(new_sr);
  EXPECT_FALSE(estimator.params().calculated);
}

TEST(RtpToNtpEstimatorTest, RejectsInvalidReportsAndRestartsAfterThree) {
  kiv_test::CapturingLogSink log;
  RtpToNtpEstimator estimator;
  bool new_sr = false;
  ASSERT_TRUE(estimator.UpdateMeasurements(10, 0, 10000, &new_sr));
  ASSERT_TRUE(estimator.UpdateMeasurements(11, 0, 100000, &new_sr));

  // Older NTP time: rejected without a log line.
  EXPECT_FALSE(estimator.UpdateMeasurements(9, 0, 200000, &new_sr));
  EXPECT_FALSE(new_sr);
  EXPECT_FALSE(log.Contains(kOlderRtpWarning));
  // Newer NTP time with an older RTP timestamp: rejected with the warning.
  EXPECT_FALSE(estimator.UpdateMeasurements(12, 0, 50000, &new_sr));
  EXPECT_TRUE(log.Contains(kOlderRtpWarning));
  EXPECT_FALSE(log.Contains(kClearingWarning));

  // The third invalid report in a row clears the list and is kept alone;
  // the previous fit stays until the next one.
  EXPECT_TRUE(estimator.UpdateMeasurements(13, 0, 60000, &new_sr));
  EXPECT_TRUE(new_sr);
  EXPECT_EQ(1, log.Count(kClearingWarning));
  EXPECT_DOUBLE_EQ(90.0, estimator.params().frequency_khz);
  // A valid report fits against the kept one: 30000 ticks in 1 s.
  EXPECT_TRUE(estimator.UpdateMeasurements(14, 0, 90000, &new_sr));
  EXPECT_DOUBLE_EQ(30.0, estimator.params().frequency_khz);

  // A valid report resets the count of invalid ones.
  EXPECT_FALSE(estimator.UpdateMeasurements(1, 0, 1, &new_sr));
  EXPECT_TRUE(estimator.UpdateMeasurements(15, 0, 120000, &new_sr));
  EXPECT_FALSE(estimator.UpdateMeasurements(1, 0, 2, &new_sr));
  EXPECT_FALSE(estimator.UpdateMeasurements(1, 0, 3, &new_sr));
  EXPECT_EQ(1, log.Count(kClearingWarning));
}

TEST(RtpToNtpEstimatorTest, HandlesTimestampWrapBetweenReports) {
  RtpToNtpEstimator estimator;
  bool new_sr = false;
  ASSERT_TRUE(estimator.UpdateMeasurements(100, 0, 0xFFFFFFFF - 44999, &new_sr));
  ASSERT_TRUE(estimator.UpdateMeasurements(101, 0, 45000, &new_sr));
  EXPECT_TRUE(new_sr);
  EXPECT_DOUBLE_EQ(90.0, estimator.params().frequency_khz);
  int64_t ntp_ms = 0;
  ASSERT_TRUE(estimator.Estimate(45000 + 90, &ntp_ms));
  EXPECT_EQ(101 * 1000 + 1, ntp_ms);
  // Before the wrap, against the oldest report.
  ASSERT_TRUE(estimator.Estimate(0xFFFFFFFF - 44999, &ntp_ms));
  EXPECT_EQ(100 * 1000, ntp_ms);
}

TEST(RtpToNtpEstimatorTest, FractionsCountInMilliseconds) {
  RtpToNtpEstimator estimator;
  bool new_sr = false;
  ASSERT_TRUE(estimator.UpdateMeasurements(5, 0, 1000, &new_sr));
  ASSERT_TRUE(
      estimator.UpdateMeasurements(5, 20 * kOneMsInFraction + 1, 1000 + 1800,
                                   &new_sr));
  EXPECT_DOUBLE_EQ(90.0, estimator.params().frequency_khz);
}

TEST(RtpToNtpEstimatorTest, RefusesEstimatesBeforeTheEpochOrReordered) {
  RtpToNtpEstimator estimator;
  bool new_sr = false;
  ASSERT_TRUE(estimator.UpdateMeasurements(0, kOneMsInFraction * 10,
                                           900000, &new_sr));
  ASSERT_TRUE(estimator.UpdateMeasurements(1, 0, 900000 + 89100, &new_sr));
  int64_t ntp_ms = 0;
  // 10 ms of ticks before the first report is the epoch itself; more is not.
  ASSERT_TRUE(estimator.Estimate(900000 - 900, &ntp_ms));
  EXPECT_EQ(0, ntp_ms);
  EXPECT_FALSE(estimator.Estimate(900000 - 900 - 90, &ntp_ms));
  // Far behind the oldest report it is a backward wrap.
  EXPECT_FALSE(estimator.Estimate(900000u - 1000000u, &ntp_ms));
}

}  // namespace
}  // namespace webrtc
