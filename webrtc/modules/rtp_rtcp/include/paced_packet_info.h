#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_PACKET_INFO_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_PACKET_INFO_H_

#include <stdint.h>

namespace webrtc {

// What the pacer knew of a packet's probe cluster, given with each paced
// send and carried back through transport feedback to the estimators; every
// field kNotAProbe for a packet that is not a probe.
struct PacedPacketInfo {
  static constexpr int32_t kNotAProbe = -1;

  PacedPacketInfo() = default;
  PacedPacketInfo(int32_t send_bitrate_bps, int32_t probe_cluster_id, int32_t probe_cluster_min_probes,
                  int32_t probe_cluster_min_bytes)
      : send_bitrate_bps(send_bitrate_bps),
        probe_cluster_id(probe_cluster_id),
        probe_cluster_min_probes(probe_cluster_min_probes),
        probe_cluster_min_bytes(probe_cluster_min_bytes) {}
  bool operator==(const PacedPacketInfo& other) const {
    return send_bitrate_bps == other.send_bitrate_bps && probe_cluster_id == other.probe_cluster_id &&
           probe_cluster_min_probes == other.probe_cluster_min_probes &&
           probe_cluster_min_bytes == other.probe_cluster_min_bytes;
  }

  int32_t send_bitrate_bps = kNotAProbe;
  int32_t probe_cluster_id = kNotAProbe;
  int32_t probe_cluster_min_probes = kNotAProbe;
  int32_t probe_cluster_min_bytes = kNotAProbe;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_PACKET_INFO_H_
