#include "webrtc/modules/congestion_controller/send_time_history.h"

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

SendTimeHistory::SendTimeHistory(const Clock* clock, int64_t packet_age_limit_ms)
    : clock_(clock), packet_age_limit_ms_(packet_age_limit_ms) {}

void SendTimeHistory::AddAndRemoveOld(const SentPacketFeedback& packet) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  while (!history_.empty() && now_ms - history_.begin()->second.creation_time_ms > packet_age_limit_ms_) {
    history_.erase(history_.begin());
  }
  history_.emplace(unwrapper_.Unwrap(packet.sequence_number), packet);
}

bool SendTimeHistory::OnSentPacket(uint16_t sequence_number, int64_t send_time_ms) {
  auto it = history_.find(unwrapper_.Unwrap(sequence_number));
  if (it == history_.end()) return false;
  it->second.send_time_ms = send_time_ms;
  return true;
}

bool SendTimeHistory::GetFeedback(SentPacketFeedback* packet, bool remove) {
  auto it = history_.find(unwrapper_.Unwrap(packet->sequence_number));
  if (it == history_.end()) return false;
  const int64_t arrival_time_ms = packet->arrival_time_ms;
  *packet = it->second;
  packet->arrival_time_ms = arrival_time_ms;
  if (remove) history_.erase(it);
  return true;
}

}  // namespace webrtc
