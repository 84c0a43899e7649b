#ifndef WEBRTC_API_CALL_TRANSPORT_H_
#define WEBRTC_API_CALL_TRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Per-packet options of an outgoing RTP packet.
struct PacketOptions {
  // The transport-wide sequence number, or -1 for none.
  int packet_id = -1;
};

// The outgoing transport of RTP and RTCP packets; true when the packet was sent.
class Transport {
 public:
  virtual bool SendRtp(const uint8_t* packet, size_t length, const PacketOptions& options) = 0;
  virtual bool SendRtcp(const uint8_t* packet, size_t length) = 0;

 protected:
  virtual ~Transport() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_CALL_TRANSPORT_H_
