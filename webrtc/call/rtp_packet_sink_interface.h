#ifndef WEBRTC_CALL_RTP_PACKET_SINK_INTERFACE_H_
#define WEBRTC_CALL_RTP_PACKET_SINK_INTERFACE_H_

#include "webrtc/modules/rtp_rtcp/source/rtp_packet_received.h"

namespace webrtc {

// Takes the parsed RTP packets of the SSRCs it is registered for.
class RtpPacketSink {
 public:
  virtual void OnRtpPacket(const rtp::ReceivedPacket& packet) = 0;

 protected:
  virtual ~RtpPacketSink() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_RTP_PACKET_SINK_INTERFACE_H_
