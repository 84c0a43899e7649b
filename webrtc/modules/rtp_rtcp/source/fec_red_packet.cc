/*
 * Assembles the packet in one zero-filled buffer of fixed size. CreateHeader records where the
 * block begins and AssignPayload copies to that offset, so the header has to be created first.
 */
#include "webrtc/modules/rtp_rtcp/source/fec_red_packet.h"

#include <string.h>

namespace webrtc {

FecRedPacket::FecRedPacket(size_t capacity)
    : data_(new uint8_t[capacity]()), capacity_(capacity) {}

bool FecRedPacket::CreateHeader(const uint8_t* rtp_header, size_t header_length,
                                int red_payload_type, int block_payload_type) {
  // Byte 1 is rewritten below, so the header needs at least two bytes.
  if (header_length < 2 || header_length + 1 > capacity_)
    return false;
  uint8_t* d = data_.get();
  memcpy(d, rtp_header, header_length);
  d[1] = static_cast<uint8_t>((d[1] & 0x80) + (red_payload_type & 0x7F));
  d[header_length] = static_cast<uint8_t>(block_payload_type & 0x7F);
  header_length_ = header_length + 1;
  return true;
}

bool FecRedPacket::AssignPayload(const uint8_t* payload, size_t length) {
  if (header_length_ + length > capacity_)
    return false;
  memcpy(data_.get() + header_length_, payload, length);
  return true;
}

void FecRedPacket::ClearMarkerBit() {
  // A buffer of 0 or 1 bytes has no marker byte to change.
  if (capacity_ > 1)
    data_[1] &= 0x7F;
}

}  // namespace webrtc
