#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"

namespace webrtc {
namespace rtp {

// An incoming RTP packet: the packet with when it arrived, its payload's
// clock rate once known, and whether FEC rebuilt it. Copies carry all.
class ReceivedPacket : public Packet {
 public:
  ReceivedPacket() = default;
  explicit ReceivedPacket(const RtpHeaderExtensionMap* extensions) : Packet(extensions) {}
  ReceivedPacket(const ReceivedPacket&) = default;
  ReceivedPacket& operator=(const ReceivedPacket&) = default;
  ~ReceivedPacket() override = default;

  // Milliseconds of the receiver's clock; -1 when unknown.
  int64_t arrival_time_ms() const { return arrival_time_ms_; }
  void set_arrival_time_ms(int64_t time_ms) { arrival_time_ms_ = time_ms; }

  // 0 until the receiver knows the payload type's clock rate.
  int payload_type_frequency() const { return payload_type_frequency_; }
  void set_payload_type_frequency(int hz) { payload_type_frequency_ = hz; }

  // True for a packet rebuilt from FEC rather than received.
  bool recovered() const { return recovered_; }
  void set_recovered(bool recovered) { recovered_ = recovered; }

 private:
  int64_t arrival_time_ms_ = -1;
  int payload_type_frequency_ = 0;
  bool recovered_ = false;
};

}  // namespace rtp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_
