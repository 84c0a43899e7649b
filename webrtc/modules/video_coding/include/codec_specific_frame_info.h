#ifndef WEBRTC_MODULES_VIDEO_CODING_INCLUDE_CODEC_SPECIFIC_FRAME_INFO_H_
#define WEBRTC_MODULES_VIDEO_CODING_INCLUDE_CODEC_SPECIFIC_FRAME_INFO_H_

#include <stdint.h>

#include "webrtc/api/rpsi_feedback.h"
#include "webrtc/api/video_codec_type.h"

namespace webrtc {


// The H.264 facts of one frame: on the way into the encoder the receiver's
// long-term-reference feedback, on the way out the picture information the
// picture_id RTP header extension carries.
struct CodecSpecificInfoH264 {
  static constexpr int kMaxLtrFeedback = 2;

  // Output.
  int packetization_mode = 0;
  uint8_t tid = 0;
  uint16_t picture_id = 0;  // 15 bits
  uint8_t rpicdelta = 0;
  // The extension's flags D and E and its 2-bit field W.
  uint8_t d_bit = 0;
  uint8_t e_bit = 0;
  uint8_t w_value = 0;

  // Input: `ltr_feedback_count` rpsi_nat_str words (bits 0-15 status or
  // type, 16-31 IDR picture id, 32-46 frame number, bit 47 a recovery
  // request).
  bool has_ltr_feedback = false;
  int ltr_feedback_count = 0;
  uint64_t ltr_feedback[kMaxLtrFeedback] = {};
};

// What travels beside a frame between the video sender, the encoder and
// the decoders.
struct CodecSpecificFrameInfo {
  VideoCodecType codec_type = kVideoCodecUnknown;
  CodecSpecificInfoH264 h264;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_INCLUDE_CODEC_SPECIFIC_FRAME_INFO_H_
