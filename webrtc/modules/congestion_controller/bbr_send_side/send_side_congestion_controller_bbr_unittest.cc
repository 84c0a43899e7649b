/*
 * Drives the controller on a simulated clock and checks what it tells the model, the observer and
 * the pacer. An injected factory wraps the real BBR model so that each message it gets becomes a
 * line in a shared log, while its real answers still flow back through the controller. Observer
 * reports are kept as strings in the same way. Registering an observer creates the model, and the
 * first feedback opens the way for its answers, so most tests register, send packets and
 * acknowledge them before checking anything else.
 */
#include "webrtc/modules/congestion_controller/bbr_send_side/send_side_congestion_controller_bbr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/congestion_controller/bbr/bbr_network_controller.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Takes every packet and sends no padding, so the pacer adds no traffic of its own.
class NullPacketSender : public PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t, const PacedPacketInfo&) override { return 0; }
};

// Flattens each report into one string so that a test can compare all six fields at once: rate,
// the two loss fractions, "congested" or "clear", RTT and probing interval. The loss bytes print
// as numbers because std::to_string promotes them to int.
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

// The real model, with every message it receives written down.
class RecordingModel : public CongestionModel {
 public:
  // The log is borrowed and has to outlive the model.
  RecordingModel(const CongestionModelSettings& settings, std::vector<std::string>* log)
      : model_(settings), log_(log) {}
  ControlDecision OnNetworkUpDown(Timestamp at_time) override { return Note("updown", model_.OnNetworkUpDown(at_time)); }
  // Logs -1 when the message carries no starting rate.
  ControlDecision OnRouteChange(RouteChangeMessage m) override {
    return Note("route " + std::to_string(m.constraints.starting_rate ? m.constraints.starting_rate->bps() : -1),
                model_.OnRouteChange(m));
  }
  ControlDecision OnTick(TickMessage m) override { return Note("tick", model_.OnTick(m)); }
  ControlDecision OnRembMessage(RembMessage m) override { return Note("remb", model_.OnRembMessage(m)); }
  ControlDecision OnRttMessage(RttMessage m) override {
    return Note("rtt " + std::to_string(m.round_trip_time.ms()), model_.OnRttMessage(m));
  }
  ControlDecision OnSentPacket(SentPacket m) override {
    return Note("sent " + std::to_string(m.sequence_number), model_.OnSentPacket(m));
  }
  ControlDecision OnStreamSetup(StreamSetupMessage m) override {
    return Note("streams " + std::to_string(m.min_pacing_rate ? m.min_pacing_rate->bps() : -1), model_.OnStreamSetup(m));
  }
  // Reads `max_data_rate` without checking that it is set, so every limits message has to carry
  // one. An infinite maximum is logged as -1.
  ControlDecision OnRateLimits(RateLimitsMessage m) override {
    return Note("limits " + std::to_string(m.max_data_rate->IsInfinite() ? -1 : m.max_data_rate->bps()),
                model_.OnRateLimits(m));
  }
  // Logged as lost/received with the period in ms, as in "loss 10/90 from 10000 to 21000".
  ControlDecision OnLossReport(LossReportMessage m) override {
    return Note("loss " + std::to_string(m.packets_lost_delta) + "/" + std::to_string(m.packets_received_delta) +
                    " from " + std::to_string(m.start_time.ms()) + " to " + std::to_string(m.end_time.ms()),
                model_.OnLossReport(m));
  }
  ControlDecision OnFeedbackBatch(FeedbackBatchMessage m) override {
    return Note("feedback " + std::to_string(m.packet_feedbacks.size()), model_.OnFeedbackBatch(m));
  }

 private:
  // The model's answer is an argument here, so the model has already handled the message when its
  // line is added. The answer is returned unchanged, which keeps the controller's behaviour that
  // of the real model.
  ControlDecision Note(const std::string& what, ControlDecision decision) {
    log_->push_back(what);
    return decision;
  }
  BbrNetworkController model_;
  std::vector<std::string>* const log_;
};

class RecordingFactory : public CongestionModelFactory {
 public:
  explicit RecordingFactory(std::vector<std::string>* log) : log_(log) {}
  // "create" is logged before the model exists, so it precedes every message to that model. The
  // method can be const because only the vector behind the pointer changes.
  std::unique_ptr<CongestionModel> Create(const CongestionModelSettings& settings) const override {
    log_->push_back("create");
    return std::make_unique<RecordingModel>(settings, log_);
  }

 private:
  std::vector<std::string>* const log_;
};

