#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_SENT_PACKET_FEEDBACK_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_SENT_PACKET_FEEDBACK_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/include/paced_packet_info.h"

namespace webrtc {

// One packet as every send-side estimator sees it: what was sent and what the
// receiver reported. Times in ms; -1 means unknown (arrival -1: lost).
struct SentPacketFeedback {
  static constexpr int64_t kNotReceived = -1;
  static constexpr int64_t kNoSendTime = -1;

  // A record built from feedback.
  SentPacketFeedback(int64_t arrival_time_ms, uint16_t sequence_number)
      : arrival_time_ms(arrival_time_ms), sequence_number(sequence_number) {}
  // A record of a packet handed to the pacer.
  SentPacketFeedback(int64_t creation_time_ms, uint16_t sequence_number, size_t payload_size,
                     uint16_t local_net_id, uint16_t remote_net_id, const PacedPacketInfo& pacing_info)
      : creation_time_ms(creation_time_ms),
        sequence_number(sequence_number),
        payload_size(payload_size),
        local_net_id(local_net_id),
        remote_net_id(remote_net_id),
        pacing_info(pacing_info) {}

  int64_t creation_time_ms = -1;
  int64_t arrival_time_ms = kNotReceived;
  int64_t send_time_ms = kNoSendTime;
  uint16_t sequence_number = 0;
  int64_t long_sequence_number = 0;
  size_t payload_size = 0;
  size_t unacknowledged_data = 0;
  uint16_t local_net_id = 0;
  uint16_t remote_net_id = 0;
  PacedPacketInfo pacing_info;
};

// Orders received records by arrival time, then send time, then the 16-bit
// sequence number (no wrap handling), all ascending.
struct FeedbackSendOrder {
  bool operator()(const SentPacketFeedback& a, const SentPacketFeedback& b) const {
    if (a.arrival_time_ms != b.arrival_time_ms) return a.arrival_time_ms < b.arrival_time_ms;
    if (a.send_time_ms != b.send_time_ms) return a.send_time_ms < b.send_time_ms;
    return a.sequence_number < b.sequence_number;
  }
};

// The received records of `records` (lost ones left out) in FeedbackSendOrder,
// as the delay-based and acknowledged-bitrate estimators take them.
std::vector<SentPacketFeedback> ReceivedInSendOrder(const std::vector<SentPacketFeedback>& records);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_SENT_PACKET_FEEDBACK_H_
