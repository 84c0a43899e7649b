#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_NACK_STATS_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_NACK_STATS_H_

#include <stdint.h>

namespace webrtc {

// Counts retransmission requests, and those for a sequence number newer than
// every one requested before.
class RtcpNackStats {
 public:
  // Counts one request for `sequence_number`.
  void ReportRequest(uint16_t sequence_number);

  uint32_t requests() const { return requests_; }
  uint32_t unique_requests() const { return unique_requests_; }

 private:
  uint16_t max_sequence_number_ = 0;
  uint32_t requests_ = 0;
  uint32_t unique_requests_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_NACK_STATS_H_
