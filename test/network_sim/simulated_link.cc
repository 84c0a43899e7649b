/*
 * Moves packets through two stages, a bottleneck queue and a list in flight, by comparing stored
 * times with the clock. Send and Process both begin with AdvanceWire, which lets every head that
 * is due depart and start its successor. Deliveries happen in Process alone, and NextEventUs says
 * when it is next needed.
 */
#include "test/network_sim/simulated_link.h"

#include <algorithm>
#include <utility>

#include "webrtc/system_wrappers/include/clock.h"

namespace kiv_test {
namespace {

constexpr uint32_t kDrawResolution = 1000000;

}  // namespace

SimulatedLink::SimulatedLink(const webrtc::Clock* clock, const Config& config, Deliver deliver)
    : clock_(clock), config_(config), deliver_(std::move(deliver)), random_(config.seed | 1) {}

void SimulatedLink::SetCapacity(int64_t capacity_bps) { config_.capacity_bps = capacity_bps; }

int64_t SimulatedLink::SerialisationUs(size_t bytes) const {
  if (config_.capacity_bps <= 0) return 0;
  const int64_t bits = static_cast<int64_t>(bytes) * 8;
  // Rounded up so that the link never runs above its capacity: 1250 bytes at 3000000 bps take 3334
  // us, not 3333.
  return (bits * 1000000 + config_.capacity_bps - 1) / config_.capacity_bps;
}

bool SimulatedLink::Send(SimulatedPacket packet) {
  const int64_t now_us = clock_->TimeInMicroseconds();
  AdvanceWire(now_us);
  ++counters_.packets_sent;
  packet.sent_us = now_us;
  if (config_.capacity_bps > 0) {
    const uint64_t limit_bytes = static_cast<uint64_t>(config_.capacity_bps * config_.queue_limit_ms / 8000);
    // The packet on the wire still counts: 300 ms at 1000000 bps is 37500 bytes, head included.
    if (queued_bytes_ + packet.size_bytes > limit_bytes) {
      ++counters_.packets_dropped_at_queue;
      return false;
    }
  }
  queued_bytes_ += packet.size_bytes;
  queue_.push_back(std::move(packet));
  if (head_departure_us_ < 0) StartHead(now_us);
  // Without a bottleneck the packet is on its way at once; delivery waits
  // for Process so that a receiver never runs inside its sender's call.
  AdvanceWire(now_us);
  return true;
}

void SimulatedLink::StartHead(int64_t start_us) {
  SimulatedPacket& head = queue_.front();
  head.queue_delay_us = start_us - head.sent_us;
  head_departure_us_ = start_us + SerialisationUs(head.size_bytes);
}

void SimulatedLink::DepartHead() {
  SimulatedPacket packet = std::move(queue_.front());
  queue_.pop_front();
  queued_bytes_ -= packet.size_bytes;
  packet.departure_us = head_departure_us_;
  counters_.bytes_departed += packet.size_bytes;
  // Both draws are made for every packet, so that the loss setting does not
  // change the jitter the others get.
  const bool lost = DrawLoss();
  const int64_t jitter_us = DrawJitterUs();
  if (!queue_.empty()) {
    // The next packet starts when this one left, not at the clock's time, so late processing adds
    // no gaps between packets.
    StartHead(packet.departure_us);
  } else {
    head_departure_us_ = -1;
  }
  if (lost) {
    ++counters_.packets_lost;
    return;
  }
  // A packet that would overtake its predecessor is held to the same arrival time, which keeps
  // in_flight_ sorted for Process and NextEventUs.
  packet.arrival_us = std::max(packet.departure_us + config_.delay_ms * 1000 + jitter_us, last_arrival_us_);
  last_arrival_us_ = packet.arrival_us;
  in_flight_.push_back(std::move(packet));
}

void SimulatedLink::AdvanceWire(int64_t now_us) {
  while (head_departure_us_ >= 0 && head_departure_us_ <= now_us) DepartHead();
}

void SimulatedLink::Process() {
  const int64_t now_us = clock_->TimeInMicroseconds();
  AdvanceWire(now_us);
  while (!in_flight_.empty() && in_flight_.front().arrival_us <= now_us) {
    // Taken out first: the receiver may send on this link.
    const SimulatedPacket packet = std::move(in_flight_.front());
    in_flight_.pop_front();
    ++counters_.packets_delivered;
    counters_.bytes_delivered += packet.size_bytes;
    deliver_(packet);
  }
}

int64_t SimulatedLink::NextEventUs() const {
  // Stays -1 when nothing is queued or in flight.
  int64_t next = head_departure_us_;
  if (!in_flight_.empty() && (next < 0 || in_flight_.front().arrival_us < next)) {
    next = in_flight_.front().arrival_us;
  }
  return next;
}

// A loss of 0.05 matches draws 0 to 49999 out of a million; 0 matches none.
bool SimulatedLink::DrawLoss() { return random_.Rand(kDrawResolution - 1) < config_.loss * kDrawResolution; }

int64_t SimulatedLink::DrawJitterUs() {
  // The bound is inclusive, and a negative setting counts as 0.
  const uint32_t jitter_us = static_cast<uint32_t>(std::max<int64_t>(config_.jitter_ms, 0) * 1000);
  return random_.Rand(jitter_us);
}

}  // namespace kiv_test
