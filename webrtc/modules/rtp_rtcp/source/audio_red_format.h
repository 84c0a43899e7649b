#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_RED_FORMAT_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_RED_FORMAT_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The system's audio RED format (payload type 127): zero or more blocks with
// the F bit set, then one primary block. A redundant block is a 5-byte header
// (F and payload type; 14-bit timestamp offset; 10-bit length; 8-bit
// sequence offset) followed by its payload; an RS-FEC chunk (payload type
// 125) has a 6-byte header; the primary block is one payload type byte and
// the payload up to the end of the packet.
namespace audio_red {

constexpr uint8_t kRedPayloadType = 127;
constexpr uint8_t kRsfecChunkPayloadType = 125;
constexpr size_t kMaxPacketSize = 1500;
constexpr size_t kRedundantHeaderSize = 5;
constexpr size_t kRsfecChunkHeaderSize = 6;
constexpr size_t kMaxBlockLength = 1023;
constexpr uint32_t kTimestampOffsetLimit = 1u << 14;

// The RTP header length of `packet` (fixed part, CSRCs, extension block);
// 0 when `length` does not hold it.
size_t RtpHeaderLength(const uint8_t* packet, size_t length);

// Writes a redundant block header at `out`.
void WriteRedundantHeader(uint8_t payload_type, uint32_t timestamp_offset, size_t block_length,
                          uint8_t sequence_offset, uint8_t* out);

}  // namespace audio_red
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_RED_FORMAT_H_
