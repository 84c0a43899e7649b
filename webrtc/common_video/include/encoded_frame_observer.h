#ifndef WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_
#define WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/video_codec_type.h"

namespace webrtc {

// The application's view of encoded frames: each frame a send stream's
// encoder gives out and how long it took from being taken for encoding to
// being sent on, and each frame a receive stream is about to decode.
class EncodedFrameObserver {
 public:
  struct EncodedFrame {
    const uint8_t* data = nullptr;  // valid during the call only
    size_t length = 0;
    VideoFrameType frame_type = VideoFrameType::kEmpty;
    int stream_id = 0;  // The VP8 simulcast index; 0 for other codecs.
    uint32_t timestamp = 0;  // RTP.
  };
  virtual void OnEncodeTiming(int64_t capture_ntp_ms, int encode_duration_ms) = 0;
  virtual void EncodedFrameCallback(const EncodedFrame&) {}

 protected:
  virtual ~EncodedFrameObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_
