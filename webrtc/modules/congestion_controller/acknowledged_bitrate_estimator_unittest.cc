/*
 * Feeds evenly spaced synthetic records to the estimator and checks the loss inflation, when the
 * estimate and the maximum first appear, the skipping of records and the zero-rate case. The
 * record counts are chosen around the 500 ms first window and the 150 ms ones after it, since a
 * sample comes out only when a window fills.
 */
#include "webrtc/modules/congestion_controller/acknowledged_bitrate_estimator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace webrtc {
namespace {

// `count` records of `size` bytes, one every `step_ms` from `start_ms`.
std::vector<SentPacketFeedback> Records(int count, size_t size, int64_t start_ms, int64_t step_ms) {
  std::vector<SentPacketFeedback> records;
  for (int i = 0; i < count; ++i) {
    SentPacketFeedback record(start_ms + i * step_ms, static_cast<uint16_t>(i), size, 0, 0, PacedPacketInfo());
    record.arrival_time_ms = start_ms + i * step_ms;
    record.send_time_ms = record.arrival_time_ms - 50;
    records.push_back(record);
  }
  return records;
}

TEST(AcknowledgedBitrateEstimatorTest, OldModeInflatesSamplesByTheLoss) {
  struct Case {
    bool new_gcc;
    float loss;
    double factor;
  };
  // In order: plain inflation, the 1.05 floor, the fallback above 0.9, the 1.6 cap, and the new
  // mode, which leaves samples alone.
  const Case cases[] = {
      {false, 0.3f, 1.3}, {false, 0.0f, 1.05}, {false, 0.95f, 1.05}, {false, 0.8f, 1.6}, {true, 0.3f, 1.0}};
  for (const Case& c : cases) {
    AcknowledgedBitrateEstimator estimator(c.new_gcc);
    // 1000 bytes every 10 ms: 800 kbps; the first 500 ms window gives the first sample.
    estimator.ProcessFeedbackBatch(Records(52, 1000, 1000, 10), c.loss);
    ASSERT_TRUE(estimator.bitrate_bps()) << c.loss;
    EXPECT_NEAR(800000 * c.factor, *estimator.bitrate_bps(), 2000) << c.loss << " new " << c.new_gcc;
  }
}

TEST(AcknowledgedBitrateEstimatorTest, FirstSampleSetsTheEstimateButNoMaximum) {
  AcknowledgedBitrateEstimator estimator(true);
  EXPECT_FALSE(estimator.bitrate_bps());
  // The 51st record arrives at 1500 and closes the first window: 50 packets of 1000 bytes in 500
  // ms are 800 kbps.
  estimator.ProcessFeedbackBatch(Records(51, 1000, 1000, 10), 0.0f);
  ASSERT_TRUE(estimator.bitrate_bps());
  EXPECT_FALSE(estimator.max_bitrate_bps());
  // The record at 1650 closes a 150 ms window, and this second sample is the first to reach the
  // maximum.
  estimator.ProcessFeedbackBatch(Records(16, 1000, 1510, 10), 0.0f);
  EXPECT_TRUE(estimator.max_bitrate_bps());
}

TEST(AcknowledgedBitrateEstimatorTest, RecordsWithoutSendTimeAreSkipped) {
  AcknowledgedBitrateEstimator estimator(true);
  std::vector<SentPacketFeedback> records = Records(60, 1000, 1000, 10);
  for (SentPacketFeedback& record : records) record.send_time_ms = SentPacketFeedback::kNoSendTime;
  estimator.ProcessFeedbackBatch(records, 0.0f);
  EXPECT_FALSE(estimator.bitrate_bps());
}

TEST(AcknowledgedBitrateEstimatorTest, ZeroRateStaysFinite) {
  AcknowledgedBitrateEstimator estimator(true);
  for (int batch = 0; batch < 5; ++batch) estimator.ProcessFeedbackBatch(Records(60, 0, 1000 + batch * 600, 10), 0.0f);
  ASSERT_TRUE(estimator.bitrate_bps());
  EXPECT_EQ(0u, *estimator.bitrate_bps());
  // From an estimate of 0 the next sample is taken unblended, so the rate recovers at once.
  estimator.ProcessFeedbackBatch(Records(60, 1000, 5000, 10), 0.0f);
  ASSERT_TRUE(estimator.bitrate_bps());
  EXPECT_GT(*estimator.bitrate_bps(), 0u);
}

}  // namespace
}  // namespace webrtc
