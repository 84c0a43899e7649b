/*
 * Tests the controller in two ways: by handing it single messages and checking exact numbers, and
 * by closing the loop through BottleneckLink, a simulated sender and bottleneck driven by the
 * controller's own decisions. The link steps a virtual clock, sends what pacing and window allow,
 * and returns feedback that changes the next decision. A callback after each step lets a test
 * record mode changes, windows and RTTs, which are then checked against ranges. The tests read no
 * real clock, and the simulation itself has no randomness.
 */
#include "webrtc/modules/congestion_controller/bbr/bbr_network_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "webrtc/modules/congestion_controller/bbr/congestion_model_factory.h"

namespace webrtc {
namespace {

constexpr DataSize kPacketSize = DataSize::Bytes(1200);

// No starting rate is set, so controllers built from this pad at the 300,000 bps default until
// they have a bandwidth sample.
CongestionModelSettings SettingsWith(std::optional<DataRate> min_rate, std::optional<DataRate> max_rate) {
  CongestionModelSettings settings;
  settings.constraints.at_time = Timestamp::Millis(0);
  settings.constraints.min_data_rate = min_rate;
  settings.constraints.max_data_rate = max_rate;
  return settings;
}

TickMessage TickAt(int64_t ms) {
  TickMessage tick;
  tick.at_time = Timestamp::Millis(ms);
  return tick;
}

SentPacket Sent(int64_t number, int64_t send_ms, DataSize in_flight) {
  SentPacket packet;
  packet.send_time = Timestamp::Millis(send_ms);
  packet.size = kPacketSize;
  packet.sequence_number = number;
  packet.data_in_flight = in_flight;
  return packet;
}

// A receive time of plus infinity stands for a lost packet. The in-flight amount is cleared in the
// copy, so the controller has to rely on what OnSentPacket told it and on the totals in the
// feedback.
PacketOutcome Outcome(const SentPacket& sent, Timestamp receive_time) {
  PacketOutcome outcome;
  outcome.sent_packet = sent;
  outcome.sent_packet.data_in_flight = DataSize::Zero();
  outcome.receive_time = receive_time;
  return outcome;
}

// A sender paced and windowed by the controller's decisions over one
// bottleneck: a drop-tail queue of `queue_limit` delay at `capacity`, a fixed
// propagation delay each way, and a feedback every `feedback_interval`.
// Time moves in 1 ms steps of its own; nothing sleeps.
class BottleneckLink {
 public:
  // With these defaults a 1,200 B packet occupies the link for 4.8 ms, the bandwidth-delay product
  // over the 50 ms of propagation is 12,500 B, and the queue holds up to 300 ms, or 75,000 B.
  // Startup can therefore build a long queue before anything is dropped.
  struct Config {
    DataRate capacity = DataRate::BitsPerSec(2000000);
    TimeDelta one_way_delay = TimeDelta::Millis(25);
    TimeDelta queue_limit = TimeDelta::Millis(300);
    TimeDelta feedback_interval = TimeDelta::Millis(20);
  };

  // The tick at time zero supplies the first pacing rate and window; before it the rate is zero
  // and the window unlimited. The link does not own the controller, which has to outlive it.
  BottleneckLink(CongestionModel* controller, Config config) : controller_(controller), config_(config) {
    Apply(controller_->OnTick(TickAt(0)));
  }

  // Runs until `end`; `on_step` sees the controller after every millisecond.
  template <typename OnStep>
  void RunUntil(Timestamp end, OnStep on_step) {
    while (now_ < end) {
      now_ = now_ + TimeDelta::Millis(1);
      // Sending comes before feedback within a step, so a window opened by feedback is used from
      // the next millisecond on.
      SendWhatIsAllowed();
      if (now_ >= next_feedback_) {
        SendFeedback();
        next_feedback_ = now_ + config_.feedback_interval;
      }
      on_step(now_);
    }
  }
  void RunUntil(Timestamp end) {
    RunUntil(end, [](Timestamp) {});
  }

  // Changes the propagation delay of packets sent from now on.
  void SetOneWayDelay(TimeDelta delay) { config_.one_way_delay = delay; }

