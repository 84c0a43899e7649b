#ifndef WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_
#define WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The application's view of the frames a send stream encodes: each frame as
// it leaves the encoder, and how long it took from being taken for encoding
// to being sent on.
class EncodedFrameObserver {
 public:
  struct Frame {
    const uint8_t* data = nullptr;
    size_t length = 0;
    bool key_frame = false;
    int simulcast_index = 0;
    uint32_t rtp_timestamp = 0;
  };

  // On the encoder's thread; `frame.data` is valid during the call only.
  virtual void OnEncodedFrame(const Frame& frame) = 0;
  virtual void OnEncodeTiming(int64_t capture_ntp_ms, int encode_duration_ms) = 0;

 protected:
  virtual ~EncodedFrameObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_INCLUDE_ENCODED_FRAME_OBSERVER_H_
