#ifndef WEBRTC_CALL_FLEXFEC_RECEIVE_STREAM_H_
#define WEBRTC_CALL_FLEXFEC_RECEIVE_STREAM_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/api/call/transport.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_mode.h"

namespace webrtc {

// What one FlexFEC repair flow is: its payload type and SSRC, the one
// media SSRC it protects, and how RTCP is sent for it.
struct FlexfecReceiveConfig {
  int payload_type = -1;
  uint32_t remote_ssrc = 0;
  std::vector<uint32_t> protected_media_ssrcs;
  uint32_t local_ssrc = 0;
  RtcpMode rtcp_mode = RtcpMode::kCompound;
  Transport* rtcp_send_transport = nullptr;  // Not owned.
  bool transport_cc = false;
  std::vector<RtpExtension> rtp_header_extensions;

  // "{payload_type: .., remote_ssrc: .., local_ssrc: .., protected_media_ssrcs: [..],
  // transport_cc: on|off, rtp_header_extensions: [..]}".
  std::string ToString() const;
  // A payload type, a FEC SSRC and exactly one protected SSRC.
  bool IsUsable() const;
};

// The receive stream of one FlexFEC flow.
class FlexfecReceiveStream {
 public:
  // No figures are kept yet: always all zero.
  struct Stats {};

  virtual ~FlexfecReceiveStream() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual Stats GetStats() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_FLEXFEC_RECEIVE_STREAM_H_
