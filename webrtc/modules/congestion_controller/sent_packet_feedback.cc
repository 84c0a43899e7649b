#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"

#include <algorithm>

namespace webrtc {

std::vector<SentPacketFeedback> ReceivedInSendOrder(const std::vector<SentPacketFeedback>& records) {
  std::vector<SentPacketFeedback> received;
  received.reserve(records.size());
  for (const SentPacketFeedback& record : records) {
    if (record.arrival_time_ms != SentPacketFeedback::kNotReceived) received.push_back(record);
  }
  std::sort(received.begin(), received.end(), FeedbackSendOrder());
  return received;
}

}  // namespace webrtc