RTCPReportBlock Block(uint32_t source_ssrc, uint32_t extended_highest, int32_t lost) {
  RTCPReportBlock block;
  block.source_ssrc = source_ssrc;
  block.extended_highest_sequence_number = extended_highest;
  block.packets_lost = lost;
  return block;
}

// Member order matters: the clock, packet sender and log are declared before the controller, which
// borrows them, so they are built before it and destroyed after it.
class BbrSendSideControllerTest : public ::testing::Test {
 protected:
  BbrSendSideControllerTest()
      : controller_(&clock_, nullptr, &packet_sender_, PacedSenderImpl::Switches(),
                    std::make_unique<RecordingFactory>(&model_log_)) {}

  // Adds and sends `count` packets of 1000 B from `first`, 5 ms apart.
  void SendPackets(uint16_t first, int count) {
    // Each packet is added before it is reported sent, since a sent number that was never added
    // does not reach the model. The clock ends 5 ms past the last send: five packets from 10000 ms
    // leave it at 10025.
    for (int i = 0; i < count; ++i) {
      const uint16_t number = static_cast<uint16_t>(first + i);
      controller_.AddPacket(1234, number, 1000, PacedPacketInfo());
      controller_.OnSentPacket(rtc::SentPacket(number, clock_.TimeInMilliseconds()));
      clock_.AdvanceTimeMilliseconds(5);
    }
  }
  // Feedback that every packet from `first` arrived, 5 ms apart.
  void FeedbackFor(uint16_t first, int count) {
    rtcp::TransportFeedback feedback;
    // Arrival stamps start at the current time and the clock is not moved, so the feedback is
    // delivered at the time of its first arrival. For five packets the last stamp is 20 ms ahead.
    const int64_t base_us = clock_.TimeInMicroseconds();
    feedback.SetBase(first, base_us);
    for (int i = 0; i < count; ++i) {
      // A failed ASSERT leaves only this helper, before the feedback is delivered; the calling
      // test goes on.
      ASSERT_TRUE(feedback.AddReceivedPacket(static_cast<uint16_t>(first + i), base_us + i * 5000));
    }
    controller_.OnTransportFeedback(feedback);
  }
  // Matches a whole entry, not a prefix: "loss" alone would not find "loss 0/50 from 21000 to
  // 23000".
  bool Logged(const std::string& entry) const {
    return std::find(model_log_.begin(), model_log_.end(), entry) != model_log_.end();
  }

  // In microseconds, so every test starts at 10000 ms, the start seen in the loss reports.
  SimulatedClock clock_{10000000};
  NullPacketSender packet_sender_;
  std::vector<std::string> model_log_;
  BbrSendSideController controller_;
  RecordingObserver observer_;
};

// Feedback that arrives with no observer is still processed by the adapter and remembered as
// available, which is why the later registration ticks the new model at once.
TEST_F(BbrSendSideControllerTest, FeedbackBeforeAnyObserverReportsNothingUntilTheObserverCreatesTheControllers) {
  SendPackets(1, 5);
  clock_.AdvanceTimeMilliseconds(50);
  FeedbackFor(1, 5);
  EXPECT_TRUE(model_log_.empty()) << "no model without an observer";
  uint32_t bandwidth = 0;
  EXPECT_FALSE(controller_.AvailableBandwidth(&bandwidth));
  EXPECT_EQ(5u, controller_.TakeFeedbackRecords().size()) << "the message was built";

  controller_.RegisterNetworkObserver(&observer_);
  // Feedback is available, so the new model is ticked once and its rate reported.
  EXPECT_EQ((std::vector<std::string>{"create", "tick"}), model_log_);
  EXPECT_EQ((std::vector<std::string>{"10782960 0 0 congested 100 800"}), observer_.reports);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  ASSERT_TRUE(controller_.AvailableBandwidth(&bandwidth));
  EXPECT_EQ(10782960u, bandwidth);
  // Has to match the spelling of the log line exactly.
  EXPECT_TRUE(log.Contains("bbr curent bandwidth 10782960"));

  // A second observer is ignored; after deregistering nobody hears.
  RecordingObserver second;
  controller_.RegisterNetworkObserver(&second);
  // Still only "create" and "tick": the second registration neither builds a model nor ticks the
  // first.
  EXPECT_EQ(2u, model_log_.size());
  controller_.DeRegisterNetworkObserver(&observer_);
  SendPackets(6, 20);
  FeedbackFor(6, 20);
  // Twenty more packets and their feedback add nothing to the one report made at registration.
  EXPECT_EQ(1u, observer_.reports.size());
  EXPECT_TRUE(second.reports.empty());
}

