#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_CAPTURE_FRAME_CONVERSION_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_CAPTURE_FRAME_CONVERSION_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_rotation.h"
#include "webrtc/modules/video_capture/video_capture_defines.h"

namespace webrtc {

// The bytes of a width x height raw frame of `type`; 0 for the types whose
// size is not fixed (MJPEG, encoded, ABGR, unknown).
size_t CalcBufferSize(VideoType type, int width, int height);

// The FourCC the converter reads `type` as; 0xFFFFFFFF for none.
uint32_t ConvertVideoType(VideoType type);

// Converts a source_width x source_height frame of `type` into `dst`,
// cropping dst-sized at (crop_x, crop_y) and turning it by `rotation` in
// the same pass (any angle but 90, 180 and 270 counts as 0). 0 on success,
// the converter's result otherwise.
int ConvertToI420(VideoType type, const uint8_t* data, int crop_x, int crop_y,
                  int source_width, int source_height, size_t length, int rotation,
                  I420Buffer* dst);

// Whether `data` is a JPEG whose header, read within `length`, gives
// width x height.
bool MjpegSizeIs(const uint8_t* data, size_t length, int width, int height);

// 0 and the rotation for 0, 90, 180 and 270 degrees; -1 and nothing
// stored for any other angle.
int RotationDegreesToVideoRotation(int degrees, VideoRotation* rotation);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_CAPTURE_FRAME_CONVERSION_H_
