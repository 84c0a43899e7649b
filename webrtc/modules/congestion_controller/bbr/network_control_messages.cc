/*
 * Splits a feedback batch into received and lost packets, copying the outcomes in batch order.
 */
#include "webrtc/modules/congestion_controller/bbr/network_control_messages.h"

namespace webrtc {

std::vector<PacketOutcome> FeedbackBatchMessage::ReceivedWithSendInfo() const {
  std::vector<PacketOutcome> received;
  received.reserve(packet_feedbacks.size());
  for (const PacketOutcome& outcome : packet_feedbacks) {
    // An outcome at -1 microseconds is dropped here, and LostWithSendInfo skips it too because -1
    // is finite.
    if (outcome.receive_time.us() != -1 && outcome.receive_time.IsFinite()) received.push_back(outcome);
  }
  return received;
}

std::vector<PacketOutcome> FeedbackBatchMessage::LostWithSendInfo() const {
  std::vector<PacketOutcome> lost;
  for (const PacketOutcome& outcome : packet_feedbacks) {
    if (outcome.IsLost()) lost.push_back(outcome);
  }
  return lost;
}

}  // namespace webrtc
