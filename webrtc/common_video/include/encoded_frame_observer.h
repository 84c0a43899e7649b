#ifndef WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_
#define WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_

#include <stdint.h>

namespace webrtc {

// The application's view of the frames a send stream encodes: how long each
// frame took from being taken for encoding to being sent on.
class EncodedFrameObserver {
 public:
  virtual void OnEncodeTiming(int64_t capture_ntp_ms, int encode_duration_ms) = 0;

 protected:
  virtual ~EncodedFrameObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_
