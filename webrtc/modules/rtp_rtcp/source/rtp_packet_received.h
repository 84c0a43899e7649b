#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {
namespace rtp {

// An incoming RTP packet: the packet with when it arrived, when its media
// was captured and whether FEC rebuilt it. Copies carry all three.
class ReceivedPacket : public Packet {
 public:
  ReceivedPacket() = default;
  ReceivedPacket(const ReceivedPacket&) = default;
  ReceivedPacket& operator=(const ReceivedPacket&) = default;
  ~ReceivedPacket() override = default;

  // Milliseconds of the receiver's clock; -1 when unknown.
  int64_t arrival_time_ms() const { return arrival_time_ms_; }
  void set_arrival_time_ms(int64_t time_ms) { arrival_time_ms_ = time_ms; }

  // When the sender captured the media, on the sender's NTP clock; zero
  // when not known, as on every packet of the receive path, which learns
  // it from nothing the packet carries.
  NtpTime capture_ntp_time() const { return capture_ntp_time_; }
  void set_capture_ntp_time(NtpTime time) { capture_ntp_time_ = time; }

  // True for a packet rebuilt from FEC rather than received.
  bool recovered() const { return recovered_; }
  void set_recovered(bool recovered) { recovered_ = recovered; }

 private:
  int64_t arrival_time_ms_ = -1;
  NtpTime capture_ntp_time_;
  bool recovered_ = false;
};

}  // namespace rtp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_
