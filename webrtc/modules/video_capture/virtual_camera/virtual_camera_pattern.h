#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_CAMERA_PATTERN_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_CAMERA_PATTERN_H_

#include <stdint.h>

#include "webrtc/modules/video_capture/video_capture_defines.h"

namespace webrtc {

// The layouts the virtual camera produces.
bool VirtualCameraSupportsType(VideoType type);

// Writes picture number `index` of the virtual camera's moving test
// pattern (diagonal luma ramps, chroma ramps and a bright square that
// crosses the picture) into `data`, which holds CalcBufferSize(type,
// width, height) bytes. The same index always gives the same picture.
void FillVirtualCameraFrame(int index, VideoType type, int width, int height, uint8_t* data);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_CAMERA_PATTERN_H_
