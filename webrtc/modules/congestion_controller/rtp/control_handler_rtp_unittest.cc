/*
 * Checks the handler through two fakes that write each call down as a string, so that a test can
 * compare values and order at once. Decisions are built by hand or by Target, passed to
 * PostUpdates, and the recorded strings are compared with the expected ones. The cases cover
 * saturation, the rule for when a target is reported, outstanding data and a null observer.
 */
#include "webrtc/modules/congestion_controller/rtp/control_handler_rtp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

// All four methods append to one list, so the order of calls across different methods is checked
// too.
class RecordingPacer : public PacerControls {
 public:
  void SetCongestionWindow(int64_t bytes) override { calls.push_back("window " + std::to_string(bytes)); }
  void SetPacingRates(uint32_t pacing_bps, uint32_t padding_bps) override {
    calls.push_back("rates " + std::to_string(pacing_bps) + " " + std::to_string(padding_bps));
  }
  void CreateProbeCluster(int bitrate_bps) override { calls.push_back("probe " + std::to_string(bitrate_bps)); }
  void UpdateOutstandingData(int64_t bytes) override { calls.push_back("outstanding " + std::to_string(bytes)); }
  std::vector<std::string> calls;
};

// A report reads: bitrate, congestion loss, background loss, congested or clear, RTT in ms,
// probing interval in ms.
class RecordingObserver : public SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t congestion_fraction_loss, uint8_t background_fraction_loss,
                        bool congested, int64_t rtt_ms, int64_t probing_interval_ms) override {
    reports.push_back(std::to_string(bitrate_bps) + " " + std::to_string(congestion_fraction_loss) + " " +
                      std::to_string(background_fraction_loss) + " " + (congested ? "congested" : "clear") + " " +
                      std::to_string(rtt_ms) + " " + std::to_string(probing_interval_ms));
  }
  std::vector<std::string> reports;
};

// Builds a decision that holds only a target rate, so nothing in it is meant for the pacer. Times
// are given in microseconds but reported in milliseconds: the default period of 800000 shows up as
// 800.
ControlDecision Target(int64_t bps, int64_t rtt_us, float loss = 0, int64_t period_us = 800000) {
  TargetRateMessage target;
  target.at_time = Timestamp::Millis(1);
  target.target_rate = DataRate::BitsPerSec(bps);
  target.network_estimate.round_trip_time = TimeDelta::Micros(rtt_us);
  target.network_estimate.bwe_period = TimeDelta::Micros(period_us);
  target.network_estimate.loss_rate_ratio = loss;
  ControlDecision decision;
  decision.target_rate = target;
  return decision;
}

TEST(ControlHandlerTest, AppliesEachPartOfADecisionToThePacer) {
  struct Case {
    const char* name;
    ControlDecision decision;
    std::vector<std::string> expected_calls;
  };
  ControlDecision infinite_window;
  infinite_window.congestion_window = DataSize::PlusInfinity();
  ControlDecision minus_one_window;
  minus_one_window.congestion_window = DataSize::Bytes(-1);
  ControlDecision window;
  window.congestion_window = DataSize::Bytes(46720);
  ControlDecision pacing;
  // 12,500 B are 100,000 bits, which over 100 ms makes 1,000,000 bps; the 2,500 B of padding make
  // 200,000 bps in the same way.
  pacing.pacer_config = PacingWindowMessage{Timestamp::Millis(1), DataSize::Bytes(12500), TimeDelta::Micros(100000),
                                            DataSize::Bytes(2500)};
  ControlDecision zero_time_window;
  zero_time_window.pacer_config =
      PacingWindowMessage{Timestamp::Millis(1), DataSize::Bytes(12500), TimeDelta::Zero(), DataSize::Zero()};
  ControlDecision probes;
  probes.probe_cluster_configs.push_back({Timestamp::Millis(1), DataRate::BitsPerSec(900000), TimeDelta::Zero(), 0});
  // The infinite rate shows that probes saturate at the signed limit, 2147483647, and not at the
  // unsigned one used for pacing.
  probes.probe_cluster_configs.push_back({Timestamp::Millis(1), DataRate::PlusInfinity(), TimeDelta::Zero(), 0});

  const Case cases[] = {
      {"infinite window clears the pacer's", infinite_window, {"window -1"}},
      {"-1 window clears it too", minus_one_window, {"window -1"}},
      {"finite window", window, {"window 46720"}},
      {"12,500 B per 100 ms paces 1 Mbps", pacing, {"rates 1000000 200000"}},
      // A zero time window gives an infinite rate, handed on saturated, never wrapped.
      {"zero time window", zero_time_window, {"rates 4294967295 4294967295"}},
      {"probe clusters in order", probes, {"probe 900000", "probe 2147483647"}},
      {"reset decision", ControlDecision(), {}},
  };
  // Each case gets a new handler and new fakes, so no call or target carries over from the case
  // before.
  for (const Case& c : cases) {
    RecordingPacer pacer;
    RecordingObserver observer;
    ControlHandler handler(&observer, &pacer);
    handler.PostUpdates(c.decision);
    EXPECT_EQ(c.expected_calls, pacer.calls) << c.name;
    // None of these decisions has a target rate, so the observer hears nothing and no target is
    // stored.
    EXPECT_TRUE(observer.reports.empty()) << c.name;
    EXPECT_FALSE(handler.last_target_rate()) << c.name;
  }
}