  const ControlDecision& last_decision() const { return last_decision_; }
  DataRate pacing_rate() const { return pacing_rate_; }
  DataSize congestion_window() const { return congestion_window_; }
  DataSize in_flight() const { return in_flight_; }

 private:
  struct InFlight {
    SentPacket sent;
    Timestamp arrival;  // Plus infinity: dropped by the queue.
  };

  // Recovers the rate from the pacer's two windows, as the decision carries no plain pacing rate
  // there: 3,125 B per 25 ms is 1 Mbps. Fields missing from a decision leave the earlier values in
  // force, so the empty answers to OnSentPacket change nothing.
  void Apply(const ControlDecision& decision) {
    if (decision.pacer_config) {
      pacing_rate_ = decision.pacer_config->data_window / decision.pacer_config->time_window;
    }
    if (decision.congestion_window) congestion_window_ = *decision.congestion_window;
    if (decision.target_rate) last_decision_ = decision;
  }

  void SendWhatIsAllowed() {
    // Several packets can leave in one step when the pacing interval is below 1 ms, as at the
    // initial rate of about 10.8 Mbps, where it is roughly 0.89 ms.
    while (next_send_ <= now_ && in_flight_ + kPacketSize <= congestion_window_) {
      in_flight_ += kPacketSize;
      const SentPacket sent = Sent(++last_number_, now_.ms(), in_flight_);
      // link_free_ is the time at which the last accepted packet has been serialised, so the
      // distance from now to it is the queueing delay a new packet would meet.
      const Timestamp start = std::max(now_, link_free_);
      Timestamp arrival = Timestamp::PlusInfinity();
      // A packet that would wait longer than the limit is dropped: it takes no link time and keeps
      // the infinite arrival, but still counts as in flight until feedback reports it.
      if (start - now_ <= config_.queue_limit) {
        link_free_ = start + TimeDelta::Micros(kPacketSize.bytes() * 8 * 1000000 / config_.capacity.bps());
        arrival = link_free_ + config_.one_way_delay;
      }
      in_flight_packets_.push_back({sent, arrival});
      Apply(controller_->OnSentPacket(sent));
      // Unused sending time is kept for at most 5 ms, which bounds the burst after the window was
      // closed. At 2 Mbps with next_send_ at 60 ms and now at 100 ms, the next slots are 99.8 ms
      // and 104.6 ms. The 8,000 bps floor prevents a division by zero.
      next_send_ = std::max(next_send_, now_ - TimeDelta::Millis(5)) +
                   TimeDelta::Micros(kPacketSize.bytes() * 8 * 1000000 / std::max<int64_t>(pacing_rate_.bps(), 8000));
    }
  }

  // Reports every packet that reached the receiver one delay ago, and every
  // dropped one below the highest of them.
  void SendFeedback() {
    // Feedback needs one delay to travel back, so what gets here now describes the receiver as it
    // was that long ago.
    const Timestamp receiver_time = now_ - config_.one_way_delay;
    int64_t highest_received = -1;
    for (const InFlight& packet : in_flight_packets_) {
      // A dropped packet never passes this test because its arrival is infinite. The scan goes on
      // past it, since later packets may have arrived.
      if (packet.arrival <= receiver_time) highest_received = packet.sent.sequence_number;
    }
    // Packet numbers start at 1, so a negative value means nothing has arrived yet, and the
    // controller gets no empty feedback from here.
    if (highest_received < 0) return;
    FeedbackBatchMessage feedback;
    feedback.feedback_time = now_;
    feedback.prior_in_flight = in_flight_;
    // Everything up to the highest arrival is reported once and removed, dropped packets included.
    // Drops above it stay in flight until a later packet gets through.
    while (!in_flight_packets_.empty() && in_flight_packets_.front().sent.sequence_number <= highest_received) {
      const InFlight& packet = in_flight_packets_.front();
      feedback.packet_feedbacks.push_back(Outcome(packet.sent, packet.arrival));
      in_flight_ -= packet.sent.size;
      in_flight_packets_.pop_front();
    }
    feedback.data_in_flight = in_flight_;
    Apply(controller_->OnFeedbackBatch(feedback));
  }

