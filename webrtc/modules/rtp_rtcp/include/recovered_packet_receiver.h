#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RECOVERED_PACKET_RECEIVER_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RECOVERED_PACKET_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Where the FEC receivers (ULPFEC and FlexFEC) hand media packets, received
// or rebuilt: the receive stream's packet path.
class RecoveredPacketReceiver {
 public:
  // The whole RTP packet. The receiver may be called again from inside this
  // call.
  virtual void OnRecoveredPacket(const uint8_t* packet, size_t length) = 0;

 protected:
  virtual ~RecoveredPacketReceiver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RECOVERED_PACKET_RECEIVER_H_
