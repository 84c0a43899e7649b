/*
 * Feeds packets with chosen send and arrival times into the estimator and checks the bitrate, the
 * failure reasons, the capped one-time hand-over and the ageing of clusters.
 */
#include "webrtc/modules/congestion_controller/probe_bitrate_estimator.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

class ProbeBitrateEstimatorTest : public ::testing::Test {
 protected:
  // A probe of cluster `cluster` (5 probes, 5000 bytes minimum) of `size` bytes.
  int AddProbe(int cluster, size_t size, int64_t send_ms, int64_t arrival_ms) {
    // The two times the estimator measures by are set after construction. The minimums of 5 probes
    // and 5000 bytes mean that four 1000-byte probes suffice.
    SentPacketFeedback packet(-1, sequence_++, size, 0, 0, PacedPacketInfo(1000000, cluster, 5, 5000));
    packet.send_time_ms = send_ms;
    packet.arrival_time_ms = arrival_ms;
    return estimator_.EstimateFromProbePacket(packet);
  }

  ProbeBitrateEstimator estimator_;
  uint16_t sequence_ = 0;
};

TEST_F(ProbeBitrateEstimatorTest, ClusterMeasuresTheSlowerOfSendAndReceive) {
  struct Case {
    int send_step_ms;
    int receive_step_ms;
    int expected_bps;
  };
  const Case cases[] = {
      {10, 10, 800000},  // 4 x 1000 bytes over 40 ms each way.
      {10, 11, 727272},  // Receive at 90.9 %: the slower of the two.
      {10, 12, 633333},  // Below 90 %: 95 % of the receive rate.
  };
  for (const Case& c : cases) {
    // Every case uses cluster 0, so a shared estimator would mix their packets.
    ProbeBitrateEstimator estimator;
    int result = -1;
    for (int i = 0; i < 5; ++i) {
      SentPacketFeedback packet(-1, static_cast<uint16_t>(i), 1000, 0, 0, PacedPacketInfo(1000000, 0, 5, 5000));
      packet.send_time_ms = i * c.send_step_ms;
      packet.arrival_time_ms = 100 + i * c.receive_step_ms;
      result = estimator.EstimateFromProbePacket(packet);
      // The fourth packet already yields a result; the fifth measures again, and that value is
      // compared below.
      if (i < 3) EXPECT_EQ(-1, result);  // Fewer than 80 % of 5 probes.
    }
    EXPECT_NEAR(c.expected_bps, result, 1) << c.receive_step_ms;
    ASSERT_TRUE(estimator.TakeLastProbeEstimate());
    EXPECT_FALSE(estimator.TakeLastProbeEstimate());  // Taken once.
  }
}

TEST_F(ProbeBitrateEstimatorTest, EstimateIsHandedOnCappedAt2048000) {
  // Four packets of 12000 bits over 16 ms make 3000000 bps, which is cut only when taken.
  for (int i = 0; i < 5; ++i) AddProbe(0, 1500, i * 4, 100 + i * 4);  // 3 Mbps.
  const std::optional<int> estimate = estimator_.TakeLastProbeEstimate();
  ASSERT_TRUE(estimate);
  EXPECT_EQ(2048000, *estimate);
}

TEST_F(ProbeBitrateEstimatorTest, ReceiveFarFasterThanSendIsRejected) {
  // 32000 bits take 40 ms to send but 16 ms to arrive: 800000 against 2000000 bps. The fourth
  // probe has the same ratio, so no estimate is ever stored.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(-1, AddProbe(0, 1000, i * 10, 100 + i * 4));  // Ratio 2.5.
  ASSERT_TRUE(estimator_.last_failure());
  EXPECT_EQ(ProbeBitrateEstimator::FailureReason::kInvalidSendReceiveRatio, *estimator_.last_failure());
  EXPECT_FALSE(estimator_.TakeLastProbeEstimate());
}

TEST_F(ProbeBitrateEstimatorTest, InvalidIntervalsAreRejected) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(-1, AddProbe(0, 1000, 0, 100 + i * 10));  // All sent at once.
  EXPECT_EQ(ProbeBitrateEstimator::FailureReason::kInvalidSendReceiveInterval, *estimator_.last_failure());
  // A new cluster id keeps the earlier packets out. The fourth probe already spans 1200 ms.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(-1, AddProbe(1, 1000, i * 400, 100 + i * 400));  // Over 1000 ms.
  EXPECT_EQ(ProbeBitrateEstimator::FailureReason::kInvalidSendReceiveInterval, *estimator_.last_failure());
}

TEST_F(ProbeBitrateEstimatorTest, ClusterOlderThanOneSecondIsForgotten) {
  AddProbe(0, 1000, 0, 100);
  AddProbe(0, 1000, 10, 110);
  AddProbe(0, 1000, 20, 120);
  // Arrives more than 1000 ms after the cluster's last: the cluster starts over.
  EXPECT_EQ(-1, AddProbe(0, 1000, 30, 1121));
  EXPECT_EQ(-1, AddProbe(0, 1000, 40, 1131));
  EXPECT_EQ(-1, AddProbe(0, 1000, 50, 1141));
  // Fourth probe of the new cluster. Had the first three stayed, the receive interval would be
  // 1051 ms and the result -1.
  EXPECT_LT(0, AddProbe(0, 1000, 60, 1151));
}

}  // namespace
}  // namespace webrtc