  CongestionModel* const controller_;
  Config config_;
  Timestamp now_ = Timestamp::Millis(0);
  Timestamp next_send_ = Timestamp::Millis(0);
  Timestamp next_feedback_ = Timestamp::Millis(20);
  Timestamp link_free_ = Timestamp::Millis(0);
  // The first packet is number 1, above the controller's initial round marker of 0, so the first
  // feedback with an arrival starts a round.
  int64_t last_number_ = 0;
  DataSize in_flight_;
  std::deque<InFlight> in_flight_packets_;
  ControlDecision last_decision_;
  DataRate pacing_rate_;
  DataSize congestion_window_ = DataSize::PlusInfinity();
};

// The mode changes as (time ms, mode) pairs.
struct ModeTrace {
  // Sees the mode once per step, so modes entered and left within a single feedback do not show
  // up. The first entry is the mode at the first observation.
  void Observe(Timestamp now, const BbrNetworkController& controller) {
    if (changes.empty() || changes.back().second != controller.mode()) {
      changes.emplace_back(now.ms(), controller.mode());
    }
  }
  std::vector<int64_t> EntriesTo(BbrNetworkController::Mode mode) const {
    std::vector<int64_t> times;
    for (const auto& change : changes) {
      if (change.second == mode) times.push_back(change.first);
    }
    return times;
  }
  std::vector<std::pair<int64_t, BbrNetworkController::Mode>> changes;
};

TEST(BbrNetworkControllerTest, HoldsItsGainsAsTheSinglePrecisionHighGain) {
  // Compared exactly: 2.885 has no exact binary form, and widening the float gives this value, not
  // the double nearest to 2.885.
  EXPECT_EQ(2.884999990463257, BbrNetworkController::kHighGain);
  EXPECT_DOUBLE_EQ(0.3466204517523848, BbrNetworkController::kDrainGain);
}

// Nothing has been sent, so each figure follows from the initial window and the 100 ms initial
// RTT: a pacer window of a quarter RTT, 25 ms, and an estimate period of eight RTTs, 800 ms. The
// limits move the target and the pacing rate but neither the padding nor the congestion window.
TEST(BbrNetworkControllerTest, BeforeAnySampleTargetIsThePacingRateOfTheInitialWindowWithinConstraints) {
  struct Case {
    const char* name;
    std::optional<DataRate> min_rate;
    std::optional<DataRate> max_rate;
    int64_t expected_target_bps;
    int64_t expected_pacing_bps;
  };
  const Case cases[] = {
      // round(2.885 x 46,720 B) = 134,787 B per 100 ms.
      {"unconstrained", std::nullopt, std::nullopt, 10782960, 10782960},
      {"max caps both", std::nullopt, DataRate::BitsPerSec(1000000), 1000000, 1000000},
      {"max above changes nothing", std::nullopt, DataRate::BitsPerSec(20000000), 10782960, 10782960},
      {"min above pacing raises both", DataRate::BitsPerSec(16000000), std::nullopt, 16000000, 16000000},
      {"min below changes nothing", DataRate::BitsPerSec(30000), std::nullopt, 10782960, 10782960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BbrNetworkController controller(SettingsWith(c.min_rate, c.max_rate));
    const ControlDecision update = controller.OnTick(TickAt(5));
    ASSERT_TRUE(update.target_rate && update.pacer_config && update.congestion_window);
    EXPECT_EQ(c.expected_target_bps, update.target_rate->target_rate.bps());
    EXPECT_EQ(Timestamp::Millis(5), update.target_rate->at_time);
    EXPECT_EQ(100000, update.target_rate->network_estimate.round_trip_time.us());
    EXPECT_EQ(800000, update.target_rate->network_estimate.bwe_period.us());
    EXPECT_EQ(255, update.target_rate->network_estimate.loss_byte);
    EXPECT_TRUE(update.target_rate->network_estimate.bandwidth.IsInfinite());
    EXPECT_EQ(25000, update.pacer_config->time_window.us());
    EXPECT_EQ(DataRate::BitsPerSec(c.expected_pacing_bps) * TimeDelta::Millis(25), update.pacer_config->data_window);
    // Startup pads at the default bandwidth: 300,000 bps over 25 ms = 937.5 -> 938 B.
    EXPECT_EQ(938, update.pacer_config->pad_window.bytes());
    EXPECT_EQ(46720, update.congestion_window->bytes());
    EXPECT_EQ(BbrNetworkController::kStartup, controller.mode());
  }
}

TEST(BbrNetworkControllerTest, RateLimitsAndRouteChangeReachTheNextDecision) {
  BbrNetworkController controller(SettingsWith(std::nullopt, std::nullopt));
  RateLimitsMessage limits;
  limits.at_time = Timestamp::Millis(7);
  limits.max_data_rate = DataRate::BitsPerSec(500000);
  ControlDecision update = controller.OnRateLimits(limits);
  EXPECT_EQ(500000, update.target_rate->target_rate.bps());
  EXPECT_EQ(Timestamp::Millis(7), update.target_rate->at_time);
  // A route change replaces the constraints; its starting rate becomes the padding bandwidth.
  RouteChangeMessage route;
  route.at_time = Timestamp::Millis(9);
  route.constraints.starting_rate = DataRate::BitsPerSec(800000);
  update = controller.OnRouteChange(route);
  // The 500,000 bps limit is gone although the new constraints set no maximum, which shows that
  // they replace the old set and are not merged into it.
  EXPECT_EQ(10782960, update.target_rate->target_rate.bps());
  EXPECT_EQ(2500, update.pacer_config->pad_window.bytes());  // 800,000 bps over 25 ms.
  // Messages the model does not use answer nothing.
  for (const ControlDecision& empty :
       {controller.OnRembMessage(RembMessage()), controller.OnRttMessage(RttMessage()),
        controller.OnStreamSetup(StreamSetupMessage()), controller.OnLossReport(LossReportMessage()),
        controller.OnSentPacket(Sent(1, 10, kPacketSize))}) {
    EXPECT_FALSE(empty.target_rate || empty.pacer_config || empty.congestion_window);
    EXPECT_TRUE(empty.probe_cluster_configs.empty());
  }
}

TEST(BbrNetworkControllerTest, FactoryBuildsTheBbrModelWithoutATickOfItsOwn) {
  CongestionModelFactory factory;
  EXPECT_TRUE(factory.GetProcessInterval().IsInfinite());
  // The 400,000 bps limit lies below the initial pacing rate, so finding it in the first decision
  // shows that the settings got through the factory.
  std::unique_ptr<CongestionModel> model = factory.Create(SettingsWith(std::nullopt, DataRate::BitsPerSec(400000)));
  ASSERT_NE(nullptr, dynamic_cast<BbrNetworkController*>(model.get()));
  EXPECT_EQ(400000, model->OnTick(TickAt(0)).target_rate->target_rate.bps());
}

// The ten packets stay outstanding, and the tick afterwards still gives the rate and window of a
// fresh controller.
TEST(BbrNetworkControllerTest, EmptyFeedbackChangesNothing) {
  BbrNetworkController controller(SettingsWith(std::nullopt, std::nullopt));
  DataSize in_flight;
  for (int64_t number = 1; number <= 10; ++number) {
    in_flight += kPacketSize;
    controller.OnSentPacket(Sent(number, number, in_flight));
  }
  FeedbackBatchMessage empty;
  empty.feedback_time = Timestamp::Millis(50);
  empty.data_in_flight = in_flight;
  const ControlDecision update = controller.OnFeedbackBatch(empty);
  EXPECT_FALSE(update.target_rate || update.pacer_config || update.congestion_window);
  EXPECT_EQ(0, controller.round_trip_count());
  EXPECT_EQ(10782960, controller.OnTick(TickAt(60)).target_rate->target_rate.bps());
  EXPECT_EQ(46720, controller.GetCongestionWindow().bytes());
}

TEST(BbrNetworkControllerTest, AllLostFeedbackTakesNoSampleAndStartsNoRound) {
  BbrNetworkController controller(SettingsWith(std::nullopt, std::nullopt));
  FeedbackBatchMessage feedback;
  feedback.feedback_time = Timestamp::Millis(100);
  DataSize in_flight;
  for (int64_t number = 1; number <= 5; ++number) {
    in_flight += kPacketSize;
    const SentPacket sent = Sent(number, number, in_flight);
    controller.OnSentPacket(sent);
    // The infinite receive time marks each of the five packets as lost, which leaves the batch
    // without a single arrival.
    feedback.packet_feedbacks.push_back(Outcome(sent, Timestamp::PlusInfinity()));
  }
  feedback.prior_in_flight = in_flight;
  const ControlDecision update = controller.OnFeedbackBatch(feedback);
  EXPECT_EQ(0, controller.round_trip_count());
  EXPECT_TRUE(controller.BestBandwidth().IsZero());
  // Recovery is updated only when a batch contains an arrival, so losses alone do not enter it.
  EXPECT_EQ(BbrNetworkController::kNotInRecovery, controller.recovery_state());
  // The RTT statistics took the sample (100 - 5 ms), the model's minimum did not.
  EXPECT_TRUE(controller.min_rtt().IsZero());
  ASSERT_TRUE(update.target_rate);
  // The rate still uses the 100 ms initial RTT, not the 95 ms sample: without a bandwidth sample
  // no pacing rate is stored, and the fallback looks at the model's own minimum.
  EXPECT_EQ(10782960, update.target_rate->target_rate.bps());

  // The lost packets left the sampler: acknowledging one later gives no sample.
  FeedbackBatchMessage late;
  late.feedback_time = Timestamp::Millis(120);
  late.packet_feedbacks.push_back(Outcome(Sent(3, 3, kPacketSize), Timestamp::Millis(110)));
  controller.OnFeedbackBatch(late);
  EXPECT_TRUE(controller.BestBandwidth().IsZero());
  // Packet 3 lies above the round marker, still 0, so it starts a round even though it yields no
  // sample.
  EXPECT_EQ(1, controller.round_trip_count());
  EXPECT_TRUE(controller.min_rtt().IsZero());
}

TEST(BbrNetworkControllerTest, ReachesTheBottleneckThroughStartupAndDrainThenProbesBandwidth) {
  BbrNetworkController controller(SettingsWith(std::nullopt, std::nullopt));
  BottleneckLink link(&controller, BottleneckLink::Config());  // 2 Mbps, 50 ms RTT.
  ModeTrace trace;
  DataSize smallest_window = DataSize::PlusInfinity();
  DataSize largest_window;
  link.RunUntil(Timestamp::Millis(8000), [&](Timestamp now) {
    trace.Observe(now, controller);
    smallest_window = std::min(smallest_window, controller.GetCongestionWindow());
    largest_window = std::max(largest_window, controller.GetCongestionWindow());
  });
  ASSERT_GE(trace.changes.size(), 3u);
  EXPECT_EQ(BbrNetworkController::kStartup, trace.changes[0].second);
  // Drain has to last past the end of a step to be recorded, so this also shows that startup left
  // a queue to empty.
  EXPECT_EQ(BbrNetworkController::kDrain, trace.changes[1].second);
  EXPECT_EQ(BbrNetworkController::kProbeBandwidth, trace.changes[2].second);
  EXPECT_LT(trace.changes[2].first, 3000);
  EXPECT_TRUE(controller.is_at_full_bandwidth());
  // Best bandwidth within 10 % of the bottleneck, minimum RTT its 50 ms plus serialisation.
  EXPECT_NEAR(2000000, controller.BestBandwidth().bps(), 200000);
  // Serialisation adds 4.8 ms to the 50 ms of propagation, which makes 54.8 ms without any queue.
  EXPECT_NEAR(55, controller.min_rtt().ms(), 6);
  EXPECT_GE(smallest_window, BbrNetworkController::kMinCongestionWindow);
  EXPECT_LE(largest_window, BbrNetworkController::kMaxCongestionWindow);
  // The target follows the pacing rate around the bottleneck.
  const int64_t target = link.last_decision().target_rate->target_rate.bps();
  EXPECT_GT(target, 1500000);
  // Leaves room for the probing gain, which paces at 2.5 Mbps when the estimate is exactly 2 Mbps.
  EXPECT_LT(target, 2600000);
}

TEST(BbrNetworkControllerTest, ProbesRttTenSecondsAfterTheMinimumWasLastSetWithThreeQuartersOfTheBdp) {
  BbrNetworkController controller(SettingsWith(std::nullopt, std::nullopt));
  BottleneckLink link(&controller, BottleneckLink::Config());
  ModeTrace trace;
  std::vector<double> gains_entering_probe_bandwidth;
  DataSize probe_rtt_window;
  DataSize expected_probe_rtt_window;
  TimeDelta lowest_min_rtt = TimeDelta::PlusInfinity();
  int64_t last_lowering_ms = 0;
  BbrNetworkController::Mode previous = controller.mode();
  link.RunUntil(Timestamp::Millis(75000), [&](Timestamp now) {
    trace.Observe(now, controller);
    // Records only a new lowest value, so larger minimums adopted after an expiry do not move the
    // time of the last lowering.
    if (!controller.min_rtt().IsZero() && controller.min_rtt() < lowest_min_rtt) {
      lowest_min_rtt = controller.min_rtt();
      last_lowering_ms = now.ms();
    }
    if (controller.mode() == BbrNetworkController::kProbeBandwidth && previous != controller.mode()) {
      gains_entering_probe_bandwidth.push_back(controller.pacing_gain());
    }
    if (controller.mode() == BbrNetworkController::kProbeRtt) {
      // Overwritten at each step, so the comparison after the run uses the last step seen in probe
      // RTT, with both values taken from the same model state.
      probe_rtt_window = controller.GetCongestionWindow();
      expected_probe_rtt_window =
          std::max(controller.min_rtt() * controller.BestBandwidth() * 0.75, BbrNetworkController::kMinCongestionWindow);
    }
    previous = controller.mode();
  });
  const std::vector<int64_t> probe_rtt = trace.EntriesTo(BbrNetworkController::kProbeRtt);
  ASSERT_GE(probe_rtt.size(), 6u);
  // The first samples come after the startup queue has built, so the minimum
  // falls for a few seconds; the first probe comes 10 s after its last
  // lowering, and each later one 10 s after the previous probe ended (equal
  // samples refresh nothing).
  EXPECT_GT(last_lowering_ms, 0);
  EXPECT_LT(last_lowering_ms, probe_rtt[0]);
  EXPECT_GE(probe_rtt[0] - last_lowering_ms, 10000);
  // Expiry is noticed only when feedback arrives, every 20 ms, hence a margin above ten seconds.
  EXPECT_LE(probe_rtt[0] - last_lowering_ms, 10100);
  for (size_t i = 1; i < probe_rtt.size(); ++i) {
    // The expiry restarts when a probe ends, and a probe holds for at least 200 ms, so two starts
    // are at least 10 s + 0.2 s apart. The upper bound allows for emptying the queue and waiting
    // for a round.
    EXPECT_GE(probe_rtt[i] - probe_rtt[i - 1], 10200) << i;
    EXPECT_LE(probe_rtt[i] - probe_rtt[i - 1], 11500) << i;
  }
  EXPECT_EQ(expected_probe_rtt_window, probe_rtt_window);
  // Each stay in probe RTT is short and ends back in probe bandwidth.
  for (size_t i = 0; i + 1 < trace.changes.size(); ++i) {
    if (trace.changes[i].second != BbrNetworkController::kProbeRtt) continue;
    EXPECT_EQ(BbrNetworkController::kProbeBandwidth, trace.changes[i + 1].second);
    EXPECT_LT(trace.changes[i + 1].first - trace.changes[i].first, 600);
  }
  // The draining gain (offset 1) never starts a cycle.
  ASSERT_GE(gains_entering_probe_bandwidth.size(), 7u);
  for (double gain : gains_entering_probe_bandwidth) EXPECT_TRUE(gain == 1.25 || gain == 1.0) << gain;
}

TEST(BbrNetworkControllerTest, AnEqualRttDoesNotRefreshTheMinimumButALowerOneDoes) {
  BbrNetworkController controller(SettingsWith(std::nullopt, std::nullopt));
  BottleneckLink::Config config;
  config.one_way_delay = TimeDelta::Millis(40);
  BottleneckLink link(&controller, config);
  ModeTrace trace;
  // The delay falls at 6 s: the minimum is lowered then, so the first probe
  // RTT comes about 10 s later instead of at ~10 s.
  link.RunUntil(Timestamp::Millis(6000), [&](Timestamp now) { trace.Observe(now, controller); });
  const TimeDelta first_min_rtt = controller.min_rtt();
  link.SetOneWayDelay(TimeDelta::Millis(25));
  link.RunUntil(Timestamp::Millis(20000), [&](Timestamp now) { trace.Observe(now, controller); });
  // The propagation round trip falls from 80 ms to 50 ms; asking for a drop of more than 20 ms
  // leaves room for queueing and for the 20 ms feedback grid.
  EXPECT_LT(controller.min_rtt(), first_min_rtt - TimeDelta::Millis(20));
  const std::vector<int64_t> probe_rtt = trace.EntriesTo(BbrNetworkController::kProbeRtt);
  ASSERT_FALSE(probe_rtt.empty());
  // Ten seconds after the change at 6 s. A controller still counting from its earlier minimum
  // would have probed before this.
  EXPECT_GT(probe_rtt[0], 16000);
  EXPECT_LT(probe_rtt[0], 17500);
}

TEST(BbrNetworkControllerTest, LossEntersRecoveryAndTheWindowStaysInItsBounds) {
  BbrNetworkController controller(SettingsWith(std::nullopt, std::nullopt));
  BottleneckLink::Config config;
  config.capacity = DataRate::BitsPerSec(500000);
  // At 500 kbps, 60 ms of queue is 3,750 B, about three packets, and one packet takes 19.2 ms to
  // send.
  config.queue_limit = TimeDelta::Millis(60);  // A short queue: startup overflows it.
  BottleneckLink link(&controller, config);
  bool saw_recovery = false;
  bool left_recovery = false;
  DataSize smallest_window = DataSize::PlusInfinity();
  DataSize largest_window;
  link.RunUntil(Timestamp::Millis(10000), [&](Timestamp) {
    if (controller.recovery_state() != BbrNetworkController::kNotInRecovery) saw_recovery = true;
    // Counts only after recovery was seen, since the controller also starts out of recovery.
    if (saw_recovery && controller.recovery_state() == BbrNetworkController::kNotInRecovery) left_recovery = true;
    smallest_window = std::min(smallest_window, controller.GetCongestionWindow());
    largest_window = std::max(largest_window, controller.GetCongestionWindow());
  });
  EXPECT_TRUE(saw_recovery);
  EXPECT_TRUE(left_recovery);
  // The floor matters on this link: 50 ms at 500 kbps is only 3,125 B, less than the 5,840 B
  // minimum window.
  EXPECT_GE(smallest_window, BbrNetworkController::kMinCongestionWindow);
  EXPECT_LE(largest_window, BbrNetworkController::kMaxCongestionWindow);
  EXPECT_NEAR(500000, controller.BestBandwidth().bps(), 60000);
}

TEST(BbrNetworkControllerTest, NetworkDownAndUpStartsOverButKeepsTheFilters) {
  BbrNetworkController controller(SettingsWith(std::nullopt, std::nullopt));
  BottleneckLink link(&controller, BottleneckLink::Config());
  link.RunUntil(Timestamp::Millis(5000));
  // The run has to have left startup, or the checks below for a return to it would prove nothing.
  ASSERT_EQ(BbrNetworkController::kProbeBandwidth, controller.mode());
  const DataRate best = controller.BestBandwidth();
  const ControlDecision update = controller.OnNetworkUpDown(Timestamp::Millis(5000));
  EXPECT_EQ(BbrNetworkController::kStartup, controller.mode());
  EXPECT_EQ(0, controller.round_trip_count());
  EXPECT_FALSE(controller.is_at_full_bandwidth());
  // The kept maximum also means the decision after the restart rests on measured bandwidth, not on
  // the default.
  EXPECT_EQ(best, controller.BestBandwidth());
  ASSERT_TRUE(update.target_rate);
  EXPECT_GT(update.target_rate->target_rate.bps(), 0);
}

}  // namespace
}  // namespace webrtc
