#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_COMMON_HEADER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_COMMON_HEADER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {
namespace rtcp {

// The 4-byte header that begins every packet of an RTCP compound packet
// (RFC 3550 6.4.1): type, count or format, and where the payload and the
// next packet are.
class CommonHeader {
 public:
  static constexpr size_t kHeaderSizeBytes = 4;

  CommonHeader() = default;
  CommonHeader(const CommonHeader&) = default;
  CommonHeader& operator=(const CommonHeader&) = default;

  // False (logged) when the header or its payload does not fit `size`, the
  // version is not 2, or the padding is inconsistent.
  bool Parse(const uint8_t* buffer, size_t size);

  uint8_t type() const { return packet_type_; }
  // The five low bits of byte 0, named by their use in the packet type.
  uint8_t fmt() const { return count_or_format_; }
  uint8_t count() const { return count_or_format_; }
  // The payload, without padding.
  const uint8_t* payload() const { return payload_; }
  size_t payload_size_bytes() const { return payload_size_; }
  uint8_t padding_size() const { return padding_size_; }
  size_t packet_size() const { return kHeaderSizeBytes + payload_size_ + padding_size_; }
  // The first byte of the next packet of the compound packet.
  const uint8_t* NextPacket() const { return payload_ + payload_size_ + padding_size_; }

 private:
  uint8_t packet_type_ = 0;
  uint8_t count_or_format_ = 0;
  uint8_t padding_size_ = 0;
  uint32_t payload_size_ = 0;
  const uint8_t* payload_ = nullptr;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_COMMON_HEADER_H_
