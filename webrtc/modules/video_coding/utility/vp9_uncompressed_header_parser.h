#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_VP9_UNCOMPRESSED_HEADER_PARSER_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_VP9_UNCOMPRESSED_HEADER_PARSER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {
namespace vp9 {

// The base_q_idx of a compressed VP9 frame, read from its uncompressed
// header. False for a frame that only shows an earlier one, for a header
// cut short, and (logged) for headers this reader refuses.
bool GetQp(const uint8_t* buf, size_t length, int* qp);

}  // namespace vp9
}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_VP9_UNCOMPRESSED_HEADER_PARSER_H_
