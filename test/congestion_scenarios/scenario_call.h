#ifndef TEST_CONGESTION_SCENARIOS_SCENARIO_CALL_H_
#define TEST_CONGESTION_SCENARIOS_SCENARIO_CALL_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "test/network_sim/simulated_link.h"
#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"

namespace webrtc {
class Clock;
}

namespace kiv_test {

// What one run of a scenario measured, every 100 ms.
struct ScenarioSample {
  int64_t time_ms = 0;
  int64_t capacity_bps = 0;
  int64_t target_bps = 0;       // The controller's last report.
  double link_busy = 0;         // Bits through the bottleneck / capacity over the 100 ms.
  int64_t queue_delay_p95_ms = 0;  // Of the packets delivered in the 100 ms.
};

struct ScenarioResult {
  std::vector<ScenarioSample> samples;
  // (arrival ms, queue delay ms) of every packet delivered, cross traffic included.
  std::vector<std::pair<int64_t, int64_t>> queue_delays;
  int64_t first_feedback_ms = -1;
  uint64_t media_packets_sent = 0;
  uint64_t packets_lost = 0;

  // Mean link use over [from, to) ms.
  double MeanBusy(int64_t from_ms, int64_t to_ms) const;
  // Mean reported target over [from, to) ms (bps).
  double MeanTarget(int64_t from_ms, int64_t to_ms) const;
  // The 95th percentile queue delay of the packets arriving in [from, to) ms.
  int64_t QueueDelayP95(int64_t from_ms, int64_t to_ms) const;
  // The first sample time at or after `from_ms` whose target is below its capacity; -1 when none.
  int64_t FirstTargetBelowCapacity(int64_t from_ms) const;
  // One line per sample: time, capacity, target, busy, p95.
  std::string Csv() const;
};

// One simulated call on the fake clock: an encoder filling the reported
// target every 10 ms in packets of at most 1200 bytes, the controller's own
// pacer, the real packet router, a scripted RTP module that hands each paced
// packet to the controller (AddPacket, then OnSentPacket) and into the
// forward link; the receiver's transport-feedback proxy and a report block
// every second come back over a 50 ms reverse link. Limits as the call sets
// them for one 2.5 Mbps stream (start 300 kbps, padding limit 2.5 Mbps).
class ScenarioCall {
 public:
  struct Config {
    SimulatedLink::Config forward;      // Capacity, queue, delay, loss, seed.
    int64_t reverse_delay_ms = 50;
    int64_t cross_traffic_bps = 0;      // Constant-rate competing flow on the forward link.
    std::vector<std::pair<int64_t, int64_t>> capacity_steps;  // (at ms, bps).
    int64_t duration_ms = 30000;
  };
  using MakeController = std::function<std::unique_ptr<webrtc::SendSideCongestionController>(
      const webrtc::Clock* clock, webrtc::PacedSenderImpl::PacketSender* packet_router)>;
  // Called every 10 ms of simulated time, for traces of the controller's state.
  using Watch = std::function<void(int64_t now_ms)>;

  static constexpr uint32_t kSsrc = 0x1111;
  static constexpr int kMaxStreamBitrateBps = 2500000;
  static constexpr int kStartBitrateBps = 300000;
  static constexpr int kMinBitrateBps = 30000;

  // Runs the whole scenario.
  static ScenarioResult Run(const Config& config, const MakeController& make_controller, const Watch& watch = {});
};

}  // namespace kiv_test

#endif  // TEST_CONGESTION_SCENARIOS_SCENARIO_CALL_H_
