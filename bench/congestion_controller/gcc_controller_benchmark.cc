// The GCC send-side controller per packet: 1000 packets added and sent, one
// transport feedback for them and a process tick, beside the send-time
// history alone doing the same add, send stamp and lookup.

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"
#include "webrtc/modules/congestion_controller/send_time_history.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int kPackets = 1000;
constexpr int64_t kSendStepUs = 1000;

class NullRouter : public PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo&) override { return bytes; }
};

rtcp::TransportFeedback MakeFeedback(uint16_t first, int64_t base_us) {
  rtcp::TransportFeedback feedback;
  feedback.SetSenderSsrc(1);
  feedback.SetBase(first, base_us);
  for (int i = 0; i < kPackets; ++i) {
    feedback.AddReceivedPacket(static_cast<uint16_t>(first + i), base_us + i * kSendStepUs + (i % 7) * 250);
  }
  return feedback;
}

void BM_GccController(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  NullRouter router;
  GccSendSideController::Dependencies dependencies;
  dependencies.clock = &clock;
  dependencies.packet_router = &router;
  GccSendSideController controller(dependencies, GccSendSideController::Switches());
  controller.SetBweBitrates(30000, 300000, 2500000);
  controller.SetAllocationLimits(0, 2500000);
  uint16_t first = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPackets; ++i) {
      const uint16_t sequence = static_cast<uint16_t>(first + i);
      controller.AddPacket(1, sequence, 1200, PacedPacketInfo());
      controller.OnSentPacket(rtc::SentPacket(sequence, clock.TimeInMilliseconds()));
      clock.AdvanceTimeMicroseconds(kSendStepUs);
    }
    state.PauseTiming();
    const rtcp::TransportFeedback feedback = MakeFeedback(first, clock.TimeInMicroseconds() - 1000000);
    state.ResumeTiming();
    controller.OnTransportFeedback(feedback);
    controller.Process();
    first = static_cast<uint16_t>(first + kPackets);
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_GccController)->Unit(benchmark::kMicrosecond);

void BM_SendTimeHistoryAlone(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  SendTimeHistory history(&clock, 60000);
  uint16_t first = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPackets; ++i) {
      const uint16_t sequence = static_cast<uint16_t>(first + i);
      history.AddAndRemoveOld(SentPacketFeedback(clock.TimeInMilliseconds(), sequence, 1200, 0, 0, PacedPacketInfo()));
      history.OnSentPacket(sequence, clock.TimeInMilliseconds());
      clock.AdvanceTimeMicroseconds(kSendStepUs);
    }
    for (int i = 0; i < kPackets; ++i) {
      SentPacketFeedback record(clock.TimeInMilliseconds(), static_cast<uint16_t>(first + i));
      benchmark::DoNotOptimize(history.GetFeedback(&record, true));
    }
    first = static_cast<uint16_t>(first + kPackets);
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_SendTimeHistoryAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc
