#ifndef UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_PROFILE_H_
#define UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_PROFILE_H_

#include <stdint.h>

// One supported capture resolution of the camera.
struct CaptureCapability {
  int32_t width = 0;
  int32_t height = 0;
  int32_t max_fps = 0;
  int32_t video_type = 0;
  bool interlaced = false;
};

// The camera profile a request of `width` x `height` is captured at. Both
// routines answer an index into `list` (n entries) or -1, and read nothing
// past n. An entry equal to the request, or to it exchanged, ends the scan.

// Among the entries covering the request (either orientation): with
// `high_def_preview` the smallest of exactly the request's aspect (ties to
// the later one), else the last one strictly smaller in both sides than
// the one taken before it.
int AdaptResolutionByScaleMode(const CaptureCapability* list, int n, int32_t width,
                               int32_t height, bool high_def_preview);
// The covering entry of smallest area (at an equal area the later one of
// the request's orientation); without one, the largest entry.
int AdaptResolutionByCloserMode(const CaptureCapability* list, int n, int32_t width,
                                int32_t height);

#endif  // UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_PROFILE_H_
