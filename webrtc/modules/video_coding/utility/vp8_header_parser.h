#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_VP8_HEADER_PARSER_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_VP8_HEADER_PARSER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {
namespace vp8 {

// The base quantiser index (y_ac_qi) of a compressed VP8 frame, read from
// its frame header without decoding; false (logged) when the frame is too
// short for its header.
bool GetQp(const uint8_t* buf, size_t length, int* qp);

}  // namespace vp8
}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_VP8_HEADER_PARSER_H_
