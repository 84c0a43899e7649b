/*
 * Decides each datagram's fate when it is sent and keeps the survivors in a map ordered by arrival
 * time, then send order. No timer or thread runs here: datagrams move only when the caller
 * advances the clock and calls DeliverDue.
 */
#include "test/support/lossy_link.h"

#include "webrtc/system_wrappers/include/clock.h"

namespace kiv_test {
namespace {

constexpr uint32_t kDrawResolution = 1000000;

}  // namespace

// `seed | 1` keeps the generator's seed non-zero; it also makes an even seed and the next odd one,
// such as 6 and 7, give the same fates.
LossyLink::LossyLink(const webrtc::Clock* clock, const Impairments& impairments, uint64_t seed,
                     Deliver deliver)
    : clock_(clock), impairments_(impairments), random_(seed | 1), deliver_(std::move(deliver)) {}

bool LossyLink::Draw(double probability) {
  // Every draw is made whatever the probability, so that one impairment's
  // setting does not change the fates the others draw.
  const uint32_t value = random_.Rand(kDrawResolution - 1);
  // The value lies in 0..999999, so probability 0 never hits and 1 always does; 0.1 hits for
  // 0..99999.
  return value < probability * kDrawResolution;
}

LossyLink::Fate LossyLink::Send(const uint8_t* data, size_t size) {
  const bool dropped = Draw(impairments_.loss);
  const bool reordered = Draw(impairments_.reorder);
  const bool duplicated = Draw(impairments_.duplicate);
  // Tested after all three draws, so a dropped datagram uses up as many random numbers as any
  // other.
  if (dropped) return Fate::kDropped;
  const int64_t arrival_ms = clock_->TimeInMilliseconds() + impairments_.delay_ms +
                             (reordered ? impairments_.reorder_extra_ms : 0);
  const std::vector<uint8_t> datagram(data, data + size);
  in_flight_[{arrival_ms, sent_count_++}] = datagram;
  // The copy needs its own send number: under the same key it would replace the original. A
  // datagram both held back and doubled is still queued twice, but reported as kReordered.
  if (duplicated) in_flight_[{arrival_ms, sent_count_++}] = datagram;
  if (reordered) return Fate::kReordered;
  return duplicated ? Fate::kDuplicated : Fate::kDelivered;
}

void LossyLink::DeliverDue() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  while (!in_flight_.empty() && in_flight_.begin()->first.first <= now_ms) {
    // Taken out first: the receiver may send on this link.
    const std::vector<uint8_t> datagram = std::move(in_flight_.begin()->second);
    in_flight_.erase(in_flight_.begin());
    deliver_(datagram.data(), datagram.size());
  }
}

int64_t LossyLink::NextArrivalMs() const {
  return in_flight_.empty() ? -1 : in_flight_.begin()->first.first;
}

}  // namespace kiv_test
