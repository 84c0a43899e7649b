#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/video_coding/rtp_video_header.h"

namespace webrtc {

struct AudioPayload {
  int frequency = 0;
  size_t channels = 1;
  int rate = 0;
};

struct VideoPayload {
  RtpVideoCodecTypes video_codec_type = kRtpVideoNone;
  uint8_t h264_packetization_mode = 0;
};

// The media-specific description of a payload type; `audio` of RtpPayload
// says which half applies.
struct PayloadUnion {
  AudioPayload audio;
  VideoPayload video;
};

// One entry of the receive payload table.
struct RtpPayload {
  static constexpr size_t kNameSize = 32;

  char name[kNameSize] = {};  // NUL-terminated, compared ignoring case.
  bool audio = false;
  PayloadUnion type_specific;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_H_
