#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_

#include <stdint.h>

namespace webrtc {

// A frame's or capture mode's description.
struct VideoCaptureCapability {
  int32_t width = 0;
  int32_t height = 0;  // Negative for a bottom-up image.
  // The first int32 is the source width (pixels per buffer row); the rest is
  // carried along.
  uint8_t source_layout[16] = {};
  int32_t max_fps = 0;
  int32_t video_type = 0;
  bool interlaced = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_
