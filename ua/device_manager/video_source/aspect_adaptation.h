#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_ASPECT_ADAPTATION_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_ASPECT_ADAPTATION_H_

#include <stdint.h>

#include "ua/device_manager/video_source/grow_only_buffer.h"
#include "ua/video_process/raw_video_frame.h"

// How a frame meets the aspect ratio of its source's target resolution.
enum AdaptMode : int32_t {
  kAdaptStretch = 0,
  kAdaptPad = 1,
  kAdaptCrop = 2,
  kAdaptNone = 3,
  kAdaptCropDefault = 4,
};

struct AdaptedSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The size an I420 frame of width x height takes in `mode` for the target
// (0 x 0 when the mode changes nothing). Crops stay inside the frame, pads
// hold it whole; both sides are even.
AdaptedSize AdaptedFrameSize(int32_t width, int32_t height, int32_t target_width,
                             int32_t target_height, int32_t mode);

// Brings I420 frames to the target's aspect ratio by cropping the centre,
// padding with black bars or stretching, into a buffer reused from frame
// to frame. Frames already of that aspect, other types and a target of 0
// pass unchanged.
class AspectAdapter {
 public:
  // The adapted frame; `frame` itself when nothing applies or no buffer
  // can be had.
  RawVideoFrame Adapt(const RawVideoFrame& frame, int32_t target_width, int32_t target_height,
                      int32_t mode);

 private:
  GrowOnlyBuffer adapted_;
};

// Writes the frame as exactly `size` into `out` (packed I420 of capacity
// `capacity`) by `mode`; 0, or -1 when it refuses (nothing written).
int ScaleToAspect(AdaptedSize size, int32_t mode, uint8_t* out, size_t capacity,
                  const RawVideoFrame& frame);

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_ASPECT_ADAPTATION_H_
