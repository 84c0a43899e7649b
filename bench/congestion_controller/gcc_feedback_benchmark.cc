// One transport-wide feedback of 1000 packets through the feedback adapter,
// the acknowledged bitrate and the delay-based estimator, per packet, beside
// a plain loop doing the same unwrap, sort and 15-point least-squares slope
// on the same records.

#include <algorithm>
#include <deque>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/congestion_controller/acknowledged_bitrate_estimator.h"
#include "webrtc/modules/congestion_controller/delay_based_bwe.h"
#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int kPackets = 1000;
constexpr int64_t kSendStepUs = 1000;

// The feedback of packets `first`..`first`+999 arriving 1 ms apart with a little jitter.
rtcp::TransportFeedback MakeFeedback(uint16_t first, int64_t base_us) {
  rtcp::TransportFeedback feedback;
  feedback.SetBase(first, base_us);
  for (int i = 0; i < kPackets; ++i) {
    // The jitter runs from 0 to 1500 us in steps of 250 us and exceeds the packet spacing, so some
    // arrivals are out of order: packet 6 lands at 7500 us after the base and packet 7 at 7000.
    feedback.AddReceivedPacket(static_cast<uint16_t>(first + i), base_us + i * kSendStepUs + (i % 7) * 250);
  }
  return feedback;
}

void BM_FeedbackChain(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  TransportFeedbackAdapter adapter(&clock, false, nullptr, nullptr);
  AcknowledgedBitrateEstimator acknowledged(false);
  DelayBasedBwe bwe(&clock, false, DelayBasedBwe::Switches());
  uint16_t first = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPackets; ++i) {
      const uint16_t sequence = static_cast<uint16_t>(first + i);
      adapter.AddPacket(1, sequence, 1200, PacedPacketInfo());
      adapter.OnSentPacket(sequence, clock.TimeInMilliseconds());
      clock.AdvanceTimeMicroseconds(kSendStepUs);
    }
    // Building the message is the receiver's work, so it is kept out of the time.
    state.PauseTiming();
    // The round took 1000 steps of 1000 us, so going back 1000000 us puts the base at the round's
    // first send time. Packet i then arrives 0 to 1500 us after it was sent.
    const rtcp::TransportFeedback feedback = MakeFeedback(first, clock.TimeInMicroseconds() - 1000000);
    state.ResumeTiming();
    adapter.OnTransportFeedback(feedback);
    // The order of these steps matters: the adapter matches the feedback to its sent packets, the
    // records are taken in send order, and the acknowledged bitrate is updated before the delay
    // estimator reads it.
    const std::vector<SentPacketFeedback> received = ReceivedInSendOrder(adapter.TakeFeedbackRecords());
    acknowledged.ProcessFeedbackBatch(received, adapter.loss_rate());
    benchmark::DoNotOptimize(
        bwe.ProcessFeedbackBatch(received, acknowledged.bitrate_bps(), acknowledged.max_bitrate_bps(), 1.0f));
    first = static_cast<uint16_t>(first + kPackets);
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_FeedbackChain)->Unit(benchmark::kMicrosecond);

struct PlainRecord {
  int64_t sequence;
  int64_t send_ms;
  int64_t arrival_ms;
};

// The reference: unwrap, sort by arrival and a 15-point slope per record.
void BM_PlainUnwrapSortSlope(benchmark::State& state) {
  std::vector<uint16_t> wrapped(kPackets);
  std::vector<PlainRecord> records(kPackets);
  uint16_t first = 0;
  // Kept across iterations, so unwrapping continues from one round to the next.
  int64_t last = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPackets; ++i) wrapped[i] = static_cast<uint16_t>(first + i);
    for (int i = 0; i < kPackets; ++i) {
      // The 16-bit difference read as signed is the shortest step either way: with last at 65535
      // and a wrapped 0 it is 1, giving 65536 and not a jump back.
      last += static_cast<int16_t>(static_cast<uint16_t>(wrapped[i] - static_cast<uint16_t>(last)));
      // The integer division makes the jitter 0 ms for i % 7 up to 3 and 1 ms for 4 to 6. Packets
      // 6 and 7 therefore tie at 57 ms, and std::sort may leave ties in either order.
      records[i] = {last, i * 1LL, i + (i % 7) / 4 + 50LL};
    }
    std::sort(records.begin(), records.end(),
              [](const PlainRecord& a, const PlainRecord& b) { return a.arrival_ms < b.arrival_ms; });
    std::deque<std::pair<double, double>> window;
    double slope = 0;
    double accumulated = 0;
    for (int i = 1; i < kPackets; ++i) {
      // Adds the change in arrival spacing over send spacing. From packet 3 to 4 arrival goes from
      // 53 to 55 while sending advances by 1, which adds 1.
      accumulated += (records[i].arrival_ms - records[i - 1].arrival_ms) - (records[i].send_ms - records[i - 1].send_ms);
      window.emplace_back(static_cast<double>(records[i].arrival_ms), accumulated);
      if (window.size() > 15) window.pop_front();
      double sx = 0, sy = 0;
      for (const auto& p : window) sx += p.first, sy += p.second;
      const double mx = sx / window.size(), my = sy / window.size();
      double num = 0, den = 0;
      for (const auto& p : window) num += (p.first - mx) * (p.second - my), den += (p.first - mx) * (p.first - mx);
      // With a single point, or equal arrival times throughout, the denominator is 0 and the
      // previous slope stands.
      if (den != 0) slope = num / den;
    }
    benchmark::DoNotOptimize(slope);
    first = static_cast<uint16_t>(first + kPackets);
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_PlainUnwrapSortSlope)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc
