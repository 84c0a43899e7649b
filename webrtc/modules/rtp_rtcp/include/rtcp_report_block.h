#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_REPORT_BLOCK_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_REPORT_BLOCK_H_

#include <stdint.h>

#include <list>

namespace webrtc {

// One received report block as kept and passed on: what `sender_ssrc`
// reported about our stream `source_ssrc`.
struct RTCPReportBlock {
  uint32_t sender_ssrc = 0;
  uint32_t source_ssrc = 0;
  uint8_t fraction_lost = 0;
  int32_t packets_lost = 0;
  uint32_t extended_highest_sequence_number = 0;
  uint32_t jitter = 0;
  uint32_t last_sender_report_timestamp = 0;
  uint32_t delay_since_last_sender_report = 0;
};

using ReportBlockList = std::list<RTCPReportBlock>;

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_REPORT_BLOCK_H_
