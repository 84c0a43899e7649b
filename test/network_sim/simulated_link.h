#ifndef TEST_NETWORK_SIM_SIMULATED_LINK_H_
#define TEST_NETWORK_SIM_SIMULATED_LINK_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <functional>
#include <utility>

#include "test/network_sim/simulated_packet.h"
#include "test/network_sim/simulation_actor.h"
#include "webrtc/rtc_base/random.h"

namespace webrtc {
class Clock;
}

namespace kiv_test {

// One direction of a path on a fake clock: packets wait in a drop-tail queue
// in front of a bottleneck of the given capacity, are serialised one after
// the other, lost at random (seeded) on the wire, and reach the receiver
// after the propagation delay plus a random jitter that never reorders them.
// The same seed and the same packets give the same fates and times.
//
//   SimulatedLink::Config config;
//   config.capacity_bps = 1000000;
//   SimulatedLink link(&clock, config, deliver);
//   link.Send(packet);
//   loop.RunUntilMs(...);  // `deliver` runs as packets arrive.
class SimulatedLink : public SimulationActor {
 public:
  struct Config {
    int64_t capacity_bps = 0;      // 0: no bottleneck, nothing queues.
    int64_t queue_limit_ms = 300;  // The queued bytes may take this long at the capacity.
    int64_t delay_ms = 0;          // One-way propagation delay.
    int64_t jitter_ms = 0;         // Extra delay drawn from 0..jitter_ms per packet.
    double loss = 0;               // Probability that a serialised packet is lost.
    uint64_t seed = 1;
  };
  struct Counters {
    uint64_t packets_sent = 0;
    uint64_t packets_dropped_at_queue = 0;
    uint64_t packets_lost = 0;
    uint64_t packets_delivered = 0;
    uint64_t bytes_departed = 0;  // Serialised through the bottleneck, lost or not.
    uint64_t bytes_delivered = 0;
  };
  using Deliver = std::function<void(const SimulatedPacket& packet)>;

  SimulatedLink(const webrtc::Clock* clock, const Config& config, Deliver deliver);
  SimulatedLink(const SimulatedLink&) = delete;
  SimulatedLink& operator=(const SimulatedLink&) = delete;

  // Takes the packet at the clock's time; false when the full queue drops it.
  bool Send(SimulatedPacket packet);
  // Told of every packet as its last bit leaves the bottleneck, lost on the
  // wire or not.
  void SetDepartureObserver(Deliver observer) { departure_observer_ = std::move(observer); }
  // From the next packet serialised on; the one on the wire keeps its time.
  void SetCapacity(int64_t capacity_bps);
  int64_t capacity_bps() const { return config_.capacity_bps; }

  // Serialises and delivers everything due by the clock's time; the receiver
  // may send on this link from inside `deliver`.
  void Process() override;
  int64_t NextEventUs() const override;

  const Counters& counters() const { return counters_; }
  // Bytes waiting, the one being serialised included.
  size_t QueuedBytes() const { return queued_bytes_; }

 private:
  int64_t SerialisationUs(size_t bytes) const;
  // Moves the bottleneck up to `now_us`: packets depart, the next starts.
  void AdvanceWire(int64_t now_us);
  void StartHead(int64_t start_us);
  void DepartHead();
  bool DrawLoss();
  int64_t DrawJitterUs();

  const webrtc::Clock* const clock_;
  Config config_;
  const Deliver deliver_;
  Deliver departure_observer_;
  webrtc::Random random_;
  Counters counters_;
  std::deque<SimulatedPacket> queue_;  // Head is on the wire once head_departure_us_ >= 0.
  size_t queued_bytes_ = 0;
  int64_t head_departure_us_ = -1;
  std::deque<SimulatedPacket> in_flight_;  // Arrival order.
  int64_t last_arrival_us_ = 0;
};

}  // namespace kiv_test

#endif  // TEST_NETWORK_SIM_SIMULATED_LINK_H_
