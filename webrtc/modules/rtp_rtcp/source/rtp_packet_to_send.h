#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_TO_SEND_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_TO_SEND_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"

namespace webrtc {
namespace rtp {

// An outgoing RTP packet: the packet with the sender's bookkeeping, the
// capture time it was made from and, for audio RED packets, how many
// times a NACK resend repeats it. Copies carry both.
class PacketToSend : public Packet {
 public:
  PacketToSend() = default;
  explicit PacketToSend(const RtpHeaderExtensionMap* extensions,
                        size_t capacity = kDefaultCapacity)
      : Packet(extensions, capacity) {}
  PacketToSend(const PacketToSend&) = default;
  PacketToSend& operator=(const PacketToSend&) = default;
  ~PacketToSend() override = default;

  // Milliseconds of the sender's clock; 0 or less when unknown.
  int64_t capture_time_ms() const { return capture_time_ms_; }
  void set_capture_time_ms(int64_t time_ms) { capture_time_ms_ = time_ms; }

  // Extra sends of this packet when it answers a NACK (audio RED).
  int redundancy_count() const { return redundancy_count_; }
  void set_redundancy_count(int count) { redundancy_count_ = count; }

 private:
  int64_t capture_time_ms_ = 0;
  int redundancy_count_ = 0;
};

}  // namespace rtp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_TO_SEND_H_
