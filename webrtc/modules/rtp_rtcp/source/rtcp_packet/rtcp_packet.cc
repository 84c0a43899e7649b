/*
 * Drives the building of RTCP packets into a bounded buffer. Build supplies a stack buffer to
 * BuildExternalBuffer, which calls the subclass's Create and then flushes what is left. Create
 * implementations call MakeRoom before writing, and it sends earlier packets out through
 * OnBufferFull when space runs short.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace rtcp {

constexpr size_t RtcpPacket::kHeaderLength;
constexpr size_t RtcpPacket::kMaxBuildLength;

bool RtcpPacket::BuildExternalBuffer(uint8_t* buffer, size_t max_length,
                                     PacketReadyCallback* callback) const {
  size_t index = 0;
  if (!Create(buffer, &index, max_length, callback) || index == 0)
    return false;
  return OnBufferFull(buffer, &index, callback);
}

bool RtcpPacket::Build(size_t max_length, PacketReadyCallback* callback) const {
  // The stack buffer has a fixed size, so a larger limit would let Create write past its end.
  RTC_CHECK_LE(max_length, kMaxBuildLength);
  uint8_t buffer[kMaxBuildLength];
  return BuildExternalBuffer(buffer, max_length, callback);
}

void RtcpPacket::CreateHeader(size_t count_or_format, uint8_t packet_type, size_t length_in_words,
                              uint8_t* buffer, size_t* index) {
  // The count or format shares its byte with the version and has five bits.
  RTC_DCHECK_LE(count_or_format, 0x1f);
  RTC_DCHECK_LE(length_in_words, 0xffffu);
  // Version 2; the padding bit is never set: packets pad inside their length.
  buffer[*index + 0] = static_cast<uint8_t>(0x80 | count_or_format);
  buffer[*index + 1] = packet_type;
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[*index + 2], static_cast<uint16_t>(length_in_words));
  *index += kHeaderLength;
}

bool RtcpPacket::OnBufferFull(uint8_t* packet, size_t* index, PacketReadyCallback* callback) {
  if (*index == 0)
    return false;
  RTC_DCHECK(callback) << "Fragmentation not supported.";
  callback->OnPacketReady(packet, *index);
  *index = 0;
  return true;
}

bool RtcpPacket::MakeRoom(uint8_t* packet, size_t* index, size_t max_length,
                          PacketReadyCallback* callback) const {
  // After one flush the index is 0, so a packet that still does not fit makes OnBufferFull return
  // false and ends the loop. With 32 bytes written and a limit of 32, a 12-byte packet causes one
  // flush and then fits.
  while (*index + BlockLength() > max_length) {
    if (!OnBufferFull(packet, index, callback))
      return false;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
