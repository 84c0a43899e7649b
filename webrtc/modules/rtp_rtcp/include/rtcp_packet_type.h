#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_PACKET_TYPE_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_PACKET_TYPE_H_

#include <stdint.h>

#include "webrtc/api/rpsi_feedback.h"

namespace webrtc {

// RTCP packet kinds as bits of one mask, exchanged by the RTP/RTCP module,
// its RTCP sender and its RTCP receiver.
enum RtcpPacketType : uint32_t {
  kRtcpReport = 0x0001,  // A regular report is due (sender side only).
  kRtcpSr = 0x0002,
  kRtcpRr = 0x0004,
  kRtcpSdes = 0x0008,
  kRtcpBye = 0x0010,
  kRtcpPli = 0x0020,
  kRtcpNack = 0x0040,
  kRtcpFir = 0x0080,
  kRtcpTmmbr = 0x0100,
  kRtcpTmmbn = 0x0200,
  kRtcpSrReq = 0x0400,  // Rapid resynchronisation request: answer with a report.
  kRtcpXrVoipMetric = 0x0800,
  kRtcpApp = 0x1000,
  kRtcpRpsi = 0x8000,
  kRtcpRemb = 0x10000,
  kRtcpXrReceiverReferenceTime = 0x40000,
  kRtcpXrDlrrReportBlock = 0x80000,
  kRtcpTransportFeedback = 0x100000,
  kRtcpXrTargetBitrate = 0x200000,
  kRtcpAnyExtendedReports =
      kRtcpXrVoipMetric | kRtcpXrReceiverReferenceTime | kRtcpXrDlrrReportBlock | kRtcpXrTargetBitrate,
};


}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_PACKET_TYPE_H_
