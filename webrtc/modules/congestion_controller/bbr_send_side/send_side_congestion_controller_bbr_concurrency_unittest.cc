// The BBR send side called from the threads of a call at once: configuration
// (call worker), feedback and reports (network), added and sent packets
// (pacer), observer registration, and the pacer's own processing. Run under
// TSan; here it checks that every thread finishes and the model answered.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "webrtc/modules/congestion_controller/bbr/bbr_network_controller.h"
#include "webrtc/modules/congestion_controller/bbr_send_side/send_side_congestion_controller_bbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Accepts every packet and reports requested padding as sent in full, so the pacer is never
// refused.
class CountingPacketSender : public PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo&) override { return bytes; }
};

// The counter is atomic so that reports can be counted on whichever thread is inside the
// controller, without relying on the controller's own locking.
class CountingObserver : public SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t, uint8_t, uint8_t, bool, int64_t, int64_t) override { ++reports; }
  std::atomic<int> reports{0};
};

// Four threads share one controller built with the default factory, so the model is the real one.
// Only the pacer thread moves the clock: 400 rounds of 5 ms, 2 s in all.
TEST(BbrSendSideConcurrencyTest, ConfigurationFeedbackAndSentPacketThreadsMeet) {
  constexpr int kRounds = 400;
  SimulatedClock clock(1000000);
  CountingPacketSender sender;
  BbrSendSideController controller(&clock, nullptr, &sender, PacedSenderImpl::Switches());
  CountingObserver observer;
  CountingObserver other;
  std::atomic<int> sent_up_to{0};
  std::atomic<bool> pacer_done{false};

  std::thread pacer_thread([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < 10; ++i) {
        // Numbers run from 0 to 3999 and never wrap 16 bits, which lets the network thread compare
        // them as plain ints.
        const uint16_t number = static_cast<uint16_t>(round * 10 + i);
        controller.AddPacket(1, number, 1000, PacedPacketInfo());
        controller.OnSentPacket(rtc::SentPacket(number, clock.TimeInMilliseconds()));
      }
      // Published after all ten packets of the round were added and sent, so feedback covers only
      // numbers the controller already knows. Round 0 stores 9, round 1 stores 19.
      sent_up_to.store(round * 10 + 9);
      controller.GetPacer()->InsertPacket(PacedSender::kNormalPriority, 1, static_cast<uint16_t>(round), -1, 500,
                                          false);
      controller.GetPacer()->Process();
      clock.AdvanceTimeMilliseconds(5);
    }
    pacer_done.store(true);
  });
  std::thread network_thread([&] {
    int acknowledged = 0;
    // At least kRounds, and one more pass after the pacer finished so the last packets are acknowledged.
    for (int round = 0;; ++round) {
      // The done flag has to be read before `sent_up_to`. Once it is true the next load sees the
      // final 3999; read the other way round, the loop could end on an older number.
      const bool last_pass = pacer_done.load() && round >= kRounds;
      const int last = sent_up_to.load();
      // `acknowledged` is the first number not yet covered, so an unchanged `last` sends nothing.
      // With 0 and 9, feedback lists 0, 2, 4, 6 and 8, leaves the odd numbers missing, and the
      // next one starts at 10. One message spans fewer than 100 numbers, and a longer backlog is
      // skipped.
      if (last > acknowledged) {
        rtcp::TransportFeedback feedback;
        feedback.SetBase(static_cast<uint16_t>(acknowledged), clock.TimeInMicroseconds());
        for (int number = acknowledged; number <= last && number < acknowledged + 100; number += 2) {
          feedback.AddReceivedPacket(static_cast<uint16_t>(number), clock.TimeInMicroseconds());
        }
        controller.OnTransportFeedback(feedback);
        acknowledged = last + 1;
      }
      RTCPReportBlock block;
      block.source_ssrc = 1;
      block.extended_highest_sequence_number = static_cast<uint32_t>(round * 10);
      // Against the block of the round before, this is ten more packets with one more lost.
      block.packets_lost = round;
      controller.GetBandwidthObserver()->OnReceivedRtcpReceiverReport({block}, 40, clock.TimeInMilliseconds());
      controller.GetBandwidthObserver()->OnReceivedEstimatedBitrate(500000);
      controller.TakeFeedbackRecords();
      if (last_pass) break;
    }
  });
  std::thread configuration_thread([&] {
    uint32_t bandwidth = 0;
    for (int round = 0; round < kRounds; ++round) {
      // A start of 0 keeps the previous start rate, so both forms of the call are exercised.
      controller.SetBweBitrates(30000, round % 2 ? 300000 : 0, 2000000);
      controller.SetAllocationLimits(10000, 1000000);
      controller.SetPeriodicAlrProbing(round % 2 == 0);
      if (round % 50 == 0) controller.OnNetworkRouteChanged(rtc::NetworkRoute(), 300000, 30000, 2000000);
      controller.AvailableBandwidth(&bandwidth);
      controller.GetRembBitrate();
      controller.PacerQueueDelayMs();
      controller.Process();
    }
  });
  std::thread registration_thread([&] {
    for (int round = 0; round < kRounds / 4; ++round) {
      controller.RegisterNetworkObserver(&observer);
      controller.RegisterNetworkObserver(&other);  // Ignored while the first is set.
      // The last round skips deregistration, so the test ends with `observer` registered.
      if (round + 1 < kRounds / 4) controller.DeRegisterNetworkObserver(&observer);
    }
  });
  pacer_thread.join();
  network_thread.join();
  configuration_thread.join();
  registration_thread.join();

  // The second observer was never taken; the model answered feedback.
  EXPECT_EQ(0, other.reports.load());
  uint32_t bandwidth = 0;
  // Holds whichever came first: feedback after registration is answered at once, and a model
  // created after feedback is ticked on creation.
  EXPECT_TRUE(controller.AvailableBandwidth(&bandwidth));
  const int64_t window = controller.GetPacer()->congestion_window_bytes();
  EXPECT_TRUE(window == -1 || window >= BbrNetworkController::kMinCongestionWindow.bytes());
}

}  // namespace
}  // namespace webrtc
