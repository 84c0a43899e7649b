/*
 * Compares the payload name without regard to case, so "vp8" and "VP8" both give kRtpVideoVp8; an
 * empty name falls through to generic.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video.h"

#include <strings.h>

namespace webrtc {

RtpVideoCodecTypes VideoCodecTypeOfPayloadName(const std::string& name) {
  if (strcasecmp(name.c_str(), "VP8") == 0) return kRtpVideoVp8;
  if (strcasecmp(name.c_str(), "VP9") == 0) return kRtpVideoVp9;
  if (strcasecmp(name.c_str(), "H264") == 0) return kRtpVideoH264;
  return kRtpVideoGeneric;
}

}  // namespace webrtc