// The opposite order to the test above: the model exists first and stays unasked until feedback
// arrives.
TEST_F(BbrSendSideControllerTest, ObserverBeforeFeedbackCreatesTheModelWithoutTicking) {
  controller_.RegisterNetworkObserver(&observer_);
  EXPECT_EQ((std::vector<std::string>{"create"}), model_log_);
  uint32_t bandwidth = 0;
  EXPECT_FALSE(controller_.AvailableBandwidth(&bandwidth));
  // Constraints reach the model, but its answer waits for feedback.
  controller_.SetBweBitrates(30000, 300000, 2000000);
  // The limits reach the model at once, but its answer is dropped, so the observer hears nothing.
  // The model keeps the cap, which shows in its first answer below.
  EXPECT_TRUE(Logged("limits 2000000"));
  EXPECT_TRUE(observer_.reports.empty());
  SendPackets(1, 10);
  EXPECT_TRUE(Logged("sent 10"));
  FeedbackFor(1, 10);
  EXPECT_TRUE(Logged("feedback 10"));
  ASSERT_FALSE(observer_.reports.empty());
  // The first feedback is answered under the 2 Mbps cap.
  EXPECT_EQ(0u, observer_.reports[0].find("2000000 0 0 congested"));
  EXPECT_TRUE(controller_.AvailableBandwidth(&bandwidth));
}

// The rows share one controller and build on each other, so an ignored call is recognised by the
// values of an earlier row. Reordering them changes the expected results.
TEST_F(BbrSendSideControllerTest, BitratesBecomeTheInitialConstraints) {
  struct Case {
    int min, start, max;
    int64_t expected_min, expected_max;  // -1: infinite.
    int64_t expected_start;              // -1: none.
  };
  const Case cases[] = {
      {30000, 300000, 0, 30000, -1, 300000},
      {50000, -1, 900000, 30000, -1, 300000},  // Start -1: ignored.
      {50000, 100000, -1, 30000, -1, 300000},  // Max -1: ignored.
      {-20, 0, 900000, 0, 900000, 300000},     // No start: the previous one stays.
      {10, 400000, 1, 10, 1, 400000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.start) + " " + std::to_string(c.max));
    // Row four turns min -20 into 0 and keeps the start of 300000 set by row one. Row five shows
    // that 1 is the smallest real maximum and that a minimum of 10 above it is stored unclamped.
    controller_.SetBweBitrates(c.min, c.start, c.max);
    const RateLimitsMessage constraints = controller_.initial_configuration().constraints;
    EXPECT_EQ(c.expected_min, constraints.min_data_rate->bps());
    EXPECT_EQ(c.expected_max, constraints.max_data_rate->IsInfinite() ? -1 : constraints.max_data_rate->bps());
    EXPECT_EQ(c.expected_start, constraints.starting_rate ? constraints.starting_rate->bps() : -1);
  }
  // A route change without a controller replaces them the same way.
  controller_.OnNetworkRouteChanged(rtc::NetworkRoute(), 700000, 20000, 0);
  const RateLimitsMessage constraints = controller_.initial_configuration().constraints;
  EXPECT_EQ(20000, constraints.min_data_rate->bps());
  EXPECT_TRUE(constraints.max_data_rate->IsInfinite());
  EXPECT_EQ(700000, constraints.starting_rate->bps());
  // The model is then built from them.
  controller_.RegisterNetworkObserver(&observer_);
  // Nothing in this test moves the clock, so the stamp is still 10000000 us.
  EXPECT_EQ(clock_.TimeInMicroseconds(), controller_.initial_configuration().constraints.at_time.us());
}

TEST_F(BbrSendSideControllerTest, RouteChangeClearsThePacersOutstandingDataAndReachesAModelWithFeedback) {
  controller_.RegisterNetworkObserver(&observer_);
  SendPackets(1, 4);
  FeedbackFor(1, 2);
  // Packets 3 and 4 are unacknowledged, so there is something for the route change to clear.
  EXPECT_GT(controller_.GetPacer()->outstanding_bytes(), 0);
  controller_.OnNetworkRouteChanged(rtc::NetworkRoute(), 600000, 30000, 0);
  EXPECT_TRUE(Logged("route 600000"));
  EXPECT_EQ(0, controller_.GetPacer()->outstanding_bytes());
}

