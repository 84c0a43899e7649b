#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"

#include <gtest/gtest.h>

#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

struct Change {
  uint32_t bitrate_bps;
  uint8_t fraction_loss;
  int64_t rtt_ms;
  bool operator==(const Change& other) const {
    return bitrate_bps == other.bitrate_bps && fraction_loss == other.fraction_loss && rtt_ms == other.rtt_ms;
  }
};

class RecordingObserver : public BitrateControllerImpl::Observer, public BitrateControllerImpl::ReportedLossSink {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t fraction_loss, int64_t rtt_ms) override {
    changes_.push_back({bitrate_bps, fraction_loss, rtt_ms});
  }
  void OnBitrateControllerLoss(float loss) override { losses_.push_back(loss); }

  std::vector<Change> changes_;
  std::vector<float> losses_;
};

RTCPReportBlock Block(uint32_t source_ssrc, uint32_t extended_highest_sequence_number, uint8_t fraction_lost) {
  RTCPReportBlock block;
  block.source_ssrc = source_ssrc;
  block.extended_highest_sequence_number = extended_highest_sequence_number;
  block.fraction_lost = fraction_lost;
  return block;
}

class BitrateControllerImplTest : public ::testing::Test {
 protected:
  BitrateControllerImplTest() { controller_.SetBitrates(300000, 30000, 2000000); }

  SimulatedClock clock_{1000000000};
  RecordingObserver observer_;
  LossBasedEstimatorImpl loss_estimator_;
  BitrateControllerImpl controller_{&clock_, &observer_, &loss_estimator_, &observer_, {}};
};

TEST_F(BitrateControllerImplTest, ObserverHearsEachChangeOnce) {
  ASSERT_EQ(1u, observer_.changes_.size());
  EXPECT_EQ((Change{300000, 0, 0}), observer_.changes_[0]);
  controller_.SetStartBitrate(300000);
  EXPECT_EQ(1u, observer_.changes_.size());
  controller_.SetReservedBitrate(100000);
  EXPECT_EQ((Change{200000, 0, 0}), observer_.changes_.back());
  controller_.SetReservedBitrate(290000);  // Never below the configured minimum.
  EXPECT_EQ((Change{30000, 0, 0}), observer_.changes_.back());
  uint32_t available = 0;
  ASSERT_TRUE(controller_.AvailableBandwidth(&available));
  EXPECT_EQ(30000u, available);
}

TEST_F(BitrateControllerImplTest, ReceiverReportsAggregateThePacketsOfEachStream) {
  auto rtcp = controller_.CreateRtcpBandwidthObserver();
  const int64_t now_ms = clock_.TimeInMilliseconds();
  // First reports only set the starting numbers.
  rtcp->OnReceivedRtcpReceiverReport({Block(1, 1000, 0), Block(2, 5000, 0)}, 50, now_ms);
  EXPECT_EQ(std::vector<float>{0.0f}, observer_.losses_);
  EXPECT_EQ(50, observer_.changes_.back().rtt_ms);
  // 30 packets at 25/256 and 10 at 128/256: (750 + 1280 + 20) / 40 = 51.
  rtcp->OnReceivedRtcpReceiverReport({Block(1, 1030, 25), Block(2, 5010, 128)}, 50, now_ms + 1000);
  ASSERT_EQ(2u, observer_.losses_.size());
  EXPECT_FLOAT_EQ(51.0f / 255.0f, observer_.losses_[1]);
  // Handed out as the receivers' fraction; changes are judged by the loss
  // that drives the estimate, still 0 here.
  uint32_t bitrate_bps = 0;
  uint8_t fraction_loss = 0;
  int64_t rtt_ms = 0;
  EXPECT_FALSE(controller_.GetNetworkParameters(&bitrate_bps, &fraction_loss, &rtt_ms));
  EXPECT_EQ(51, fraction_loss);
}

TEST_F(BitrateControllerImplTest, ABlockGoingBackwardsCountsNoPacketsAndTheNextCountsFromIt) {
  kiv_test::CapturingLogSink log;
  auto rtcp = controller_.CreateRtcpBandwidthObserver();
  const int64_t now_ms = clock_.TimeInMilliseconds();
  rtcp->OnReceivedRtcpReceiverReport({Block(1, 1000, 0), Block(2, 5000, 0)}, 50, now_ms);
  // Stream 1 goes back 100 (a receiver that restarted, or wrapped at 16
  // bits); stream 2's 40 packets at 64/256 still count in full.
  rtcp->OnReceivedRtcpReceiverReport({Block(1, 900, 200), Block(2, 5040, 64)}, 80, now_ms + 1000);
  EXPECT_EQ(1, log.Count("Implausible congestion feedback: a report block whose extended highest sequence "
                         "number goes back"));
  ASSERT_EQ(2u, observer_.losses_.size());
  EXPECT_FLOAT_EQ(64.0f / 255.0f, observer_.losses_[1]);
  // From 900 on: 30 packets at 0.
  rtcp->OnReceivedRtcpReceiverReport({Block(1, 930, 0)}, 80, now_ms + 2000);
  ASSERT_EQ(3u, observer_.losses_.size());
  EXPECT_FLOAT_EQ(0.0f, observer_.losses_[2]);
  rtcp->OnReceivedRtcpReceiverReport({}, 80, now_ms + 3000);  // No blocks: nothing.
  EXPECT_EQ(3u, observer_.losses_.size());
}

// A server that sends feedback no receiver can mean, every 100 ms for 30 s
// beside the process ticks: the estimate stays within the configured 30 to
// 2000 kbit/s, one line in 10 s says so, and the estimation goes on: clean
// reports afterwards raise the estimate again.
TEST_F(BitrateControllerImplTest, HostileFeedbackKeepsTheEstimateWithinItsLimits) {
  struct Case {
    const char* name;
    uint32_t remb_bps;  // 0: none sent (but for the REMB of 0)
    bool remb_sent;
    uint8_t fraction_lost;
    bool sequence_goes_back;  // every other report
  };
  // A REMB of 2^40 bit/s reaches the controller as the largest 32-bit value
  // (the RTCP receiver saturates it).
  const Case cases[] = {
      {"remb 0", 0, true, 0, false},
      {"remb 2^40", 0xFFFFFFFFu, true, 0, false},
      {"fraction lost 255", 0, false, 255, false},
      {"sequence goes back", 0, false, 0, true},
      {"all at once", 0xFFFFFFFFu, true, 255, true},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    SimulatedClock clock(1000000000);
    RecordingObserver observer;
    BitrateControllerImpl controller(&clock, &observer, nullptr, &observer, {});
    controller.SetBitrates(300000, 30000, 2000000);
    auto rtcp = controller.CreateRtcpBandwidthObserver();
    uint32_t sequence = 1000;
    for (int ms = 0; ms < 30000; ms += 25) {
      if (ms % 100 == 0) {
        if (c.remb_sent) rtcp->OnReceivedEstimatedBitrate(c.remb_bps);
        sequence += 50;
        const uint32_t reported = c.sequence_goes_back && ms % 200 == 0 ? sequence - 40000 : sequence;
        rtcp->OnReceivedRtcpReceiverReport({Block(7, reported, c.fraction_lost)}, 30, clock.TimeInMilliseconds());
      }
      controller.Process();
      clock.AdvanceTimeMilliseconds(25);
    }
    ASSERT_FALSE(observer.changes_.empty()) << c.name;
    for (const Change& change : observer.changes_) {
      EXPECT_GE(change.bitrate_bps, 30000u) << c.name;
      EXPECT_LE(change.bitrate_bps, 2000000u) << c.name;
    }
    const int lines = log.Count("Implausible congestion feedback");
    EXPECT_GE(lines, 1) << c.name;
    EXPECT_LE(lines, 3) << c.name;  // the first at once, then one in each later 10 s
    // The call goes on: clean reports for 10 s more raise the estimate.
    const uint32_t before = observer.changes_.back().bitrate_bps;
    for (int ms = 0; ms < 10000; ms += 25) {
      if (ms % 100 == 0) {
        sequence += 50;
        rtcp->OnReceivedRtcpReceiverReport({Block(7, sequence, 0)}, 30, clock.TimeInMilliseconds());
      }
      controller.Process();
      clock.AdvanceTimeMilliseconds(25);
    }
    const uint32_t after = observer.changes_.back().bitrate_bps;
    EXPECT_TRUE(after > before || after == 2000000u) << c.name << " " << before << " " << after;
  }
}

TEST_F(BitrateControllerImplTest, ReportsOfBillionsOfPacketsDoNotOverflow) {
  auto rtcp = controller_.CreateRtcpBandwidthObserver();
  const int64_t now_ms = clock_.TimeInMilliseconds();
  rtcp->OnReceivedRtcpReceiverReport({Block(1, 0, 0), Block(2, 0, 0)}, 50, now_ms);
  for (int i = 1; i <= 3; ++i)
    rtcp->OnReceivedRtcpReceiverReport({Block(1, 0xFFFFFFF0u, 255), Block(2, 0xFFFFFFF0u, 255)}, 50,
                                       now_ms + i * 1000);
  uint32_t bitrate_bps = 0;
  uint8_t fraction_loss = 0;
  int64_t rtt_ms = 0;
  controller_.GetNetworkParameters(&bitrate_bps, &fraction_loss, &rtt_ms);
  EXPECT_EQ(255, fraction_loss);
}

TEST_F(BitrateControllerImplTest, ReceiverEstimateIsForgottenAfterSixtySeconds) {
  controller_.CreateRtcpBandwidthObserver()->OnReceivedEstimatedBitrate(700000);
  clock_.AdvanceTimeMilliseconds(60000);
  EXPECT_EQ(700000u, controller_.LastReceiverEstimateBps());
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(0u, controller_.LastReceiverEstimateBps());
  EXPECT_EQ(300000u, observer_.changes_.back().bitrate_bps);  // A REMB does not limit the estimate.
}

TEST_F(BitrateControllerImplTest, ProcessRunsEveryTwentyFiveMilliseconds) {
  EXPECT_EQ(25, controller_.TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(10);
  EXPECT_EQ(15, controller_.TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(40);
  EXPECT_EQ(0, controller_.TimeUntilNextProcess());
  controller_.Process();
  EXPECT_EQ(25, controller_.TimeUntilNextProcess());
}

TEST_F(BitrateControllerImplTest, ResetStartsAFreshEstimation) {
  controller_.OnDelayEstimate(true, false, 100000);
  EXPECT_EQ(100000u, observer_.changes_.back().bitrate_bps);
  controller_.ResetBitrates(500000, 30000, 2000000);  // The delay-based cap is gone.
  EXPECT_EQ(500000u, observer_.changes_.back().bitrate_bps);
  controller_.OnDelayEstimate(true, true, 800000);  // A probe result becomes the estimate.
  EXPECT_EQ(800000u, observer_.changes_.back().bitrate_bps);
  controller_.OnDelayEstimate(false, true, 100000);  // Not updated: ignored.
  EXPECT_EQ(800000u, observer_.changes_.back().bitrate_bps);
}

// A loss-free call: 100 video packets a second and a receiver report a
// second, with transport-wide feedback of each 100 ms later or without.
enum class Feedback {
  kMeasured,     // the feedback reaches the loss-based estimator
  kUnmeasured,   // the feedback feeds its loss in, but no estimator measures it
  kReportsOnly,  // no transport-wide feedback: the server sends receiver reports
};

uint32_t EstimateAfterTenLossFreeSeconds(Feedback feedback_kind) {
  rtc::ScopedFakeClock fake_clock;
  fake_clock.SetTimeNanos(10000 * 1000000LL);
  SimulatedClock clock(10000 * 1000);
  LossBasedEstimatorImpl estimator;
  LossBasedEstimatorImpl* loss_estimator = feedback_kind == Feedback::kMeasured ? &estimator : nullptr;
  BitrateControllerImpl controller(&clock, nullptr, loss_estimator, nullptr, {});
  controller.SetBitrates(300000, 30000, 2000000);
  auto rtcp = controller.CreateRtcpBandwidthObserver();
  uint16_t sent = 0;
  for (int ms = 0; ms < 10000; ms += 25) {
    if (ms % 100 == 0) {
      rtcp::TransportFeedback feedback;
      feedback.SetBase(sent, clock.TimeInMicroseconds());
      for (int i = 0; i < 10; ++i, ++sent) {
        if (loss_estimator) {
          LossBasedSentPacket packet;
          packet.transport_sequence_number = sent;
          packet.rtp_sequence_number = sent;
          packet.ssrc = 1;
          packet.send_time_ms = rtc::TimeMillis() - 100;
          packet.payload_bytes = 1000;
          loss_estimator->LossBasedEstimatorOnPacketSent(packet);
        }
        EXPECT_TRUE(feedback.AddReceivedPacket(sent, clock.TimeInMicroseconds() + i * 1000));
      }
      if (feedback_kind != Feedback::kReportsOnly) {
        controller.OnTransportFeedback(feedback);
        controller.SetLossFraction(0);
      }
    }
    if (ms % 1000 == 0) rtcp->OnReceivedRtcpReceiverReport({Block(1, sent, 0)}, 20, clock.TimeInMilliseconds());
    controller.Process();
    clock.AdvanceTimeMilliseconds(25);
    fake_clock.AdvanceTimeMillis(25);
  }
  uint32_t bitrate = 0;
  EXPECT_TRUE(controller.AvailableBandwidth(&bitrate));
  return bitrate;
}

// Past the start phase the estimate rises on the loss the estimator
// measures; where transport-wide feedback comes but nothing measures it,
// each tick holds. Without that feedback the receiver reports' loss drives
// the rule: holding for a measurement that never comes kept a call through
// such a server at its start bitrate for good.
TEST(BitrateControllerImplLossTest, TheEstimateRisesOnTheLossOfWhateverFeedbackComes) {
  // About 16 % every 2 s from the 300 kbit/s the start phase holds.
  EXPECT_GT(EstimateAfterTenLossFreeSeconds(Feedback::kMeasured), 450000u);
  EXPECT_EQ(300000u, EstimateAfterTenLossFreeSeconds(Feedback::kUnmeasured));
  // 16 % a second over the last second's lowest, from the end of the start
  // phase 2 s after the first report: 300,000 x 1.16^8 and the 1000s.
  const uint32_t reports_only = EstimateAfterTenLossFreeSeconds(Feedback::kReportsOnly);
  EXPECT_GT(reports_only, 950000u);
  EXPECT_LT(reports_only, 1150000u);
}

TEST(BitrateControllerImplFeedbackTest, ForwardsAtMostSixHundredReceivedNumbers) {
  rtc::ScopedFakeClock fake_clock;
  fake_clock.SetTimeNanos(10000 * 1000000LL);
  SimulatedClock clock(10000 * 1000);
  LossBasedEstimatorImpl loss_estimator;
  BitrateControllerImpl controller(&clock, nullptr, &loss_estimator, nullptr, {});
  float rate = 0;
  loss_estimator.GetRate(&rate);
  loss_estimator.OnFeedback(nullptr, 0, 10000);

  rtcp::TransportFeedback feedback;
  feedback.SetBase(0, 0);
  for (uint16_t i = 0; i < 700; ++i) {
    LossBasedSentPacket packet;
    packet.transport_sequence_number = i;
    packet.rtp_sequence_number = i;
    packet.ssrc = 1;
    packet.send_time_ms = 10000;
    packet.payload_bytes = 1000;
    loss_estimator.LossBasedEstimatorOnPacketSent(packet);
    ASSERT_TRUE(feedback.AddReceivedPacket(i, i * 1000));
  }
  kiv_test::CapturingLogSink log;
  fake_clock.AdvanceTimeMillis(2000);
  controller.OnTransportFeedback(feedback);
  EXPECT_EQ(1, log.Count("feedback count too large！"));
  // The last 100 were not forwarded: they count as lost.
  ASSERT_EQ(0, loss_estimator.GetRate(&rate));
  EXPECT_FLOAT_EQ(100.0f / 700.0f, rate);
}

}  // namespace
}  // namespace webrtc