TEST(ControlHandlerTest, ReportsTheTargetOnlyWhenItChanges) {
  struct Step {
    int64_t bps;
    int64_t rtt_us;
    float loss;
    const char* expected_report;  // nullptr: none.
  };
  // The steps run through one handler, and each is judged against the values left by the step
  // before, so their order matters. The step at target 0 with 40 ms is silent, yet its RTT and
  // loss are remembered; the step after it reports because the target itself changes.
  const Step steps[] = {
      {300000, 100000, 0, "300000 0 0 congested 100 800"},
      {300000, 100000, 0, nullptr},                            // Same target, fraction, RTT.
      {300000, 100400, 0, nullptr},                            // 100.4 ms still reads 100.
      {300000, 100500, 0, "300000 0 0 congested 101 800"},     // Rounded half up.
      {300000, 100500, 3.7f, "300000 3 3 congested 101 800"},  // Fraction truncated, sent twice.
      {300000, 100500, 900, "300000 255 255 congested 101 800"},
      {0, 100500, 900, "0 255 255 congested 101 800"},         // 0 after non-zero.
      {0, 40000, 0, nullptr},                                  // Target 0: RTT and loss alone do not count.
      {5000000000, 40000, 0, "4294967295 0 0 congested 40 800"},  // Saturates to 32 bits.
  };
  RecordingPacer pacer;
  RecordingObserver observer;
  ControlHandler handler(&observer, &pacer);
  for (const Step& step : steps) {
    // Cleared so that the check below sees only this step's report.
    observer.reports.clear();
    handler.PostUpdates(Target(step.bps, step.rtt_us, step.loss));
    if (step.expected_report) {
      EXPECT_EQ(std::vector<std::string>{step.expected_report}, observer.reports) << step.bps << " " << step.rtt_us;
    } else {
      EXPECT_TRUE(observer.reports.empty()) << step.bps << " " << step.rtt_us;
    }
    ASSERT_TRUE(handler.last_target_rate());
    // The stored target keeps its full 64-bit value: 5000000000 stays as it is here although the
    // report says 4294967295.
    EXPECT_EQ(step.bps, handler.last_target_rate()->target_rate.bps());
  }
  EXPECT_TRUE(pacer.calls.empty());
}

TEST(ControlHandlerTest, OutstandingDataReachesThePacerAndReportsOnlyAfterATarget) {
  kiv_test::CapturingLogSink log;
  RecordingPacer pacer;
  RecordingObserver observer;
  ControlHandler handler(&observer, &pacer);
  // Before any target the pacer is still told, but there is nothing to report.
  handler.OnOutstandingData(DataSize::Bytes(3000));
  EXPECT_EQ(std::vector<std::string>{"outstanding 3000"}, pacer.calls);
  EXPECT_TRUE(observer.reports.empty());

  handler.PostUpdates(Target(500000, 20000, 0, 160000));
  EXPECT_EQ(std::vector<std::string>{"500000 0 0 congested 20 160"}, observer.reports);
  // The two messages differ only in the leading space. The one without it is logged by
  // OnNetworkUpdate when something changed, the one with it by PostUpdates for each target. The
  // verbose line also starts with a space but goes on with the RTT, so an exact match leaves it
  // out.
  EXPECT_EQ(1, log.CountExact("BBRBW target_bitrate_bps 500000"));
  EXPECT_EQ(1, log.CountExact(" BBRBW target_bitrate_bps 500000"));
  // Target, loss and RTT are the same as in the last report, so only the pacer gets a call.
  handler.OnOutstandingData(DataSize::Bytes(1000));
  EXPECT_EQ(1u, observer.reports.size());  // Nothing changed.
  EXPECT_EQ("outstanding 1000", pacer.calls.back());
}

TEST(ControlHandlerTest, WorksWithoutAnObserver) {
  RecordingPacer pacer;
  ControlHandler handler(nullptr, &pacer);
  // The change is still worked out and the target stored; only the observer call is skipped.
  handler.PostUpdates(Target(300000, 100000));
  EXPECT_TRUE(handler.last_target_rate());
}

}  // namespace
}  // namespace webrtc
