#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVED_HEADER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVED_HEADER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload.h"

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

// What the depacketizer and the header extensions say about a video packet.
struct RtpVideoHeader {
  RtpVideoCodecTypes codec = kRtpVideoNone;
  bool is_first_packet_in_frame = false;
  int rotation = 0;  // Degrees.
  uint8_t content_type = 0;
  VideoSendTiming video_timing;
  PlayoutDelay playout_delay;
  // From the picture id extension: -1 / 0xFF when absent.
  int picture_id = -1;
  uint8_t temporal_id = PictureIdInfo::kNoValue;
  uint8_t ref_picture_delta = PictureIdInfo::kNoValue;
  bool d_bit = false;
  bool key_frame = false;
  uint8_t w_value = 0;
};

// A received packet's header as the payload sink gets it: the parsed RTP
// header with the frame type and the media part the receiver filled in.
struct RtpReceivedHeader {
  RtpHeaderInfo header;
  ReceivedFrameType frame_type = ReceivedFrameType::kEmptyFrame;
  RtpAudioHeader audio;
  RtpVideoHeader video;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVED_HEADER_H_
