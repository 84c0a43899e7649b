/*
 * Drives one controller through its public calls on a fake clock and checks what reaches the
 * network observer, the log and the process thread. The fixture owns the clock, a router that
 * accepts every packet, the loss estimator and the observer, and the controller borrows them. Time
 * moves only when a test advances it, so timeouts and pass counts are exact. Reports pile up in
 * the observer over a whole test, so the expected sizes count from the fixture's start. Steps that
 * leave no report are checked by counting log lines, whose text therefore has to match the
 * controller's exactly.
 */
#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"

namespace webrtc {
namespace {

struct Report {
  uint32_t bitrate_bps;
  uint8_t congestion;
  uint8_t background;
  int64_t rtt_ms;
};

class RecordingObserver : public SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t congestion, uint8_t background, bool /*congested*/,
                        int64_t rtt_ms, int64_t /*probing_interval_ms*/) override {
    reports.push_back({bitrate_bps, congestion, background, rtt_ms});
  }
  // In order of arrival and never cleared, so a test sees both how many reports came and what the
  // latest one said.
  std::vector<Report> reports;
};

class AcceptingRouter : public PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo&) override { return bytes; }
};

class GccSendSideControllerTest : public ::testing::Test {
 protected:
  GccSendSideControllerTest() { Build(GccSendSideController::Switches()); }

  // Replaces the controller with a fresh one under other switches. The router, loss estimator,
  // observer and sequence counter carry over from the previous controller.
  void Build(const GccSendSideController::Switches& switches) {
    GccSendSideController::Dependencies dependencies;
    dependencies.clock = clock_;
    dependencies.packet_router = &router_;
    dependencies.loss_estimator = &loss_estimator_;
    // Destroys the old controller before the new one is built. Assignment alone would construct
    // the new one first, and both would exist at once on the same router and loss estimator.
    controller_.reset();
    controller_ = std::make_unique<GccSendSideController>(dependencies, switches);
    controller_->RegisterNetworkObserver(&observer_);
  }

  void AdvanceMs(int64_t ms) { fake_clock_.AdvanceTimeMillis(ms); }

  // Sends `count` packets of 1200 bytes 10 ms apart and acknowledges them
  // 50 ms after each left, in one feedback from `sender_ssrc`.
  void SendAndAcknowledge(int count, uint32_t sender_ssrc = 1) {
    rtcp::TransportFeedback feedback;
    feedback.SetSenderSsrc(sender_ssrc);
    // Taken before the loop moves the clock. Packet i leaves i x 10 ms from now and arrives at
    // this time plus i x 10 ms, so every packet takes exactly 50 ms.
    const int64_t first_arrival_us = (clock_->TimeInMilliseconds() + 50) * 1000;
    feedback.SetBase(next_sequence_number_, first_arrival_us);
    for (int i = 0; i < count; ++i) {
      const uint16_t number = next_sequence_number_++;
      controller_->AddPacket(1234, number, 1200, PacedPacketInfo());
      controller_->OnSentPacket(rtc::SentPacket(number, clock_->TimeInMilliseconds()));
      EXPECT_TRUE(feedback.AddReceivedPacket(number, first_arrival_us + i * 10000));
      AdvanceMs(10);
    }
    // Puts the feedback after the last arrival. For ten packets the loop takes 100 ms and this 50
    // ms, while the last arrival is at 140 ms; a call with ten packets thus uses up 150 ms.
    AdvanceMs(50);
    controller_->OnTransportFeedback(feedback);
  }

  rtc::ScopedFakeClock fake_clock_{int64_t{1000000} * 1000000};  // 1000 s: times of 0 mean "never".
  const Clock* const clock_ = Clock::GetRealTimeClock();
  AcceptingRouter router_;
  LossBasedEstimatorImpl loss_estimator_;
  RecordingObserver observer_;
  // Declared after the clock, router, estimator and observer it points to, so it is destroyed
  // before them.
  std::unique_ptr<GccSendSideController> controller_;
  // Runs on across calls, so successive feedbacks cover consecutive numbers.
  uint16_t next_sequence_number_ = 1;
};

