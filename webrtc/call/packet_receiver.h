#ifndef WEBRTC_CALL_PACKET_RECEIVER_H_
#define WEBRTC_CALL_PACKET_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The media types of the call's delivery and network-state operations.
enum class CallMediaType { kAny = 0, kAudio = 1, kVideo = 2, kData = 3 };

// Where the media channels hand every received RTP and RTCP packet.
class MediaPacketReceiver {
 public:
  enum DeliveryStatus { kDeliveryOk = 0, kDeliveryUnknownSsrc = 1, kDeliveryPacketError = 2 };

  // `packet_time_us` is the receive time, -1 when none. `header_only` marks
  // a secure packet that failed its replay check: its header is readable
  // but nothing in it is trusted.
  virtual DeliveryStatus DeliverPacket(CallMediaType media_type, const uint8_t* packet,
                                       size_t length, int64_t packet_time_us,
                                       bool header_only) = 0;

 protected:
  virtual ~MediaPacketReceiver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_PACKET_RECEIVER_H_