TEST_F(BbrSendSideControllerTest, SentPacketsReachTheModelAndTheOutstandingDataThePacer) {
  controller_.RegisterNetworkObserver(&observer_);
  // Neither -1 nor a number that was never added may become a message, so the log still holds only
  // the creation.
  controller_.OnSentPacket(rtc::SentPacket(-1, clock_.TimeInMilliseconds()));
  controller_.OnSentPacket(rtc::SentPacket(99, clock_.TimeInMilliseconds()));  // Never added.
  EXPECT_EQ((std::vector<std::string>{"create"}), model_log_);
  SendPackets(1, 3);
  // Sent packets go to the model even before feedback; only the pacer's outstanding count waits
  // for it.
  EXPECT_TRUE(Logged("sent 3"));
  // Before feedback the pacer is not told.
  EXPECT_EQ(0, controller_.GetPacer()->outstanding_bytes());
  FeedbackFor(1, 1);
  // Three packets of 1000 B were sent and one acknowledged, leaving 2000.
  EXPECT_EQ(2000, controller_.GetPacer()->outstanding_bytes());
  SendPackets(4, 1);
  // With feedback available the count now follows each sent packet, without waiting for another
  // feedback: 2000 + 1000.
  EXPECT_EQ(3000, controller_.GetPacer()->outstanding_bytes());
}

TEST_F(BbrSendSideControllerTest, RembIsKeptForSixtySeconds) {
  EXPECT_EQ(0u, controller_.GetRembBitrate());
  controller_.GetBandwidthObserver()->OnReceivedEstimatedBitrate(800000);
  // The limit is inclusive: at exactly 60000 ms the value is still returned, one millisecond later
  // it is 0.
  clock_.AdvanceTimeMilliseconds(60000);
  EXPECT_EQ(800000u, controller_.GetRembBitrate());
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(0u, controller_.GetRembBitrate());
  EXPECT_FALSE(Logged("remb"));
}

TEST_F(BbrSendSideControllerTest, ReportBlocksBecomeLossReportsAndTheRttAnRttMessage) {
  // Read before SendPackets moves the clock, so it is 10000, equal to the controller's
  // construction time. The first loss report starts there and not at the first block's 20000.
  const int64_t start_ms = clock_.TimeInMilliseconds();
  controller_.RegisterNetworkObserver(&observer_);
  SendPackets(1, 2);
  FeedbackFor(1, 2);
  RtcpBandwidthObserver* reports = controller_.GetBandwidthObserver();
  // The first block for an SSRC only sets the baseline for later differences; its RTT is passed on
  // regardless.
  reports->OnReceivedRtcpReceiverReport({Block(1, 1000, 5)}, 40, 20000);
  EXPECT_TRUE(Logged("rtt 40"));
  EXPECT_EQ(0, std::count_if(model_log_.begin(), model_log_.end(),
                             [](const std::string& entry) { return entry.rfind("loss", 0) == 0; }))
      << "a first block gives no report";
  reports->OnReceivedRtcpReceiverReport({Block(1, 1100, 15)}, 45, 21000);
  // The highest number grew by 100 and the loss by 10, so 90 were received. The loss report goes
  // to the model before the RTT, hence the last two entries.
  EXPECT_EQ("loss 10/90 from " + std::to_string(start_ms) + " to 21000", model_log_[model_log_.size() - 2]);
  EXPECT_EQ("rtt 45", model_log_.back());
  // The next report starts where this one ended; no new packets, no report.
  reports->OnReceivedRtcpReceiverReport({Block(1, 1100, 15)}, 45, 22000);
  // A report without blocks still carries an RTT. Neither this one nor the unchanged block before
  // it moves the start of the next loss period, which stays at 21000.
  reports->OnReceivedRtcpReceiverReport({}, 46, 22500);
  reports->OnReceivedRtcpReceiverReport({Block(1, 1150, 15)}, 45, 23000);
  EXPECT_EQ("loss 0/50 from 21000 to 23000", model_log_[model_log_.size() - 2]);
  EXPECT_TRUE(Logged("rtt 46"));
  // More lost than expected (a reset receiver) is no report.
  const size_t entries = model_log_.size();
  // Ten new packets but 25 more lost would make the received count -15. Only the RTT message is
  // sent, which is the single new entry.
  reports->OnReceivedRtcpReceiverReport({Block(1, 1160, 40)}, 45, 24000);
  EXPECT_EQ(entries + 1, model_log_.size());
}

