// The BBR send-side controller per packet, in the same rounds as
// gcc_controller_benchmark runs the GCC controller (run both for the pair of figures).

#include "bench/congestion_controller/controller_rounds.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/congestion_controller/bbr_send_side/send_side_congestion_controller_bbr.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

void BM_BbrController(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  kiv_bench::NullRouter router;
  BbrSendSideController controller(&clock, nullptr, &router, PacedSenderImpl::Switches());
  kiv_bench::RunControllerRounds(state, &clock, &controller);
}
BENCHMARK(BM_BbrController)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc
