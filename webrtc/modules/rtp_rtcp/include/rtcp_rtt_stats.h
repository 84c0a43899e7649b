#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_RTT_STATS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_RTT_STATS_H_

#include <stdint.h>

namespace webrtc {

// Collects the round-trip times an RTP/RTCP module measures.
class RtcpRttStats {
 public:
  virtual void OnRttUpdate(int64_t rtt_ms) = 0;
  // The RTT in use, or negative when none.
  virtual int64_t LastProcessedRtt() const = 0;

 protected:
  virtual ~RtcpRttStats() = default;
};

// Lost packets known from NACKs, sorted into single losses and runs.
struct RtcpPacketLossStats {
  int single_packet_loss_count = 0;
  int multiple_packet_loss_event_count = 0;
  int multiple_packet_loss_packet_count = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_RTT_STATS_H_