TEST_F(GccSendSideControllerTest, NetworkDownReportsZeroOnceAndNoQueueDelay) {
  controller_->SetBweBitrates(30000, 300000, 2500000);
  ASSERT_EQ(observer_.reports.size(), 1u);
  EXPECT_EQ(observer_.reports.back().bitrate_bps, 300000u);
  // Nothing calls the pacer's own Process in this test, so the packet stays queued and its delay
  // grows with the clock to 100 ms.
  controller_->GetPacer()->InsertPacket(PacedSender::kNormalPriority, 1, 1, clock_->TimeInMilliseconds(), 1200, false);
  AdvanceMs(100);
  EXPECT_EQ(controller_->PacerQueueDelayMs(), 100);

  controller_->SignalNetworkState(SendSideCongestionController::NetworkState::kDown);
  // Two passes 25 ms apart follow the state change, yet only one report is added to the first:
  // zero is reported on the change and not again on each pass.
  controller_->Process();
  AdvanceMs(25);
  controller_->Process();
  ASSERT_EQ(observer_.reports.size(), 2u);
  EXPECT_EQ(observer_.reports.back().bitrate_bps, 0u);
  // The packet is still queued, but a network that is down reports no delay.
  EXPECT_EQ(controller_->PacerQueueDelayMs(), 0);

  // The report comes from the state change itself, with no Process call between, and carries the
  // bitrate from before the network went down.
  controller_->SignalNetworkState(SendSideCongestionController::NetworkState::kUp);
  ASSERT_EQ(observer_.reports.size(), 3u);
  EXPECT_EQ(observer_.reports.back().bitrate_bps, 300000u);
}

