#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_SENT_PACKET_FEEDBACK_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_SENT_PACKET_FEEDBACK_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

// What the pacer knew of a packet's probe cluster; every field -1 for a
// packet that is not a probe.
struct PacingClusterInfo {
  PacingClusterInfo() = default;
  PacingClusterInfo(int32_t send_bitrate_bps, int32_t probe_cluster_id, int32_t probe_cluster_min_probes,
                    int32_t probe_cluster_min_bytes)
      : send_bitrate_bps(send_bitrate_bps),
        probe_cluster_id(probe_cluster_id),
        probe_cluster_min_probes(probe_cluster_min_probes),
        probe_cluster_min_bytes(probe_cluster_min_bytes) {}
  bool operator==(const PacingClusterInfo& other) const {
    return send_bitrate_bps == other.send_bitrate_bps && probe_cluster_id == other.probe_cluster_id &&
           probe_cluster_min_probes == other.probe_cluster_min_probes &&
           probe_cluster_min_bytes == other.probe_cluster_min_bytes;
  }

  static constexpr int32_t kNotAProbe = -1;
  int32_t send_bitrate_bps = kNotAProbe;
  int32_t probe_cluster_id = kNotAProbe;
  int32_t probe_cluster_min_probes = kNotAProbe;
  int32_t probe_cluster_min_bytes = kNotAProbe;
};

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
                     uint16_t local_net_id, uint16_t remote_net_id, const PacingClusterInfo& pacing_info)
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
  PacingClusterInfo pacing_info;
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
