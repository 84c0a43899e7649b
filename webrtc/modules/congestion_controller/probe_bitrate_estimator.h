#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_BITRATE_ESTIMATOR_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_BITRATE_ESTIMATOR_H_

#include <stdint.h>

#include <limits>
#include <map>
#include <optional>

#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"

namespace webrtc {

// Turns the feedback records of one probe cluster into a measured bitrate.
// Not locked.
class ProbeBitrateEstimator {
 public:
  // Why a cluster gave no estimate.
  enum class FailureReason { kInvalidSendReceiveInterval = 0, kInvalidSendReceiveRatio = 1 };

  ProbeBitrateEstimator() = default;
  ProbeBitrateEstimator(const ProbeBitrateEstimator&) = delete;
  ProbeBitrateEstimator& operator=(const ProbeBitrateEstimator&) = delete;

  // Adds a probe record; the cluster's bitrate in bps once it is measured, else -1.
  int EstimateFromProbePacket(const SentPacketFeedback& packet);
  // The last estimate (at most 2,048,000 bps), which is then cleared.
  std::optional<int> TakeLastProbeEstimate();
  // The reason of the last failed cluster, for tests and diagnostics.
  std::optional<FailureReason> last_failure() const { return last_failure_; }

 private:
  struct AggregatedCluster {
    int num_probes = 0;
    int64_t first_send_ms = std::numeric_limits<int64_t>::max();
    int64_t last_send_ms = 0;
    int64_t first_receive_ms = std::numeric_limits<int64_t>::max();
    int64_t last_receive_ms = 0;
    int size_last_send = 0;
    int size_first_receive = 0;
    int64_t size_total = 0;
  };

  void EraseOldClusters(int64_t timestamp_ms);

  std::map<int, AggregatedCluster> clusters_;
  std::optional<int> estimated_bitrate_bps_;
  std::optional<FailureReason> last_failure_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_BITRATE_ESTIMATOR_H_