// Sends two reports with the same 300 SSRCs, more than the controller remembers, and checks which
// of them count towards the loss.
TEST_F(BbrSendSideControllerTest, ReportBlocksAreRememberedForABoundedNumberOfSsrcs) {
  controller_.RegisterNetworkObserver(&observer_);
  SendPackets(1, 2);
  FeedbackFor(1, 2);
  ReportBlockList first;
  ReportBlockList second;
  for (uint32_t ssrc = 1; ssrc <= 300; ++ssrc) {
    first.push_back(Block(ssrc, 100, 0));
    second.push_back(Block(ssrc, 110, 1));
  }
  controller_.OnReceivedRtcpReceiverReport(first, 40, 20000);
  // The blocks of one report are summed into one message: 256 SSRCs with 1 lost and 9 received
  // each give 256/2304. Had all 300 been kept, it would read 300/2700.
  controller_.OnReceivedRtcpReceiverReport(second, 40, 21000);
  // Only the first 256 SSRCs were kept: 10 more packets, 1 more lost each.
  EXPECT_TRUE(Logged("loss 256/2304 from 10000 to 21000"));
}

TEST_F(BbrSendSideControllerTest, FixedAnswersAndOnlyLoggedOperations) {
  EXPECT_EQ(50, controller_.TimeUntilNextProcess());
  controller_.Process();
  const NetworkParameters parameters = controller_.GetNetworkParameters();
  EXPECT_EQ(0u, parameters.bitrate_bps);
  EXPECT_EQ(0, parameters.congestion_loss);
  EXPECT_EQ(0, parameters.background_loss);
  EXPECT_FALSE(parameters.flag);
  EXPECT_EQ(0, parameters.rtt_ms);
  EXPECT_EQ(0, parameters.downlink_loss);
  // Set to values other than the expected 255 and -1, so the checks prove that both outputs were
  // written.
  uint8_t loss_percent = 0;
  int64_t feedback_rtt_ms = 0;
  controller_.GetLossPercentAndFeedbackRtt(&loss_percent, &feedback_rtt_ms);
  EXPECT_EQ(255, loss_percent);
  EXPECT_EQ(-1, feedback_rtt_ms);
  EXPECT_EQ(nullptr, controller_.GetBitrateController());
  EXPECT_EQ(static_cast<RtcpBandwidthObserver*>(&controller_), controller_.GetBandwidthObserver());
  EXPECT_EQ(static_cast<TransportFeedbackObserver*>(&controller_), controller_.GetTransportFeedbackObserver());
  EXPECT_NE(nullptr, controller_.RetransmissionLimiter());
  // No packet has gone through the pacer in this test, hence no first packet time and no queue
  // delay.
  EXPECT_EQ(-1, controller_.GetFirstPacketTimeMs());
  EXPECT_EQ(0, controller_.PacerQueueDelayMs());

  controller_.RegisterNetworkObserver(&observer_);
  SendPackets(1, 2);
  FeedbackFor(1, 2);
  // Counted once the model is live and answering, so that a message or report caused by the calls
  // below would show up.
  const size_t reports = observer_.reports.size();
  const size_t entries = model_log_.size();
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  controller_.SignalNetworkState(SendSideCongestionController::NetworkState::kDown);
  controller_.SignalNetworkState(SendSideCongestionController::NetworkState::kUp);
  controller_.SetTransportOverhead(40);
  // The RTT from this call is not forwarded; the model gets its RTT messages from receiver
  // reports.
  controller_.OnRttUpdate(100, 200);
  EXPECT_EQ(1, log.Count("SignalNetworkState Down"));
  EXPECT_EQ(1, log.Count("SignalNetworkState Up"));
  EXPECT_EQ(reports, observer_.reports.size());
  EXPECT_EQ(entries, model_log_.size());
}

TEST_F(BbrSendSideControllerTest, StreamSettingsGoWithTheModelsConfigurationAndThenAsMessages) {
  controller_.SetPeriodicAlrProbing(true);
  controller_.RegisterNetworkObserver(&observer_);
  // An unset option counts as false here, so the setting made before registration must really have
  // been stored.
  EXPECT_TRUE(controller_.initial_configuration().streams_config.requests_alr_probing.value_or(false));
  controller_.SetAllocationLimits(40000, 200000);
  // Unlike the model's answers, stream settings do not wait for feedback. The log shows only the
  // minimum pacing rate, not the padding limit.
  EXPECT_TRUE(Logged("streams 40000"));
  SendPackets(1, 2);
  FeedbackFor(1, 2);
  controller_.SetPeriodicAlrProbing(false);
  // The entries from sending and feedback lie in between, so a last entry of this kind is a new
  // message. It repeats 40000 because changing the probing flag sends the whole stored
  // configuration, earlier limits included.
  EXPECT_EQ("streams 40000", model_log_.back());
}

}  // namespace
}  // namespace webrtc
