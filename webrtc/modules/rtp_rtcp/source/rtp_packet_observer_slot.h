#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_OBSERVER_SLOT_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_OBSERVER_SLOT_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Told of every received packet that carries the media-extension data.
class RtpPacketObserver {
 public:
  virtual void OnRtpPacket(const uint8_t* data, int extension_type, size_t length,
                           uint32_t ssrc) = 0;

 protected:
  virtual ~RtpPacketObserver() = default;
};

// The process-wide slot for one RtpPacketObserver. The observer is called
// under the slot's lock, so once SetRtpPacketObserver(nullptr) returns no
// call is running or will start.
void SetRtpPacketObserver(RtpPacketObserver* observer);
// Calls the installed observer, if any.
void NotifyRtpPacketObserver(const uint8_t* data, int extension_type, size_t length,
                             uint32_t ssrc);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_OBSERVER_SLOT_H_
