#ifndef WEBRTC_API_VIDEO_VIDEO_ROTATION_H_
#define WEBRTC_API_VIDEO_VIDEO_ROTATION_H_

namespace webrtc {

// Clockwise rotation, in degrees, that turns a picture upright.
enum VideoRotation {
  kVideoRotation_0 = 0,
  kVideoRotation_90 = 90,
  kVideoRotation_180 = 180,
  kVideoRotation_270 = 270,
};

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_VIDEO_ROTATION_H_
