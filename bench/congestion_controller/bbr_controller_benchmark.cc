// The BBR send-side controller per packet: 1000 packets added and sent, one
// transport feedback for them and a process tick, as gcc_controller_benchmark
// runs the GCC controller (run both for the pair of figures).

#include <memory>

#include "benchmark/benchmark.h"
#include "webrtc/modules/congestion_controller/bbr_send_side/send_side_congestion_controller_bbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int kPackets = 1000;
constexpr int64_t kSendStepUs = 1000;

class NullPacketSender : public PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t, const PacedPacketInfo&) override { return 0; }
};

class NullObserver : public SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t, uint8_t, uint8_t, bool, int64_t, int64_t) override {}
};

// The feedback of packets `first`..`first`+999 arriving 1 ms apart with a little jitter.
rtcp::TransportFeedback MakeFeedback(uint16_t first, int64_t base_us) {
  rtcp::TransportFeedback feedback;
  feedback.SetBase(first, base_us);
  for (int i = 0; i < kPackets; ++i) {
    feedback.AddReceivedPacket(static_cast<uint16_t>(first + i), base_us + i * kSendStepUs + (i % 7) * 250);
  }
  return feedback;
}

void RunRounds(benchmark::State& state, SimulatedClock* clock, SendSideCongestionController* controller) {
  NullObserver observer;
  controller->RegisterNetworkObserver(&observer);
  controller->SetBweBitrates(30000, 300000, 2500000);
  controller->SetAllocationLimits(0, 2500000);
  uint16_t first = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPackets; ++i) {
      const uint16_t sequence = static_cast<uint16_t>(first + i);
      controller->AddPacket(1, sequence, 1200, PacedPacketInfo());
      controller->OnSentPacket(rtc::SentPacket(sequence, clock->TimeInMilliseconds()));
      clock->AdvanceTimeMicroseconds(kSendStepUs);
    }
    state.PauseTiming();
    const rtcp::TransportFeedback feedback = MakeFeedback(first, clock->TimeInMicroseconds() - 1000000);
    state.ResumeTiming();
    controller->OnTransportFeedback(feedback);
    controller->Process();
    first = static_cast<uint16_t>(first + kPackets);
  }
  controller->DeRegisterNetworkObserver(&observer);
  state.SetItemsProcessed(state.iterations() * kPackets);
}

void BM_BbrController(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  NullPacketSender sender;
  BbrSendSideController controller(&clock, nullptr, &sender, PacedSenderImpl::Switches());
  RunRounds(state, &clock, &controller);
}
BENCHMARK(BM_BbrController)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc
