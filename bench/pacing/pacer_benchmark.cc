// 1000 packet descriptors queued on the pacer and drained by one Process
// call, per packet, beside std::priority_queue ordering the same descriptors
// by the same rule.

#include <queue>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Two benchmarks build descriptors from the same three index functions, so both queues see the
// same mix of priorities, resends and capture times. The pacer runs on a simulated clock and hands
// its packets to a sender that only counts them. The reference pushes the descriptors into a heap
// and pops until it is empty. Each round adds 1000 packets and moves time on by 30 ms.
constexpr int kPackets = 1000;
constexpr size_t kPacketBytes = 1200;

class CountingSender : public PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const PacedPacketInfo&) override {
    ++sent_;
    return true;
  }
  size_t TimeToSendPadding(size_t, const PacedPacketInfo&) override { return 0; }
  int64_t sent_ = 0;
};

// Audio every tenth packet, a resend every seventh, capture times slightly out of order.
int PriorityOf(int i) { return i % 10 == 0 ? 0 : 2; }
bool RetransmissionOf(int i) { return i % 7 == 0; }
// Indexes 3, 4 and 5 all give base_ms + 3, so packets come in groups of three with equal times and
// the tie-break gets exercised too.
int64_t CaptureTimeOf(int64_t base_ms, int i) { return base_ms + i - (i % 3); }

void BM_PacerQueueAndDrain(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  CountingSender sender;
  PacedSenderImpl pacer(&clock, &sender, {});
  pacer.SetEstimatedBitrate(200000000);  // 30 ms of budget holds all 1000 packets.
  for (auto _ : state) {
    const int64_t now_ms = clock.TimeInMilliseconds();
    for (int i = 0; i < kPackets; ++i)
      pacer.InsertPacket(PriorityOf(i), 1, static_cast<uint16_t>(i), CaptureTimeOf(now_ms, i), kPacketBytes,
                         RetransmissionOf(i));
    // Simulated time moves only here; without this step Process would see no time pass since the
    // packets were inserted.
    clock.AdvanceTimeMilliseconds(30);
    pacer.Process();
  }
  if (sender.sent_ != static_cast<int64_t>(state.iterations()) * kPackets) state.SkipWithError("packets left queued");
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_PacerQueueAndDrain);

struct Descriptor {
  int priority;
  uint32_t ssrc;
  uint16_t sequence_number;
  int64_t capture_time_ms;
  int64_t enqueue_time_ms;
  size_t bytes;
  bool retransmission;
  uint64_t enqueue_order;
};
// std::priority_queue keeps the greatest element on top, so true means that a leaves after b.
// Index 70 (priority 0, resend) leaves before 10 (priority 0), which leaves before 7 (priority 2,
// resend).
struct LeavesLater {
  bool operator()(const Descriptor& a, const Descriptor& b) const {
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.retransmission != b.retransmission) return b.retransmission;
    if (a.capture_time_ms != b.capture_time_ms) return a.capture_time_ms > b.capture_time_ms;
    // The order counter is never reset between rounds, so no two descriptors tie and equal ones
    // leave first in, first out.
    return a.enqueue_order > b.enqueue_order;
  }
};

void BM_PriorityQueueAlone(benchmark::State& state) {
  std::priority_queue<Descriptor, std::vector<Descriptor>, LeavesLater> queue;
  uint64_t order = 0;
  int64_t now_ms = 1000000;
  int64_t checksum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPackets; ++i)
      queue.push({PriorityOf(i), 1, static_cast<uint16_t>(i), CaptureTimeOf(now_ms, i), now_ms, kPacketBytes,
                  RetransmissionOf(i), order++});
    while (!queue.empty()) {
      checksum += queue.top().sequence_number;
      queue.pop();
    }
    now_ms += 30;
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_PriorityQueueAlone);

}  // namespace
}  // namespace webrtc