// A call that has had no feedback and no estimate input (a subscription's)
// comes to Process only for the end of its start probing round and its 5 s
// summary, which come as they came on the 25 ms passes; its first transport
// feedback or RTCP estimate wakes its thread onto the 25 ms passes, once.
// Packets it sends do not (their thread holds the pacer thread's lock).
TEST_F(GccSendSideControllerTest, CallThatSendsNothingComesInForItsProbingRoundAndSummaryOnly) {
  struct Case {
    const char* name;
    std::function<void(GccSendSideController*)> input;
  };
  // Each input is one way for estimate data to come in, and each must wake the thread by itself.
  const Case cases[] = {
      {"transport feedback", [](GccSendSideController* c) {
         // A packet sent and its feedback.
         c->AddPacket(1234, 1, 1200, PacedPacketInfo());
         rtcp::TransportFeedback feedback;
         feedback.SetSenderSsrc(1);
         feedback.SetBase(1, 1000000);
         feedback.AddReceivedPacket(1, 1000000);
         c->OnTransportFeedback(feedback);
       }},
      {"a receiver report", [](GccSendSideController* c) {
         RTCPReportBlock block;
         block.source_ssrc = 1234;
         c->GetBandwidthObserver()->OnReceivedRtcpReceiverReport({block}, 50, 0);
       }},
      {"an RTCP estimate", [](GccSendSideController* c) {
         c->GetBandwidthObserver()->OnReceivedEstimatedBitrate(500000);
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A fresh controller for each case, since the input of the case before has already moved the
    // old one onto the 25 ms passes.
    Build(GccSendSideController::Switches());
    test::RecordingProcessThread thread;
    controller_->ProcessThreadAttached(&thread);
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    controller_->SetBweBitrates(30000, 300000, 2500000);  // The start probes.
    EXPECT_EQ(1u, thread.woken.size()) << "the probing round's end moved";
    int passes = 0;
    // Plays the process thread for 20 s in 1 ms steps, calling Process only when the controller
    // says it is due.
    for (int ms = 0; ms < 20000; ++ms) {
      if (controller_->TimeUntilNextProcess() <= 0) {
        controller_->Process();
        ++passes;
      }
      AdvanceMs(1);
    }
    EXPECT_EQ(1, log.Count("kWaitingForProbingResult: timeout"));
    EXPECT_EQ(3, log.Count("SendSideBWE, ack bps:"));
    // One pass for the probing timeout and three for the summaries. Passes every 25 ms would have
    // made 800.
    EXPECT_EQ(4, passes);
    controller_->AddPacket(4321, 9, 1200, PacedPacketInfo());
    EXPECT_EQ(1u, thread.woken.size()) << "a sent packet does not wake it";
    test.input(controller_.get());
    // The same input again: the count of two below is one wake from the probing round and one from
    // the first input, with none from the repeat.
    test.input(controller_.get());
    EXPECT_EQ(2u, thread.woken.size()) << "woken once";
    controller_->Process();
    // The controller now asks for a pass within 25 ms, and is due exactly when that time is up.
    EXPECT_LE(controller_->TimeUntilNextProcess(), 25);
    AdvanceMs(25);
    EXPECT_EQ(0, controller_->TimeUntilNextProcess());
    // `thread` ends with this loop body but the controller lives on until the next Build, so it
    // has to let go of the thread here.
    controller_->ProcessThreadAttached(nullptr);
  }
}

TEST_F(GccSendSideControllerTest, PacerQueueAboveTwoSecondsReportsZero) {
  controller_->SetBweBitrates(30000, 300000, 2500000);
  // 300 kbps x 2.5 pacing: 240,000 bytes take 2560 ms.
  for (uint16_t i = 0; i < 200; ++i) {
    controller_->GetPacer()->InsertPacket(PacedSender::kNormalPriority, 1, i, clock_->TimeInMilliseconds(), 1200,
                                          false);
  }
  // The first report came from setting the bitrates. This pass sees the long queue and adds the
  // second.
  controller_->Process();
  ASSERT_EQ(observer_.reports.size(), 2u);
  EXPECT_EQ(observer_.reports.back().bitrate_bps, 0u);
  uint32_t available = 0;
  EXPECT_TRUE(controller_->AvailableBandwidth(&available));
  EXPECT_EQ(available, 300000u) << "the estimate itself is unchanged";
}

TEST_F(GccSendSideControllerTest, ClampsTheCallsBitratesToTheProcessWideMinimum) {
  // All three values, the maximum included, lie below the 10,000 bps floor, so the start bitrate
  // of 2000 is reported as 10,000.
  controller_->SetBweBitrates(1000, 2000, 3000);
  ASSERT_EQ(observer_.reports.size(), 1u);
  EXPECT_EQ(observer_.reports.back().bitrate_bps, 10000u);
}

TEST_F(GccSendSideControllerTest, PaddingCapStopsAfterThirtyHighSecondsAndReturnsAtALowEstimate) {
  kiv_test::CapturingLogSink log;
  controller_->SetAllocationLimits(0, 400000);
  // The cap on the estimate is twice the padding limit: 2 x 400,000 = 800,000. The 2 Mbps route
  // below runs into it.
  EXPECT_TRUE(log.Contains("max_padding_bps_  400000 max_bwe_bps_ 800000"));
  // One feedback at a low estimate first: padding never stops before one.
  controller_->SetBweBitrates(30000, 500000, 5000000);
  SendAndAcknowledge(10);
  controller_->OnNetworkRouteChanged(rtc::NetworkRoute(), 2000000, 30000, 5000000);
  ASSERT_FALSE(observer_.reports.empty());
  EXPECT_EQ(observer_.reports.back().bitrate_bps, 800000u) << "the raw 2 Mbps is capped";

  // Each round lasts 1000 ms, 150 of them inside SendAndAcknowledge, so 32 rounds go past thirty
  // seconds with the estimate held high.
  for (int second = 0; second <= 31; ++second) {
    SendAndAcknowledge(10);
    controller_->Process();
    AdvanceMs(1000 - 150);
  }
  // A count of one shows that the line is written on the change of status and not in every later
  // round.
  EXPECT_EQ(log.Count("padding_status stop_padding 300000"), 1);
  EXPECT_EQ(log.Count("padding_status start_padding"), 0);

  // Brings the estimate down to 500,000. The feedback that follows turns padding on again at the
  // full 400,000 limit.
  controller_->OnNetworkRouteChanged(rtc::NetworkRoute(), 500000, 30000, 5000000);
  SendAndAcknowledge(10);
  EXPECT_EQ(log.Count("padding_status start_padding 400000q_delay_status 0"), 1);
}

TEST_F(GccSendSideControllerTest, WithPaddingSwitchedOffEveryPaddingLimitIsZero) {
  std::atomic<bool> padding{false};
  GccSendSideController::Switches switches;
  switches.enable_gcc_padding = &padding;
  Build(switches);
  kiv_test::CapturingLogSink log;
  controller_->SetAllocationLimits(0, 400000);
  // The switch takes away the padding but not the cap, which still comes from the 400,000 passed
  // in.
  EXPECT_TRUE(log.Contains("max_padding_bps_  0 max_bwe_bps_ 800000"));
  controller_->SetBweBitrates(30000, 500000, 5000000);
  SendAndAcknowledge(10);
  controller_->OnNetworkRouteChanged(rtc::NetworkRoute(), 2000000, 30000, 5000000);
  for (int second = 0; second <= 31; ++second) {
    SendAndAcknowledge(10);
    controller_->Process();
    AdvanceMs(850);
  }
  // The stop is still decided and logged once, as with padding on, but with a limit of 0.
  EXPECT_EQ(log.Count("padding_status stop_padding 0"), 1);
}

TEST_F(GccSendSideControllerTest, LongFeedbackIsCutOnceForTheLossEstimator) {
  kiv_test::CapturingLogSink log;
  controller_->SetBweBitrates(30000, 300000, 2500000);
  rtcp::TransportFeedback feedback;
  feedback.SetSenderSsrc(1);
  feedback.SetBase(1, 1000000);
  // None of these packets was announced with AddPacket, so the cut goes by the numbers the
  // feedback covers and not by the packets known as sent.
  for (uint16_t i = 1; i <= 700; ++i) ASSERT_TRUE(feedback.AddReceivedPacket(i, 1000000 + i * 100));
  controller_->OnTransportFeedback(feedback);
  EXPECT_EQ(log.Count("feedback count too large！"), 1);

  rtcp::TransportFeedback short_feedback;
  short_feedback.SetSenderSsrc(1);
  short_feedback.SetBase(701, 2000000);
  for (uint16_t i = 701; i <= 1299; ++i) ASSERT_TRUE(short_feedback.AddReceivedPacket(i, 2000000 + i * 100));
  controller_->OnTransportFeedback(short_feedback);
  EXPECT_EQ(log.Count("feedback count too large！"), 1) << "599 numbers pass whole";
}

TEST_F(GccSendSideControllerTest, NewFeedbackSenderRebuildsTheEstimatorsOncePerChange) {
  kiv_test::CapturingLogSink log;
  controller_->SetBweBitrates(30000, 300000, 2500000);
  SendAndAcknowledge(5, 7);
  SendAndAcknowledge(5, 7);
  SendAndAcknowledge(5, 8);
  // The first sender counts as a change too, so 7 gives one reset on its first feedback and none
  // on its second.
  EXPECT_EQ(log.Count("SendSideBWE, reset, sender ssrc:7"), 1);
  EXPECT_EQ(log.Count("SendSideBWE, reset, sender ssrc:8"), 1);
}

TEST_F(GccSendSideControllerTest, LossPercentAndFeedbackRttBeforeAndAfterFeedback) {
  uint8_t loss_percent = 0;
  int64_t rtt_ms = 0;
  controller_->GetLossPercentAndFeedbackRtt(&loss_percent, &rtt_ms);
  EXPECT_EQ(loss_percent, 255);
  EXPECT_EQ(rtt_ms, -1);
  controller_->SetBweBitrates(30000, 300000, 2500000);
  SendAndAcknowledge(5);
  controller_->GetLossPercentAndFeedbackRtt(&loss_percent, &rtt_ms);
  EXPECT_EQ(loss_percent, 255) << "only the new mode computes it";
  // The feedback is handed over 100 ms after the first packet left and 60 ms after the last, so 50
  // is a loose lower bound.
  EXPECT_GE(rtt_ms, 50);
  EXPECT_EQ(controller_->TakeFeedbackRecords().size(), 5u);
  EXPECT_EQ(controller_->GetRembBitrate(), 0u);
  EXPECT_EQ(controller_->GetTransportFeedbackObserver(), controller_.get());
}

TEST_F(GccSendSideControllerTest, DeregisteredObserverHearsNothing) {
  // There is at most one observer, so the argument need not match: passing null still removes the
  // registered one.
  controller_->DeRegisterNetworkObserver(nullptr);
  controller_->SetBweBitrates(30000, 300000, 2500000);
  EXPECT_TRUE(observer_.reports.empty());
}

}  // namespace
}  // namespace webrtc
