#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_SENDER_INFO_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_SENDER_INFO_H_

#include <stdint.h>

namespace webrtc {

// The sender information of the last sender report accepted from the remote.
struct RTCPSenderInfo {
  uint32_t NTPseconds = 0;
  uint32_t NTPfraction = 0;
  uint32_t RTPtimeStamp = 0;
  uint32_t sendPacketCount = 0;
  uint32_t sendOctetCount = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_SENDER_INFO_H_
