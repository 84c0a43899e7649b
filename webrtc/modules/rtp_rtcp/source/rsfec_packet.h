#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_PACKET_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_PACKET_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

constexpr size_t IP_PACKET_SIZE = 1500;

// One RTP packet of the RS-FEC coder, reference counted. A new or copied
// packet has count 0; the holder that keeps it calls AddRef, and the last
// Release deletes it.
class RsfecPacket {
 public:
  RsfecPacket() = default;
  // Copies the first `length` bytes and the length; the count starts at 0.
  RsfecPacket(const RsfecPacket& other);
  RsfecPacket& operator=(const RsfecPacket&) = delete;
  virtual ~RsfecPacket() = default;

  // The new count.
  int32_t AddRef() { return ++ref_count_; }
  // The new count; deletes the packet when it was 1.
  int32_t Release();

  // Replaces the content with `size` bytes; false (unchanged) when they do
  // not fit.
  bool Assign(const uint8_t* bytes, size_t size);

  uint16_t length = 0;
  uint8_t data[IP_PACKET_SIZE] = {};

 private:
  int32_t ref_count_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_PACKET_H_
