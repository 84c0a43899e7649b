#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVED_HEADER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVED_HEADER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"

namespace webrtc {

enum class ReceivedFrameType : int {
  kEmptyFrame = 0,
  kAudioFrameSpeech = 1,
  kAudioFrameCN = 2,
  kVideoFrameKey = 3,
  kVideoFrameDelta = 4,
};

struct RtpAudioHeader {
  bool is_cng = false;
  size_t channel = 1;
  uint8_t num_energy = 0;  // The CSRC count.
  uint8_t arr_of_energy[kRtpCsrcSize] = {};
};

// A received packet's header as the payload sink gets it: the parsed RTP
// header with the frame type and the media part the receiver filled in.
struct RtpReceivedHeader {
  RtpHeaderInfo header;
  ReceivedFrameType frame_type = ReceivedFrameType::kEmptyFrame;
  RtpAudioHeader audio;
  RTPVideoHeader video;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVED_HEADER_H_
