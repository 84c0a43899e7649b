/*
 * Copies, fills and frees the packet buffer; in a copy, the bytes of data past length are zero,
 * not the source's.
 */
#include "webrtc/modules/rtp_rtcp/source/rsfec_packet.h"

#include <string.h>

namespace webrtc {

RsfecPacket::RsfecPacket(const RsfecPacket& other) : length(other.length) {
  memcpy(data, other.data, length);
}

int32_t RsfecPacket::Release() {
  // Kept in a local because ref_count_ no longer exists after the delete.
  const int32_t count = --ref_count_;
  if (count == 0)
    delete this;
  return count;
}

bool RsfecPacket::Assign(const uint8_t* bytes, size_t size) {
  if (size > IP_PACKET_SIZE)
    return false;
  memcpy(data, bytes, size);
  length = static_cast<uint16_t>(size);
  return true;
}

}  // namespace webrtc
