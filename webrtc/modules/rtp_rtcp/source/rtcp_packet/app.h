#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_APP_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_APP_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet.h"

namespace webrtc {
namespace rtcp {

// Application-defined packet (RFC 3550 6.7): sub-type, SSRC, a four-character
// name and data of whole words.
class App : public RtcpPacket {
 public:
  static constexpr uint8_t kPacketType = 204;

  void SetSubType(uint8_t sub_type) { sub_type_ = sub_type; }
  void SetSsrc(uint32_t ssrc) { ssrc_ = ssrc; }
  // The four characters as one big-endian word.
  void SetName(uint32_t name) { name_ = name; }
  // Copies `length` bytes; the caller keeps `length` a multiple of 4.
  void SetData(const uint8_t* data, size_t length);

  uint8_t sub_type() const { return sub_type_; }
  uint32_t ssrc() const { return ssrc_; }
  uint32_t name() const { return name_; }
  const std::vector<uint8_t>& data() const { return data_; }

  size_t BlockLength() const override { return 12 + data_.size(); }
  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override;

 private:
  uint8_t sub_type_ = 0;
  uint32_t ssrc_ = 0;
  uint32_t name_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_APP_H_
