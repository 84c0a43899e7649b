#include "webrtc/modules/congestion_controller/probe_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Records the clusters asked for; the application-limited start is scripted.
class ScriptedPacer : public ProbeClusterPacer {
 public:
  void CreateProbeCluster(int bitrate_bps) override { clusters_.push_back(bitrate_bps); }
  std::optional<int64_t> GetApplicationLimitedRegionStartTime() override { return alr_start_ms_; }

  std::vector<int> clusters_;
  std::optional<int64_t> alr_start_ms_;
};

class ProbeControllerTest : public ::testing::Test {
 protected:
  SimulatedClock clock_{100000000};
  ScriptedPacer pacer_;
  ProbeController controller_{&pacer_, &clock_};
};

TEST_F(ProbeControllerTest, ExponentialStartProbesThreeAndSixTimesTheStart) {
  struct Case {
    int max_bps;
    std::vector<int> clusters;
    // The clusters after a measurement of 1,300,000 bps.
    std::vector<int> after_measurement;
  };
  const Case cases[] = {
      {0, {900000, 1800000}, {900000, 1800000, 2600000}},  // Waiting with 1,260,000 to probe further.
      {1000000, {900000, 1000000}, {900000, 1000000}},    // Capped: complete.
      {2000000, {900000, 1800000}, {900000, 1800000, 2000000}},
  };
  for (const Case& c : cases) {
    ScriptedPacer pacer;
    ProbeController controller(&pacer, &clock_);
    controller.SetBitrates(100000, 300000, c.max_bps);
    EXPECT_EQ(c.clusters, pacer.clusters_) << c.max_bps;
    controller.SetEstimatedBitrate(1300000);
    EXPECT_EQ(c.after_measurement, pacer.clusters_) << c.max_bps;
  }
}

TEST_F(ProbeControllerTest, MeasurementAtTheMinimumDoesNotProbeFurther) {
  controller_.SetBitrates(100000, 300000, 0);
  controller_.SetEstimatedBitrate(1260000);
  EXPECT_EQ(2u, pacer_.clusters_.size());
}

TEST_F(ProbeControllerTest, NoProbingWhileTheNetworkIsDown) {
  controller_.OnNetworkStateChanged(ProbeController::NetworkState::kDown);
  controller_.SetBitrates(100000, 300000, 0);
  EXPECT_TRUE(pacer_.clusters_.empty());
  controller_.OnNetworkStateChanged(ProbeController::NetworkState::kUp);
  EXPECT_EQ((std::vector<int>{900000, 1800000}), pacer_.clusters_);
}

TEST_F(ProbeControllerTest, WaitingEndsAfterOneSecond) {
  controller_.SetBitrates(100000, 300000, 0);
  clock_.AdvanceTimeMilliseconds(1001);
  controller_.Process();
  controller_.SetEstimatedBitrate(2000000);  // Too late to probe further.
  EXPECT_EQ(2u, pacer_.clusters_.size());
}

// A call whose first seconds carry audio alone gets no transport-wide
// feedback for them: the start probes' round ends unmeasured, and the first
// feedback sends them again from the estimate then. Feedback within the
// round measures them: nothing is sent again.
TEST_F(ProbeControllerTest, StartProbesNoFeedbackMeasuredGoOutAgainWithTheFirst) {
  controller_.SetBitrates(100000, 300000, 5000000);
  clock_.AdvanceTimeMilliseconds(1001);
  controller_.Process();  // The round ends unmeasured.
  ASSERT_EQ((std::vector<int>{900000, 1800000}), pacer_.clusters_);
  controller_.OnTransportFeedback(400000);
  EXPECT_EQ((std::vector<int>{900000, 1800000, 1200000, 2400000}), pacer_.clusters_);
  controller_.SetEstimatedBitrate(2000000);  // Measured: further, at twice that.
  EXPECT_EQ(4000000, pacer_.clusters_.back());
  clock_.AdvanceTimeMilliseconds(1001);
  controller_.Process();
  const size_t sent = pacer_.clusters_.size();
  controller_.OnTransportFeedback(2000000);  // Only the first feedback.
  EXPECT_EQ(sent, pacer_.clusters_.size());

  ScriptedPacer pacer;
  ProbeController measured(&pacer, &clock_);
  measured.SetBitrates(100000, 300000, 5000000);
  measured.OnTransportFeedback(300000);  // Within the round.
  clock_.AdvanceTimeMilliseconds(1001);
  measured.Process();
  measured.OnTransportFeedback(300000);
  EXPECT_EQ((std::vector<int>{900000, 1800000}), pacer.clusters_);
}

TEST_F(ProbeControllerTest, RaisedMaximumIsProbedMidCall) {
  controller_.SetBitrates(100000, 300000, 1000000);
  controller_.SetEstimatedBitrate(800000);
  controller_.SetBitrates(100000, 0, 3000000);
  EXPECT_EQ((std::vector<int>{900000, 1000000, 3000000}), pacer_.clusters_);
  controller_.SetBitrates(100000, 0, 2000000);  // Lowered: no probe.
  EXPECT_EQ(3u, pacer_.clusters_.size());
}

TEST_F(ProbeControllerTest, BigDropInApplicationLimitedRegionProbesThePreviousEstimate) {
  controller_.SetBitrates(100000, 300000, 1000000);
  controller_.SetEstimatedBitrate(900000);
  pacer_.alr_start_ms_ = clock_.TimeInMilliseconds();
  clock_.AdvanceTimeMilliseconds(5000);
  controller_.SetEstimatedBitrate(500000);  // Not yet 5 s since the last drop probe.
  EXPECT_EQ(2u, pacer_.clusters_.size());
  controller_.SetEstimatedBitrate(900000);
  clock_.AdvanceTimeMilliseconds(1);
  controller_.SetEstimatedBitrate(500000);
  EXPECT_EQ((std::vector<int>{900000, 1000000, 900000}), pacer_.clusters_);
}

TEST_F(ProbeControllerTest, PeriodicProbingWhileApplicationLimited) {
  controller_.EnablePeriodicAlrProbing(true);
  controller_.SetBitrates(100000, 300000, 1000000);
  controller_.SetEstimatedBitrate(400000);
  pacer_.alr_start_ms_ = clock_.TimeInMilliseconds();
  clock_.AdvanceTimeMilliseconds(4999);
  controller_.Process();
  EXPECT_EQ(2u, pacer_.clusters_.size());
  clock_.AdvanceTimeMilliseconds(1);
  controller_.Process();
  EXPECT_EQ((std::vector<int>{900000, 1000000, 800000}), pacer_.clusters_);
}

}  // namespace
}  // namespace webrtc
