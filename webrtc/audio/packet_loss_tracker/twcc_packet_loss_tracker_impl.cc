/*
 * Keeps a sliding window of sent packets and derives two loss rates from their feedback. Sending
 * adds a packet as unacknowledged, feedback marks it received or lost, and every change adjusts
 * running counters so that the rates need no scan. The window is ordered by sequence number but
 * read as a ring starting at `oldest_`, because numbers wrap from 65535 to 0. The counters must
 * match the window at all times, so packets leave only through DropOldestPacket() or Reset().
 */
#include "webrtc/audio/packet_loss_tracker/twcc_packet_loss_tracker_impl.h"

#include <iterator>

namespace webrtc {
namespace {

constexpr uint16_t kHalfSequenceSpace = 32768;

// Only the sign of `delta` counts; the step is one.
void Count(uint64_t* counter, int delta) {
  if (delta > 0)
    ++*counter;
  else
    --*counter;
}

}  // namespace

TwccPacketLossTrackerImpl::TwccPacketLossTrackerImpl(int64_t max_window_ms,
                                                     int64_t min_acked_packets,
                                                     int64_t min_acked_pairs)
    : max_window_ms_(max_window_ms),
      min_acked_packets_(static_cast<uint64_t>(min_acked_packets)),
      min_acked_pairs_(static_cast<uint64_t>(min_acked_pairs)) {}

void TwccPacketLossTrackerImpl::Reset() {
  window_.clear();
  oldest_ = window_.end();
  received_packets_ = lost_packets_ = acked_pairs_ = recoverable_losses_ = 0;
}

// A number already in the window, or one not ahead of the newest, clears the history, and the
// packet then starts a new window.
void TwccPacketLossTrackerImpl::OnPacketAdded(uint16_t sequence_number, int64_t send_time_ms) {
  if (window_.count(sequence_number) != 0) {
    Reset();
  } else if (!window_.empty()) {
    const uint16_t newest = Previous(oldest_)->first;
    const uint16_t behind = static_cast<uint16_t>(newest - sequence_number);
    // The subtraction wraps at 16 bits. With 65535 newest, packet 2 is 65533 behind, which means
    // ahead; with 10 newest, packet 8 is 2 behind and resets. A distance of exactly 32768 also
    // resets.
    if (behind > kHalfSequenceSpace) {
      // Ahead of the newest packet: keep no packet more than half the
      // sequence space behind the new one.
      while (!window_.empty() &&
             static_cast<uint16_t>(sequence_number - oldest_->first) >= kHalfSequenceSpace) {
        DropOldestPacket();
      }
    } else {
      Reset();
    }
  }
  const bool was_empty = window_.empty();
  window_.emplace(sequence_number, PacketStatus{send_time_ms, Status::kUnacked});
  // Later insertions leave `oldest_` alone, even when a wrapped number sorts before it.
  if (was_empty) oldest_ = window_.begin();
}

void TwccPacketLossTrackerImpl::OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) {
  for (const SentPacketFeedback& record : records) {
    if (window_.empty()) continue;
    auto entry = window_.find(record.sequence_number);
    // Feedback may name packets that have already left the window; these are skipped.
    if (entry == window_.end()) continue;
    SetPacketStatus(entry, record.arrival_time_ms == SentPacketFeedback::kNotReceived
                               ? Status::kLost
                               : Status::kReceived);
  }
}

void TwccPacketLossTrackerImpl::SetPacketStatus(Window::iterator entry, Status status) {
  // The first verdict stands, except that lost may become received. Take received, lost, received:
  // 2 pairs, 1 recoverable loss. When the middle one turns up, its pairs are taken out under the
  // old status and added back under the new one, leaving 2 pairs and none recoverable.
  if (entry->second.status != Status::kUnacked) {
    // Only a lost packet found received after all changes anything.
    if (entry->second.status != Status::kLost || status != Status::kReceived) return;
    --lost_packets_;
    CountPairs(entry, -1);
  }
  entry->second.status = status;
  if (status == Status::kReceived)
    ++received_packets_;
  else
    ++lost_packets_;
  CountPairs(entry, +1);

  // Only an acknowledgement moves the time window.
  const int64_t send_time_ms = entry->second.send_time_ms;
  // With a non-negative limit this stops at `entry` at the latest, whose own age difference is 0.
  while (!window_.empty() && send_time_ms - oldest_->second.send_time_ms > max_window_ms_)
    DropOldestPacket();
}

// Adds or removes the pairs that `entry` forms with its neighbours in the window, where both sides
// have a verdict. The comparisons with `oldest_` cut the ring open, so the newest packet is not
// paired with the oldest, nor a lone packet with itself.
void TwccPacketLossTrackerImpl::CountPairs(Window::const_iterator entry, int delta) {
  const Status status = entry->second.status;
  if (status == Status::kUnacked) return;
  if (entry != Window::const_iterator(oldest_)) {
    const Status previous = Previous(entry)->second.status;
    if (previous != Status::kUnacked) {
      Count(&acked_pairs_, delta);
      if (previous == Status::kLost && status == Status::kReceived) Count(&recoverable_losses_, delta);
    }
  }
  Window::const_iterator next = Next(entry);
  if (next != Window::const_iterator(oldest_) && next->second.status != Status::kUnacked) {
    Count(&acked_pairs_, delta);
    if (status == Status::kLost && next->second.status == Status::kReceived)
      Count(&recoverable_losses_, delta);
  }
}

void TwccPacketLossTrackerImpl::DropOldestPacket() {
  const Status status = oldest_->second.status;
  if (status == Status::kReceived) --received_packets_;
  if (status == Status::kLost) --lost_packets_;
  // Must run while `oldest_` still points at this packet and its neighbour is present, so that
  // exactly its pair with the next packet is removed.
  CountPairs(oldest_, -1);
  Window::iterator dropped = oldest_;
  if (window_.size() == 1) {
    oldest_ = window_.end();
  } else {
    Window::iterator next = std::next(dropped);
    // Steps over the wrap: with 65535, 0 and 1 in the window and 65535 oldest, the next oldest is
    // 0.
    oldest_ = next == window_.end() ? window_.begin() : next;
  }
  window_.erase(dropped);
}

TwccPacketLossTrackerImpl::Window::const_iterator TwccPacketLossTrackerImpl::Next(
    Window::const_iterator it) const {
  ++it;
  return it == window_.end() ? window_.begin() : it;
}

TwccPacketLossTrackerImpl::Window::const_iterator TwccPacketLossTrackerImpl::Previous(
    Window::const_iterator it) const {
  if (it == window_.begin()) it = window_.end();
  return --it;
}

// Packets without a verdict are left out. With a minimum of 50, 49 verdicts give no rate, while 50
// with 5 lost give 0.1.
std::optional<float> TwccPacketLossTrackerImpl::WindowLossRate() const {
  const uint64_t total = received_packets_ + lost_packets_;
  if (total < min_acked_packets_) return std::nullopt;
  return static_cast<float>(lost_packets_) / static_cast<float>(total);
}

// Share of neighbouring pairs in which a lost packet is followed by a received one. Lost, lost,
// received makes 2 pairs and 1 recoverable loss, so 0.5.
std::optional<float> TwccPacketLossTrackerImpl::RecoverableLossRate() const {
  if (acked_pairs_ < min_acked_pairs_) return std::nullopt;
  return static_cast<float>(recoverable_losses_) / static_cast<float>(acked_pairs_);
}

}  // namespace webrtc
