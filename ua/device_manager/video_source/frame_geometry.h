#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_FRAME_GEOMETRY_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_FRAME_GEOMETRY_H_

#include <stdint.h>

#include "ua/video_process/raw_video_frame.h"

// A producer's frame as DeliverFrame takes it: the producer's own bytes,
// which the frame path may change in place.
struct ProducedFrame {
  uint8_t* data = nullptr;
  uint64_t length = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t strides[3] = {0, 0, 0};
  int32_t type = 0;
  int64_t timestamp = 0;
  int32_t rotation = 0;
};

// Builds the frame record of a produced frame (I420 planes set, other types
// as given). False, with `*problem` set, when the planes its type and
// geometry describe do not fit in `length` bytes: the producer's strides and
// sizes are not trusted. Types whose planes nothing reads pass unchecked.
bool MakeRawVideoFrame(const ProducedFrame& produced, RawVideoFrame* frame, const char** problem);

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_FRAME_GEOMETRY_H_
