// The GCC send-side controller per packet (the rounds of controller_rounds.h),
// beside the send-time history alone doing the same add, send stamp and lookup.

#include "bench/congestion_controller/controller_rounds.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"
#include "webrtc/modules/congestion_controller/send_time_history.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

void BM_GccController(benchmark::State& state) {
  // The clock and router are declared ahead of the controller, which receives pointers to them, so
  // they are destroyed after it.
  SimulatedClock clock(1000000000);
  kiv_bench::NullRouter router;
  GccSendSideController::Dependencies dependencies;
  dependencies.clock = &clock;
  dependencies.packet_router = &router;
  GccSendSideController controller(dependencies, GccSendSideController::Switches());
  kiv_bench::RunControllerRounds(state, &clock, &controller);
}
BENCHMARK(BM_GccController)->Unit(benchmark::kMicrosecond);

void BM_SendTimeHistoryAlone(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  // A round advances the clock by 1000 ms, well inside the 60000 limit, so the records added in a
  // round have not aged out when the second loop looks them up.
  SendTimeHistory history(&clock, 60000);
  uint16_t first = 0;
  for (auto _ : state) {
    for (int i = 0; i < kiv_bench::kPacketsPerRound; ++i) {
      // Sequence numbers wrap at 16 bits, so after 65000 the next round continues from 464.
      const uint16_t sequence = static_cast<uint16_t>(first + i);
      history.AddAndRemoveOld(SentPacketFeedback(clock.TimeInMilliseconds(), sequence, 1200, 0, 0, PacedPacketInfo()));
      history.OnSentPacket(sequence, clock.TimeInMilliseconds());
      clock.AdvanceTimeMicroseconds(kiv_bench::kSendStepUs);
    }
    // The lookups wait until the whole round is sent, as they would for one feedback covering 1000
    // packets. The record passed in carries just an arrival time and a sequence number.
    for (int i = 0; i < kiv_bench::kPacketsPerRound; ++i) {
      SentPacketFeedback record(clock.TimeInMilliseconds(), static_cast<uint16_t>(first + i));
      benchmark::DoNotOptimize(history.GetFeedback(&record, true));
    }
    first = static_cast<uint16_t>(first + kiv_bench::kPacketsPerRound);
  }
  // Items are packets, so the rate compares directly with BM_GccController.
  state.SetItemsProcessed(state.iterations() * kiv_bench::kPacketsPerRound);
}
BENCHMARK(BM_SendTimeHistoryAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc
