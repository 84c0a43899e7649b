/*
 * Drives the estimator with a hand-set clock, scripted loss and switch values, and checks the
 * exact bitrates that come out. The fixture owns the loss source and the switches, which each
 * estimator borrows, so a test can change them between steps. Most cases set a bitrate and a loss,
 * run one update and read CurrentEstimate; table-driven tests build a new estimator per row so
 * that no history or cut timing carries over.
 */
#include "webrtc/modules/bitrate_controller/send_side_bandwidth_estimation.h"

#include <gtest/gtest.h>

#include <string>

#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/modules/bitrate_controller_lib/loss_rate_source.h"

namespace webrtc {
namespace {

// A measured loss rate handed out at every read, or none.
class ScriptedLossRate : public LossRateSource {
 public:
  // Zero is what the estimator takes as a fresh rate; another value leaves `rate` untouched and
  // sends it to its fallback.
  int GetRate(float* rate) override {
    if (!fresh_) return 1;
    *rate = rate_;
    return 0;
  }
  bool fresh_ = true;
  float rate_ = 0;
};

class SendSideBandwidthEstimationTest : public ::testing::Test {
 protected:
  SendSideBandwidthEstimation::Switches switches() {
    return {&enable_audio_bw_adpt_, &enable_bw_alloc_adjust_, &enable_video_adapt_nack_rs_};
  }
  // An estimate at `bitrate_bps` with `fraction_loss` reported now and measured at `measured_rate`.
  void Start(SendSideBandwidthEstimation* estimation, uint32_t bitrate_bps, float loss_rate, float measured_rate) {
    // Setting the bitrate also empties the history, so a following increase builds on this value.
    // Feeding the loss stamps a packet report, without which an update would only re-apply the
    // limits.
    estimation->SetSendBitrate(static_cast<int>(bitrate_bps), now_ms_);
    estimation->SetLossRate(loss_rate, now_ms_);
    loss_.rate_ = measured_rate;
  }

  std::atomic<int> enable_audio_bw_adpt_{0};
  // The value 1 has neither of the bits 0x4 and 0x8, so the round-trip cap is off unless a test
  // sets one.
  std::atomic<int> enable_bw_alloc_adjust_{1};
  std::atomic<int> enable_video_adapt_nack_rs_{0};
  ScriptedLossRate loss_;
  // Far from 0 because the time of the last cut starts at 0: the first cut is then never held back
  // by the waiting time. It also leaves room for reports dated 5 s earlier.
  int64_t now_ms_ = 100000;
};

TEST_F(SendSideBandwidthEstimationTest, LowLossRaisesSixteenPercentOverTheLowestBitrateOfTheLastSecond) {
  SendSideBandwidthEstimation estimation(&loss_, switches());
  Start(&estimation, 400000, 0.05f, 0.05f);
  estimation.UpdateEstimate(now_ms_);
  // 0.16 x 400,000 is 63,999 in single precision, plus 1000.
  EXPECT_EQ(464999u, estimation.CurrentEstimate().bitrate_bps);
  // The next update within a second still builds on 400,000.
  now_ms_ += 500;
  estimation.SetLossRate(0.05f, now_ms_);
  estimation.UpdateEstimate(now_ms_);
  EXPECT_EQ(464999u, estimation.CurrentEstimate().bitrate_bps);
  // The 400,000 entry is now exactly 1000 ms old and drops out, so the increase builds on 464,999.
  now_ms_ += 500;
  estimation.SetLossRate(0.05f, now_ms_);
  estimation.UpdateEstimate(now_ms_);
  EXPECT_EQ(540398u, estimation.CurrentEstimate().bitrate_bps);  // 464,999 + 74,399 + 1000.
}

TEST_F(SendSideBandwidthEstimationTest, HighLossCutsOncePerRoundTripAndLossInformation) {
  SendSideBandwidthEstimation estimation(&loss_, switches());
  // Zero packets, so this sets the round-trip time and leaves the loss alone.
  estimation.UpdateReceiverBlock(0, 100, 0, now_ms_);  // RTT 100 ms.
  Start(&estimation, 1000000, 77.0f / 256, 0.5f);
  estimation.UpdateEstimate(now_ms_);
  EXPECT_EQ(849609u, estimation.CurrentEstimate().bitrate_bps);  // x (512 - 77) / 512.
  EXPECT_EQ(77, estimation.CurrentEstimate().compared_fraction_loss);

  // A full second is well past the 300 ms wait, so what holds the bitrate here is the flag that
  // the last cut set.
  estimation.UpdateEstimate(now_ms_ + 1000);  // No new loss information.
  EXPECT_EQ(849609u, estimation.CurrentEstimate().bitrate_bps);
  now_ms_ += 299;
  estimation.SetLossFraction(77, now_ms_);
  estimation.UpdateEstimate(now_ms_);  // New information, but within RTT + 200 ms.
  EXPECT_EQ(849609u, estimation.CurrentEstimate().bitrate_bps);
  // Exactly 300 ms after the cut. The blocked update did not use up the new loss information, so
  // 849,609 x 435 / 512 gives 721,835.
  now_ms_ += 1;
  estimation.UpdateEstimate(now_ms_);
  EXPECT_EQ(721835u, estimation.CurrentEstimate().bitrate_bps);
}

TEST_F(SendSideBandwidthEstimationTest, WithoutFreshMeasurementTheEstimateHolds) {
  // The loss becomes the low threshold + 0.01, between it and the decrease
  // threshold, whatever loss was fed in.
  for (float loss : {0.0f, 0.05f, 0.5f}) {
    SendSideBandwidthEstimation estimation(&loss_, switches());
    loss_.fresh_ = false;
    Start(&estimation, 1000000, loss, 0);
    // Needed for the row with zero loss: inside the start phase the update would return before it
    // replaces the loss, and 27 would not show up.
    estimation.UpdateReceiverBlock(0, 100, 0, now_ms_ - 5000);  // Past the start phase.
    estimation.UpdateEstimate(now_ms_);
    EXPECT_EQ(1000000u, estimation.CurrentEstimate().bitrate_bps) << loss;
    EXPECT_EQ(27, estimation.CurrentEstimate().compared_fraction_loss) << loss;
  }
}

// With no transport-wide feedback (a server that sends receiver reports,
// with or without REMB) the reports' loss drives the rule: it rises, holds
// and falls as with measured loss, where it held for good before.
TEST_F(SendSideBandwidthEstimationTest, WithoutTransportFeedbackTheReceiverReportsDriveTheRule) {
  struct Case {
    uint8_t reported_fraction;
    uint32_t expected_bps;
  };
  const Case cases[] = {
      {0, 464999},    // 16 % over 400,000, plus 1000
      {40, 400000},   // 15.6 %: between the low and the decrease threshold
      {77, 339843},   // 30 %: x (512 - 77) / 512
  };
  for (const Case& c : cases) {
    loss_.fresh_ = false;
    SendSideBandwidthEstimation estimation(&loss_, switches());
    estimation.SetSendBitrate(400000, now_ms_);
    // Without this earlier report the next one would open the start phase, and as the loss in use
    // is still 0, the update would return before reading the reported loss.
    estimation.UpdateReceiverBlock(0, 100, 0, now_ms_ - 5000);  // Past the start phase.
    // Thirty packets pass the limit of 20, so this call runs the update itself.
    estimation.UpdateReceiverBlock(c.reported_fraction, 100, 30, now_ms_);
    EXPECT_EQ(c.expected_bps, estimation.CurrentEstimate().bitrate_bps) << int{c.reported_fraction};
    EXPECT_EQ(c.reported_fraction, estimation.CurrentEstimate().compared_fraction_loss);
    // A REMB neither raises nor limits it.
    estimation.UpdateReceiverEstimate(now_ms_, 2000000);
    estimation.UpdateReceiverEstimate(now_ms_, 100000);
    EXPECT_EQ(c.expected_bps, estimation.CurrentEstimate().bitrate_bps) << int{c.reported_fraction};
  }
}

TEST_F(SendSideBandwidthEstimationTest, AudioAdaptationSetsTheFloorUnlessACapIsLower) {
  struct Case {
    int enable_audio_bw_adpt;
    uint32_t delay_based_bps;
    uint32_t expected_bps;
  };
  const Case cases[] = {
      {0, 0, 50000}, {1, 0, 200000}, {3, 0, 200000}, {4, 0, 100000}, {5, 0, 50000}, {4, 90000, 90000},
  };
  for (const Case& c : cases) {
    // Levels 0 and 5 lie outside 1 to 4 and share the 50,000 floor. In the last row the
    // delay-based 90,000 overrules the floor of 100,000.
    enable_audio_bw_adpt_ = c.enable_audio_bw_adpt;
    SendSideBandwidthEstimation estimation(&loss_, switches());
    if (c.delay_based_bps) estimation.UpdateDelayBasedEstimate(now_ms_, c.delay_based_bps);
    Start(&estimation, 50000, 0.5f, 0.5f);  // A cut to 25,000.
    // A loss of 0.5 is 128, so the cut gives 50,000 x 384 / 512 = 37,500. That is below each
    // floor, so the result shows the floor or the cap.
    estimation.UpdateEstimate(now_ms_);
    EXPECT_EQ(c.expected_bps, estimation.CurrentEstimate().bitrate_bps)
        << c.enable_audio_bw_adpt << " " << c.delay_based_bps;
  }
}

TEST_F(SendSideBandwidthEstimationTest, LongRoundTripCapsTheReportedBitrate) {
  struct Case {
    int enable_bw_alloc_adjust;
    int enable_audio_bw_adpt;
    int64_t rtt_ms;
    uint32_t expected_bps;
  };
  const Case cases[] = {
      {4, 1, 2500, 200000}, {8, 1, 2500, 50000},   {12, 1, 2500, 50000}, {4, 0, 2500, 1000000},
      {1, 1, 2500, 1000000}, {4, 1, 999, 1000000}, {4, 1, 1000, 300000}, {4, 1, 3000, 100000},
      {4, 1, 4000, 50000},   {8, 1, 499, 1000000}, {8, 1, 500, 300000},
  };
  for (const Case& c : cases) {
    enable_bw_alloc_adjust_ = c.enable_bw_alloc_adjust;
    enable_audio_bw_adpt_ = c.enable_audio_bw_adpt;
    SendSideBandwidthEstimation estimation(&loss_, switches());
    estimation.SetSendBitrate(1000000, now_ms_);
    // Supplies only the round-trip time. No update is needed, since the cap is worked out when the
    // estimate is read. The rows at 999 and 1000 ms, and at 499 and 500 ms with the halved limits,
    // show that a limit itself already counts.
    estimation.UpdateReceiverBlock(0, c.rtt_ms, 0, now_ms_);
    EXPECT_EQ(c.expected_bps, estimation.CurrentEstimate().bitrate_bps)
        << c.enable_bw_alloc_adjust << " " << c.enable_audio_bw_adpt << " " << c.rtt_ms;
  }
}

TEST_F(SendSideBandwidthEstimationTest, ReportsOfFewerThanTwentyPacketsWaitForMore) {
  SendSideBandwidthEstimation estimation(&loss_, switches());
  loss_.rate_ = 1.0f;
  estimation.SetSendBitrate(500000, now_ms_);
  estimation.UpdateReceiverBlock(26, 100, 10, now_ms_);
  EXPECT_EQ(0, estimation.CurrentEstimate().reported_fraction_loss);
  // Brings the count to 19, one short, so no loss figure is formed yet.
  estimation.UpdateReceiverBlock(26, 100, 9, now_ms_ + 100);
  EXPECT_EQ(0, estimation.CurrentEstimate().reported_fraction_loss);
  EXPECT_EQ(500000u, estimation.CurrentEstimate().bitrate_bps);
  // The sum is 494 + 52 = 546, and 546 / 20 rounds down to 27.
  estimation.UpdateReceiverBlock(52, 100, 1, now_ms_ + 200);  // 20 packets: (26 x 19 + 52) / 20.
  EXPECT_EQ(27, estimation.CurrentEstimate().reported_fraction_loss);
}

TEST_F(SendSideBandwidthEstimationTest, LossRateOfOneCountsAs255) {
  SendSideBandwidthEstimation estimation(&loss_, switches());
  // 1.0 x 256 is 256, one more than eight bits hold, hence the clamp to 255.
  estimation.SetLossRate(1.0f, now_ms_);
  EXPECT_EQ(255, estimation.CurrentEstimate().compared_fraction_loss);
}

TEST_F(SendSideBandwidthEstimationTest, StartPhaseFollowsAHigherDelayBasedEstimate) {
  SendSideBandwidthEstimation estimation(&loss_, switches());
  estimation.SetSendBitrate(300000, now_ms_);
  // Does not raise the bitrate by itself; the update does, as no loss is known and no report has
  // started the clock.
  estimation.UpdateDelayBasedEstimate(now_ms_, 800000);
  estimation.UpdateEstimate(now_ms_);
  EXPECT_EQ(800000u, estimation.CurrentEstimate().bitrate_bps);
  // Takes effect without an update, because a new delay-based estimate is applied as a limit right
  // away.
  estimation.UpdateDelayBasedEstimate(now_ms_, 200000);  // And is capped by it.
  EXPECT_EQ(200000u, estimation.CurrentEstimate().bitrate_bps);
}

TEST_F(SendSideBandwidthEstimationTest, LossExperimentThresholds) {
  struct Case {
    std::string trials;
    int nack_rs;
    float low;
    float high;
    uint32_t bitrate_threshold_bps;
    bool warned;
  };
  const Case cases[] = {
      {"WebRTC-BweLossExperiment/Enabled-0.2,0.3,100/", 0, 0.2f, 0.3f, 100000, false},
      {"WebRTC-BweLossExperiment/Enabled-0.5,0.3,100/", 0, 0.096f, 0.16f, 0, true},  // Low above high.
      {"WebRTC-BweLossExperiment/Enabled-1.5,2,100/", 0, 0.096f, 0.16f, 0, true},
      {"WebRTC-BweLossExperiment/Enabled-0.2,0.3/", 0, 0.096f, 0.16f, 0, true},
      {"WebRTC-BweLossExperiment/Enabled-0.2,0.3,100/", 1, 0.35f, 0.38f, 100000, false},
      {"", 1, 0.35f, 0.38f, 0, false},
      {"WebRTC-BweLossExperiment/Disabled/", 0, 0.096f, 0.16f, 0, false},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    // Has to be in place before the estimator is built, since the constructor reads the trial; the
    // same goes for the log sink and the NACK switch.
    kiv_test::ScopedFieldTrials trials(c.trials);
    enable_video_adapt_nack_rs_ = c.nack_rs;
    SendSideBandwidthEstimation estimation(&loss_, switches());
    EXPECT_EQ(c.low, estimation.low_loss_threshold()) << c.trials << c.nack_rs;
    EXPECT_EQ(c.high, estimation.high_loss_threshold()) << c.trials << c.nack_rs;
    // In the row with both the trial and the switch, the switch replaces the loss thresholds, but
    // the trial's 100 kbps remains as 100,000.
    EXPECT_EQ(c.bitrate_threshold_bps, estimation.bitrate_threshold_bps()) << c.trials << c.nack_rs;
    // The disabled trial is not parsed at all, so it keeps the defaults without a warning, unlike
    // the rows whose values are rejected.
    EXPECT_EQ(c.warned, log.Contains("Failed to parse parameters for BweLossExperiment experiment")) << c.trials;
  }
}

}  // namespace
}  // namespace webrtc
