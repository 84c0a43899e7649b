#include "webrtc/modules/pacing/bitrate_prober.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

BitrateProber::BitrateProber() {
  state_ = State::kInactive;
  RTC_LOG(LS_INFO) << "Bandwidth probing enabled, set to inactive";
}

void BitrateProber::OnIncomingPacket(size_t packet_size) {
  if (state_ == State::kInactive && !clusters_.empty() &&
      packet_size >= std::min(MinProbeClusterBytes(), kMinPacketSizeToProbe)) {
    next_probe_time_ms_ = -1;
    state_ = State::kActive;
  }
}

void BitrateProber::CreateProbeCluster(int bitrate_bps, int64_t now_ms) {
  // Refused here rather than at the first probe, where it is a fatal check.
  if (bitrate_bps <= 0) {
    RTC_LOG(LS_ERROR) << "Probe cluster of " << bitrate_bps << " bps refused";
    return;
  }
  while (!clusters_.empty() && now_ms - clusters_.front().time_created_ms > kClusterTimeoutMs)
    clusters_.pop_front();

  ProbeCluster cluster;
  cluster.pace_info.send_bitrate_bps = bitrate_bps;
  cluster.pace_info.probe_cluster_id = next_cluster_id_++;
  cluster.pace_info.probe_cluster_min_probes = kMinProbesPerCluster;
  cluster.pace_info.probe_cluster_min_bytes =
      static_cast<int>(static_cast<int64_t>(bitrate_bps) * kMinProbeDurationMs / 8000);
  cluster.time_created_ms = now_ms;
  clusters_.push_back(cluster);

  RTC_LOG(LS_INFO) << "Probe cluster (bitrate:min bytes:min packets): (" << bitrate_bps << ":"
                   << cluster.pace_info.probe_cluster_min_bytes << ":" << kMinProbesPerCluster << ")";
  if (state_ != State::kActive) state_ = State::kInactive;
}

int BitrateProber::MsUntilNextProbe(int64_t now_ms) {
  if (state_ != State::kActive || clusters_.empty()) return -1;
  if (next_probe_time_ms_ == -1) return 0;
  if (now_ms - next_probe_time_ms_ > kMaxProbeDelayMs) {
    ResetState(now_ms);
    return -1;
  }
  return static_cast<int>(std::max<int64_t>(next_probe_time_ms_ - now_ms, 0));
}

PacedPacketInfo BitrateProber::CurrentCluster() const {
  return clusters_.empty() ? PacedPacketInfo() : clusters_.front().pace_info;
}

size_t BitrateProber::MinProbeClusterBytes() const {
  if (clusters_.empty()) return 0;
  return static_cast<size_t>(clusters_.front().pace_info.send_bitrate_bps / 4000);
}

void BitrateProber::ProbeSent(int64_t now_ms, size_t bytes) {
  if (!clusters_.empty()) {
    ProbeCluster& cluster = clusters_.front();
    if (cluster.sent_probes == 0) cluster.time_started_ms = now_ms;
    cluster.sent_bytes += static_cast<int>(bytes);
    cluster.sent_probes += 1;
    next_probe_time_ms_ = GetNextProbeTime(cluster);
    if (cluster.sent_bytes >= cluster.pace_info.probe_cluster_min_bytes &&
        cluster.sent_probes >= cluster.pace_info.probe_cluster_min_probes)
      clusters_.pop_front();
  }
  if (clusters_.empty()) state_ = State::kSuspended;
}

void BitrateProber::ResetState(int64_t now_ms) {
  std::deque<ProbeCluster> old_clusters;
  old_clusters.swap(clusters_);
  for (const ProbeCluster& old : old_clusters) {
    if (old.retries >= kMaxRetries) continue;
    CreateProbeCluster(old.pace_info.send_bitrate_bps, now_ms);
    clusters_.back().retries = old.retries + 1;
  }
  state_ = State::kInactive;
}

int64_t BitrateProber::GetNextProbeTime(const ProbeCluster& cluster) const {
  RTC_CHECK_GT(cluster.pace_info.send_bitrate_bps, 0);
  RTC_CHECK_GE(cluster.time_started_ms, 0);
  int64_t delta_ms = std::llround(static_cast<double>(cluster.sent_bytes) * 8000.0 /
                                  cluster.pace_info.send_bitrate_bps);
  return cluster.time_started_ms + delta_ms;
}

}  // namespace webrtc
