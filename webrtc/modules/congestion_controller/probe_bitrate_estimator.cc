/*
 * Gathers probe packets by cluster id and, once enough of a cluster has arrived, derives a bitrate
 * from its bits and time spans on the send and receive sides. An accepted measurement is returned
 * and also kept in one slot shared by all clusters, which TakeLastProbeEstimate empties. A cluster
 * is measured again with each further packet, so a newer result replaces one not yet taken. A
 * rejected measurement returns -1 and leaves that slot as it was.
 */
#include "webrtc/modules/congestion_controller/probe_bitrate_estimator.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// Enough of a cluster has arrived at 80 % of its packets and bytes.
constexpr int kMinReceivedProbesPercent = 80;
constexpr int kMinReceivedBytesPercent = 80;
constexpr int64_t kMaxProbeIntervalMs = 1000;
constexpr float kMaxValidRatio = 2.0f;
constexpr float kMinRatioForUnsaturatedLink = 0.9f;
constexpr float kTargetUtilizationFraction = 0.95f;
constexpr int64_t kMaxClusterHistoryMs = 1000;
constexpr int kMaxProbeEstimateBps = 2048000;

}  // namespace

int ProbeBitrateEstimator::EstimateFromProbePacket(const SentPacketFeedback& packet) {
  const int cluster_id = packet.pacing_info.probe_cluster_id;
  // Pruning must precede the lookup below: a packet arriving over 1000 ms after its cluster's last
  // arrival then starts a fresh cluster instead of stretching the old one. Age is judged by packet
  // arrival times, not by a clock.
  EraseOldClusters(packet.arrival_time_ms - kMaxClusterHistoryMs);

  const int64_t payload_size_bits = static_cast<int64_t>(packet.payload_size) * 8;
  AggregatedCluster* cluster = &clusters_[cluster_id];
  ++cluster->num_probes;
  if (packet.send_time_ms < cluster->first_send_ms) cluster->first_send_ms = packet.send_time_ms;
  if (packet.send_time_ms > cluster->last_send_ms) {
    cluster->last_send_ms = packet.send_time_ms;
    cluster->size_last_send = static_cast<int>(payload_size_bits);
  }
  if (packet.arrival_time_ms < cluster->first_receive_ms) {
    cluster->first_receive_ms = packet.arrival_time_ms;
    cluster->size_first_receive = static_cast<int>(payload_size_bits);
  }
  if (packet.arrival_time_ms > cluster->last_receive_ms) cluster->last_receive_ms = packet.arrival_time_ms;
  cluster->size_total += payload_size_bits;

  // Both thresholds must be met. A cluster asking for 5 probes and 5000 bytes is measured from 4
  // probes and 32000 bits on.
  const int min_probes = packet.pacing_info.probe_cluster_min_probes * kMinReceivedProbesPercent / 100;
  const int64_t min_bits =
      static_cast<int64_t>(packet.pacing_info.probe_cluster_min_bytes * kMinReceivedBytesPercent / 100) * 8;
  if (cluster->num_probes < min_probes || cluster->size_total < min_bits) return -1;

  const int64_t send_interval_ms = cluster->last_send_ms - cluster->first_send_ms;
  const int64_t receive_interval_ms = cluster->last_receive_ms - cluster->first_receive_ms;
  // Rejecting 0 here also keeps the divisions below defined; exactly 1000 ms is still accepted.
  if (send_interval_ms <= 0 || send_interval_ms > kMaxProbeIntervalMs || receive_interval_ms <= 0 ||
      receive_interval_ms > kMaxProbeIntervalMs) {
    RTC_LOG(LS_INFO) << "Probing unsuccessful, invalid send/receive interval" << " [cluster id: " << cluster_id
                     << "] [send interval: " << send_interval_ms << " ms]" << " [receive interval: "
                     << receive_interval_ms << " ms]";
    last_failure_ = FailureReason::kInvalidSendReceiveInterval;
    return -1;
  }
  // N packets span only N - 1 gaps, so the last one sent and the first one received are left out.
  // Five packets of 1000 bytes sent 10 ms apart give (40000 - 8000) bits / 40 ms = 800000 bps.
  const float send_size = static_cast<float>(cluster->size_total - cluster->size_last_send);
  const float send_bps = send_size / send_interval_ms * 1000;
  const float receive_size = static_cast<float>(cluster->size_total - cluster->size_first_receive);
  const float receive_bps = receive_size / receive_interval_ms * 1000;
  const float ratio = receive_bps / send_bps;
  if (ratio > kMaxValidRatio) {
    RTC_LOG(LS_INFO) << "Probing unsuccessful, receive/send ratio too high" << " [cluster id: " << cluster_id
                     << "] [send: " << send_size << " bytes / " << send_interval_ms << " ms = " << send_bps / 1000
                     << " kb/s]" << " [receive: " << receive_size << " bytes / " << receive_interval_ms
                     << " ms = " << receive_bps / 1000 << " kb/s]" << " [ratio: " << receive_bps / 1000 << " / "
                     << send_bps / 1000 << " = " << ratio << " > kMaxValidRatio (" << kMaxValidRatio << ")]";
    last_failure_ = FailureReason::kInvalidSendReceiveRatio;
    return -1;
  }
  RTC_LOG(LS_INFO) << "Probing successful" << " [cluster id: " << cluster_id << "] [send: " << send_size
                   << " bytes / " << send_interval_ms << " ms = " << send_bps / 1000 << " kb/s]"
                   << " [receive: " << receive_size << " bytes / " << receive_interval_ms
                   << " ms = " << receive_bps / 1000 << " kb/s]";
  // Against a send rate of 800000, a receive rate of 727272 is above the 720000 limit and is the
  // result itself; 666666 is below it and becomes 633333.
  float result_bps = std::min(send_bps, receive_bps);
  // The receive rate under 90 % of the send rate means the link saturated.
  if (receive_bps < kMinRatioForUnsaturatedLink * send_bps) result_bps = kTargetUtilizationFraction * receive_bps;
  // Held below 2^31 so that a cluster measured over one millisecond still converts.
  estimated_bitrate_bps_ = static_cast<int>(std::min(result_bps, 2.0e9f));
  return *estimated_bitrate_bps_;
}

// The cap applies only to the value handed out here; EstimateFromProbePacket returns the uncapped
// one.
std::optional<int> ProbeBitrateEstimator::TakeLastProbeEstimate() {
  std::optional<int> estimate = estimated_bitrate_bps_;
  estimated_bitrate_bps_.reset();
  if (estimate) estimate = std::min(*estimate, kMaxProbeEstimateBps);
  return estimate;
}

void ProbeBitrateEstimator::EraseOldClusters(int64_t timestamp_ms) {
  for (auto it = clusters_.begin(); it != clusters_.end();) {
    // A cluster whose last arrival equals the limit stays. erase() invalidates the iterator, so
    // the loop continues from the one it returns.
    if (it->second.last_receive_ms < timestamp_ms) {
      it = clusters_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace webrtc
