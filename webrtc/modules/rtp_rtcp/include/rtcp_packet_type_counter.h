#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_PACKET_TYPE_COUNTER_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_PACKET_TYPE_COUNTER_H_

#include <stdint.h>

namespace webrtc {

// Feedback packets sent or received on one stream.
struct RtcpPacketTypeCounter {
  int64_t first_packet_time_ms = -1;  // -1 until the first packet.
  uint32_t nack_packets = 0;
  uint32_t fir_packets = 0;
  uint32_t pli_packets = 0;
  uint32_t nack_requests = 0;
  uint32_t unique_nack_requests = 0;
};

// Told the counters after every compound packet sent or received.
class RtcpPacketTypeCounterObserver {
 public:
  virtual void RtcpPacketTypesCounterUpdated(uint32_t ssrc, const RtcpPacketTypeCounter& packet_counter) = 0;

 protected:
  virtual ~RtcpPacketTypeCounterObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_PACKET_TYPE_COUNTER_H_
