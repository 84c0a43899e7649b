#ifndef WEBRTC_MODULES_PACING_BITRATE_PROBER_H_
#define WEBRTC_MODULES_PACING_BITRATE_PROBER_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>

#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"

namespace webrtc {

// Turns probe requests into clusters of packets sent at a chosen rate and
// tells the pacer when and how much to send for them. A cluster is done once
// it has sent 15 ms of data at its rate in at least 5 probes; a probe more
// than 3 ms late re-creates the waiting clusters (each at most 3 times). Not
// locked; the pacer's lock covers every call.
class BitrateProber {
 public:
  enum class State { kDisabled = 0, kInactive = 1, kActive = 2, kSuspended = 3 };

  static constexpr int kMinProbesPerCluster = 5;
  static constexpr int kMinProbeDurationMs = 15;
  static constexpr int64_t kClusterTimeoutMs = 5000;
  static constexpr int64_t kMaxProbeDelayMs = 3;
  // A packet this large starts probing even when 2 ms of probe data is more.
  static constexpr size_t kMinPacketSizeToProbe = 200;
  static constexpr int kMaxRetries = 3;

  BitrateProber();
  BitrateProber(const BitrateProber&) = delete;
  BitrateProber& operator=(const BitrateProber&) = delete;

  bool IsProbing() const { return state_ == State::kActive; }
  State state() const { return state_; }
  // A packet of at least min(MinProbeClusterBytes, 200) bytes activates a waiting cluster.
  void OnIncomingPacket(size_t packet_size);
  // A cluster at `bitrate_bps`; a rate of 0 or less is refused with a log line.
  void CreateProbeCluster(int bitrate_bps, int64_t now_ms);
  // Ms until the next probe, 0 when one is due, -1 when none is.
  int MsUntilNextProbe(int64_t now_ms);
  // The front cluster's pacing info; all -1 without a cluster.
  PacedPacketInfo CurrentCluster() const;
  // 2 ms of data at the front cluster's rate; 0 without a cluster.
  size_t MinProbeClusterBytes() const;
  void ProbeSent(int64_t now_ms, size_t bytes);

 private:
  struct ProbeCluster {
    PacedPacketInfo pace_info;
    int sent_probes = 0;
    int sent_bytes = 0;
    int64_t time_created_ms = -1;
    int64_t time_started_ms = -1;
    int retries = 0;
  };

  // Re-creates every cluster that has retries left, at `now_ms`.
  void ResetState(int64_t now_ms);
  int64_t GetNextProbeTime(const ProbeCluster& cluster) const;

  State state_ = State::kDisabled;
  std::deque<ProbeCluster> clusters_;
  int64_t next_probe_time_ms_ = -1;
  int next_cluster_id_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_PACING_BITRATE_PROBER_H_
