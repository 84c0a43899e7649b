#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_SENDER_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_SENDER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The pacing cluster a paced send belongs to; handed back to the
// transport feedback observer. Every field is -1 when not probing.
struct PacedPacketInfo {
  int probe_cluster_id = -1;  // -1: not a probe.
  int send_bitrate_bps = -1;
  int probe_cluster_min_probes = -1;
  int probe_cluster_min_bytes = -1;
};

// The pacer's queueing face, as the RTP send path uses it: a queued packet
// comes back later through the module's TimeToSendPacket with the same
// SSRC, sequence number, capture time and retransmission flag.
class PacedSender {
 public:
  enum Priority { kHighPriority = 0, kNormalPriority = 2, kLowPriority = 3 };

  // `capture_time_ms` is in the rtc::TimeMillis base.
  virtual void InsertPacket(int priority, uint32_t ssrc, uint16_t sequence_number,
                            int64_t capture_time_ms, size_t bytes, bool retransmission) = 0;

 protected:
  virtual ~PacedSender() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_SENDER_H_
