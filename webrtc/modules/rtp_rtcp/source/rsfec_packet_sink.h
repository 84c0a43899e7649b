#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_PACKET_SINK_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_PACKET_SINK_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Where the RS-FEC receive side hands packets: the video stream receiver's
// normal RTP path.
class RsfecPacketSink {
 public:
  // A media packet as it arrived (`is_fec` for a packet of the FEC stream);
  // `arrived_on_media_stream` is the RED packet's own flag (the receive
  // path's): false when the RED packet was restored from a retransmission.
  virtual void OnRsfecMediaPacket(const uint8_t* packet, size_t length, bool is_fec,
                                  bool arrived_on_media_stream) = 0;
  // A media packet rebuilt from FEC.
  virtual void OnRsfecRecoveredPacket(const uint8_t* packet, size_t length) = 0;

 protected:
  virtual ~RsfecPacketSink() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_PACKET_SINK_H_
