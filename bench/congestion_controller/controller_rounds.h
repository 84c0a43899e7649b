#ifndef BENCH_CONGESTION_CONTROLLER_CONTROLLER_ROUNDS_H_
#define BENCH_CONGESTION_CONTROLLER_CONTROLLER_ROUNDS_H_

// One round per benchmark iteration for any send-side congestion controller:
// 1000 packets added and sent 1 ms apart, one transport feedback for them
// and a process tick, so the GCC and BBR figures are per packet of the same work.

#include <cstdint>

#include "benchmark/benchmark.h"
#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace kiv_bench {

constexpr int kPacketsPerRound = 1000;
constexpr int64_t kSendStepUs = 1000;

// A router that sends whatever the pacer hands it.
class NullRouter : public webrtc::PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const webrtc::PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t bytes, const webrtc::PacedPacketInfo&) override { return bytes; }
};

class NullObserver : public webrtc::SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t, uint8_t, uint8_t, bool, int64_t, int64_t) override {}
};

// The feedback of packets `first`..`first`+999 arriving 1 ms apart with a little jitter.
inline webrtc::rtcp::TransportFeedback MakeRoundFeedback(uint16_t first, int64_t base_us) {
  webrtc::rtcp::TransportFeedback feedback;
  feedback.SetSenderSsrc(1);
  feedback.SetBase(first, base_us);
  for (int i = 0; i < kPacketsPerRound; ++i) {
    feedback.AddReceivedPacket(static_cast<uint16_t>(first + i), base_us + i * kSendStepUs + (i % 7) * 250);
  }
  return feedback;
}

// Times `controller` over the state's iterations, items = packets.
inline void RunControllerRounds(benchmark::State& state, webrtc::SimulatedClock* clock,
                                webrtc::SendSideCongestionController* controller) {
  NullObserver observer;
  controller->RegisterNetworkObserver(&observer);
  controller->SetBweBitrates(30000, 300000, 2500000);
  controller->SetAllocationLimits(0, 2500000);
  uint16_t first = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPacketsPerRound; ++i) {
      const uint16_t sequence = static_cast<uint16_t>(first + i);
      controller->AddPacket(1, sequence, 1200, webrtc::PacedPacketInfo());
      controller->OnSentPacket(rtc::SentPacket(sequence, clock->TimeInMilliseconds()));
      clock->AdvanceTimeMicroseconds(kSendStepUs);
    }
    state.PauseTiming();
    const webrtc::rtcp::TransportFeedback feedback = MakeRoundFeedback(first, clock->TimeInMicroseconds() - 1000000);
    state.ResumeTiming();
    controller->OnTransportFeedback(feedback);
    controller->Process();
    first = static_cast<uint16_t>(first + kPacketsPerRound);
  }
  controller->DeRegisterNetworkObserver(&observer);
  state.SetItemsProcessed(state.iterations() * kPacketsPerRound);
}

}  // namespace kiv_bench

#endif  // BENCH_CONGESTION_CONTROLLER_CONTROLLER_ROUNDS_H_
