/*
 * Keeps sent packets in a map ordered by unwrapped sequence number, together with a running count
 * of bytes in flight. A packet is added, stamped when it is sent, and acknowledged when feedback
 * reaches its number. IsInFlight decides both when bytes are added and when they are taken off, so
 * the count depends on calling it before the state it reads is changed.
 */
#include "webrtc/modules/congestion_controller/rtp/in_flight_send_time_history.h"

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

InFlightSendTimeHistory::InFlightSendTimeHistory(const Clock* clock, int64_t window_ms)
    : clock_(clock), window_ms_(window_ms) {}

bool InFlightSendTimeHistory::IsInFlight(int64_t number, const SentPacketFeedback& packet) const {
  return packet.send_time_ms != SentPacketFeedback::kNoSendTime && packet.payload_size != 0 &&
         (!last_acknowledged_ || number > *last_acknowledged_);
}

void InFlightSendTimeHistory::RemoveFromInFlight(int64_t number, const SentPacketFeedback& packet) {
  const int64_t size = static_cast<int64_t>(packet.payload_size);
  // With packets of 1200 and 800 bytes in flight, removing the first leaves 800; removing the
  // second then leaves 800 as well, since 800 is not larger than 800.
  if (IsInFlight(number, packet) && bytes_in_flight_ > size) bytes_in_flight_ -= size;
}

void InFlightSendTimeHistory::AddAndRemoveOld(const SentPacketFeedback& packet) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // The map is ordered by number, so this stops at the first entry young enough to stay. An entry
  // exactly window_ms_ old is kept.
  while (!history_.empty() && now_ms - history_.begin()->second.creation_time_ms > window_ms_) {
    RemoveFromInFlight(history_.begin()->first, history_.begin()->second);
    history_.erase(history_.begin());
  }
  const int64_t number = unwrapper_.Unwrap(packet.sequence_number);
  SentPacketFeedback stored = packet;
  stored.long_sequence_number = number;
  // For a number already stored, emplace keeps the old entry, and returning here avoids counting
  // its bytes twice.
  if (!history_.emplace(number, stored).second) return;
  if (IsInFlight(number, stored)) bytes_in_flight_ += static_cast<int64_t>(stored.payload_size);
}

void InFlightSendTimeHistory::OnSentPacket(uint16_t sequence_number, int64_t send_time_ms) {
  const int64_t number = unwrapper_.Unwrap(sequence_number);
  auto it = history_.find(number);
  if (it == history_.end()) return;
  // Read before the stamp below overwrites it. A packet acknowledged before its first stamp is not
  // counted either, as IsInFlight rejects its number.
  const bool had_send_time = it->second.send_time_ms != SentPacketFeedback::kNoSendTime;
  it->second.send_time_ms = send_time_ms;
  // A packet sent twice counts once.
  if (!had_send_time && IsInFlight(number, it->second)) {
    bytes_in_flight_ += static_cast<int64_t>(it->second.payload_size);
  }
}

std::optional<SentPacketFeedback> InFlightSendTimeHistory::GetPacket(uint16_t sequence_number) const {
  // Unwrapping changes the unwrapper's state, so the lookup works on a copy.
  SequenceNumberUnwrapper unwrapper = unwrapper_;
  auto it = history_.find(unwrapper.Unwrap(sequence_number));
  if (it == history_.end()) return std::nullopt;
  return it->second;
}

bool InFlightSendTimeHistory::GetFeedback(SentPacketFeedback* packet, bool remove) {
  const int64_t number = unwrapper_.Unwrap(packet->sequence_number);
  // Done before the lookup, so feedback for a number that is not stored still takes earlier
  // packets out of flight.
  AcknowledgeUpTo(number);
  if (number < 0) return false;
  auto it = history_.find(number);
  if (it == history_.end()) return false;
  // Saved because the copy from the stored entry overwrites the whole struct.
  const int64_t arrival_time_ms = packet->arrival_time_ms;
  *packet = it->second;
  packet->arrival_time_ms = arrival_time_ms;
  if (remove) history_.erase(it);
  return true;
}

void InFlightSendTimeHistory::AcknowledgeUpTo(int64_t number) {
  // Late or repeated feedback never moves the mark back.
  if (last_acknowledged_ && *last_acknowledged_ >= number) return;
  auto it = last_acknowledged_ ? history_.lower_bound(*last_acknowledged_) : history_.begin();
  for (; it != history_.end() && it->first <= number; ++it) RemoveFromInFlight(it->first, it->second);
  // Moved only after the loop: IsInFlight compares with this mark, so setting it earlier would
  // make every packet in the range look acknowledged and no bytes would be taken off.
  last_acknowledged_ = number;
}

}  // namespace webrtc
