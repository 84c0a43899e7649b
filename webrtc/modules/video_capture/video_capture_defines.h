#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_

#include <stdint.h>
#include <string.h>

namespace webrtc {

// The pixel layouts a capture module takes in, by their wire values.
enum class VideoType : int32_t {
  kUnknown = 0,
  kI420 = 1,
  kIYUV = 2,
  kRGB24 = 3,
  kABGR = 4,
  kARGB = 5,
  kARGB4444 = 6,
  kRGB565 = 7,
  kARGB1555 = 8,
  kYUY2 = 9,
  kYV12 = 10,
  kUYVY = 11,
  kMJPEG = 12,
  kNV21 = 13,
  kNV12 = 14,
  kBGRA = 15,
  // An encoded H.264 access unit, passed through unconverted.
  kH264 = 16,
};

// A frame's or capture mode's description.
struct VideoCaptureCapability {
  int32_t width = 0;
  int32_t height = 0;  // Negative for a bottom-up image.
  // The first int32 is the source width (pixels per buffer row); the rest is
  // carried along.
  uint8_t source_layout[16] = {};
  int32_t max_fps = 0;
  int32_t video_type = 0;  // A VideoType value.
  bool interlaced = false;

  int32_t source_width() const {
    int32_t value;
    memcpy(&value, source_layout, sizeof(value));
    return value;
  }
  void set_source_width(int32_t value) { memcpy(source_layout, &value, sizeof(value)); }
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_
