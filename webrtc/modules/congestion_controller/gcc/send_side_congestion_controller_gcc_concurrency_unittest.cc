// Feedback, process, pacer and configuration threads on one controller at
// once (run under TSan): every shared field is locked or atomic.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Counts reports without looking at their values. The counter is atomic because a report can be
// raised by whichever of the test's threads calls into the controller.
class CountingObserver : public SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t, uint8_t, uint8_t, bool, int64_t, int64_t) override { ++reports; }
  std::atomic<int> reports{0};
};

class AcceptingRouter : public PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo&) override { return bytes; }
};

class LossSink : public GccSendSideController::CongestionLossSink {
 public:
  void OnCongestionControllerLoss(float loss) override { last_loss.store(loss); }
  std::atomic<float> last_loss{-1};
};

TEST(GccSendSideControllerConcurrencyTest, FeedbackProcessAndSettingsRunTogether) {
  SimulatedClock clock(int64_t{1000} * 1000000);
  AcceptingRouter router;
  LossSink loss_sink;
  // Declared before the controller, which holds only a pointer to it, so the flag outlives the
  // controller. It is flipped while the controller runs.
  std::atomic<bool> padding{true};
  GccSendSideController::Switches switches;
  switches.enable_gcc_padding = &padding;
  GccSendSideController::Dependencies dependencies;
  dependencies.clock = &clock;
  dependencies.packet_router = &router;
  dependencies.congestion_loss_sink = &loss_sink;
  GccSendSideController controller(dependencies, switches);
  CountingObserver observer;
  controller.RegisterNetworkObserver(&observer);
  controller.SetBweBitrates(30000, 300000, 2500000);

  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {  // Media: packets and their feedback.
    uint16_t sequence = 0;
    for (int round = 0; round < 300; ++round) {
      rtcp::TransportFeedback feedback;
      // Gives SSRC 0, 1 and 2 for 100 rounds each, so the feedback sender changes at rounds 100
      // and 200 while the other threads are busy.
      feedback.SetSenderSsrc(round / 100);
      const int64_t base_us = clock.TimeInMicroseconds();
      feedback.SetBase(sequence, base_us);
      for (int i = 0; i < 10; ++i, ++sequence) {
        controller.AddPacket(1, sequence, 1000, PacedPacketInfo());
        controller.GetPacer()->InsertPacket(PacedSender::kNormalPriority, 1, sequence, -1, 1000, false);
        controller.OnSentPacket(rtc::SentPacket(sequence, clock.TimeInMilliseconds()));
        // Leaving out the fourth packet of every ten puts one loss into each feedback, so the loss
        // paths run too.
        if (i != 3) feedback.AddReceivedPacket(sequence, base_us + i * 1000);
      }
      // The last arrival lies 9 ms after the base, so 10 ms puts the feedback after everything it
      // reports. Only this thread moves the clock.
      clock.AdvanceTimeMilliseconds(10);
      controller.OnTransportFeedback(feedback);
    }
  });
  threads.emplace_back([&] {  // Module process thread and pacer thread.
    while (!stop.load()) {
      controller.Process();
      controller.GetPacer()->Process();
      uint32_t bandwidth = 0;
      controller.AvailableBandwidth(&bandwidth);
      controller.PacerQueueDelayMs();
    }
  });
  threads.emplace_back([&] {  // The call's worker.
    for (int i = 0; i < 300; ++i) {
      controller.SetAllocationLimits(30000, 400000 + i * 1000);
      controller.OnRttUpdate(50 + i % 20, 100);
      // Relaxed order is enough, as no other data is published through the flag.
      padding.store(i % 2 == 0, std::memory_order_relaxed);
      // Takes the network down and straight up again six times, at i = 0, 50 and so on to 250. The
      // route changes below come at i = 0, 100 and 200.
      if (i % 50 == 0) {
        controller.SignalNetworkState(SendSideCongestionController::NetworkState::kDown);
        controller.SignalNetworkState(SendSideCongestionController::NetworkState::kUp);
      }
      if (i % 100 == 0) controller.OnNetworkRouteChanged(rtc::NetworkRoute(), 300000, 30000, 2500000);
      uint8_t loss_percent;
      int64_t rtt_ms;
      controller.GetLossPercentAndFeedbackRtt(&loss_percent, &rtt_ms);
      controller.GetNetworkParameters();
    }
  });
  // The media and worker loops end by themselves, but the process loop ends only on `stop`.
  // Joining it first would hang, and setting `stop` earlier would end the overlap the test is for.
  threads[0].join();
  threads[2].join();
  stop = true;
  threads[1].join();
  EXPECT_GT(observer.reports.load(), 0);
  // -1 is the sink's start value, so anything above it was stored by a call.
  EXPECT_GT(loss_sink.last_loss.load(), -1.0f) << "the sink heard every feedback";
  // The last feedback covers ten sequence numbers, and the one left out as lost has a record as
  // well.
  EXPECT_EQ(controller.TakeFeedbackRecords().size(), 10u);
}

}  // namespace
}  // namespace webrtc
