#ifndef WEBRTC_COMMON_VIDEO_H264_H264_COMMON_H_
#define WEBRTC_COMMON_VIDEO_H264_H264_COMMON_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

// Where one NAL unit lies in an Annex B buffer.
struct H264NaluIndex {
  // Offset of the start code's first zero byte (the leading zero of a
  // four-byte start code included).
  size_t start_offset = 0;
  // Offset of the first byte after 00 00 01.
  size_t payload_start_offset = 0;
  // Bytes from the payload start to the next unit's start code, or to the
  // end of the buffer for the last unit.
  size_t payload_size = 0;
};

// The NAL units of `buffer`, in buffer order. A start code whose 01 byte is
// the buffer's last byte opens no unit; a buffer of 3 bytes or fewer has none.
std::vector<H264NaluIndex> H264FindNaluIndices(const uint8_t* buffer, size_t length);
// The same units written over `units`, whose memory a caller on the frame
// path reuses from frame to frame.
void H264FindNaluIndices(const uint8_t* buffer, size_t length, std::vector<H264NaluIndex>* units);

// The type of the NAL unit whose first (header) byte is `header_byte`.
inline uint8_t H264ParseNaluType(uint8_t header_byte) { return header_byte & 0x1f; }

// The raw payload of the escaped bytes: every 00 00 03 becomes 00 00.
std::vector<uint8_t> H264ParseRbsp(const uint8_t* data, size_t length);
// The same payload written over `out`, reusing its memory.
void H264ParseRbsp(const uint8_t* data, size_t length, std::vector<uint8_t>* out);

// Appends the escaped form of the raw bytes to `destination`: a 03 goes in
// before any byte 0..3 that follows two written zeros. Trailing zeros stay
// unescaped.
void H264WriteRbsp(const uint8_t* data, size_t length, std::vector<uint8_t>* destination);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_H264_H264_COMMON_H_
