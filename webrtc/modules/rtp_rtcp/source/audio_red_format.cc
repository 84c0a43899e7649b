/*
 * Measures an RTP header and packs the 5-byte header of a redundant block, by plain byte
 * arithmetic with no state.
 */
#include "webrtc/modules/rtp_rtcp/source/audio_red_format.h"

#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {
namespace audio_red {

size_t RtpHeaderLength(const uint8_t* packet, size_t length) {
  if (length < 12) return 0;
  size_t header = 12 + 4u * (packet[0] & 0x0f);
  if ((packet[0] & 0x10) != 0) {
    if (length < header + 4) return 0;
    header += 4 + 4u * ByteReader<uint16_t>::ReadBigEndian(packet + header + 2);
  }
  return header <= length ? header : 0;
}

void WriteRedundantHeader(uint8_t payload_type, uint32_t timestamp_offset, size_t block_length,
                          uint8_t sequence_offset, uint8_t* out) {
  out[0] = static_cast<uint8_t>(0x80 | (payload_type & 0x7f));
  // The caller keeps offset and length in range, as higher bits are masked off silently. Offset
  // 2883 is 45 * 64 + 3: byte 1 is 45, byte 2 is 3 << 2.
  out[1] = static_cast<uint8_t>((timestamp_offset >> 6) & 0xff);
  out[2] = static_cast<uint8_t>(((timestamp_offset & 0x3f) << 2) | ((block_length >> 8) & 0x03));
  out[3] = static_cast<uint8_t>(block_length & 0xff);
  out[4] = sequence_offset;
}

}  // namespace audio_red
}  // namespace webrtc
