#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_MODE_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_MODE_H_

#include <stdint.h>

namespace webrtc {

// How RTCP is sent: not at all, as compound packets (RFC 3550), or reduced
// size where allowed (RFC 5506).
enum class RtcpMode : int32_t { kOff = 0, kCompound = 1, kReducedSize = 2 };

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_MODE_H_
