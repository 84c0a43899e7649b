#ifndef UA_DEVICE_MANAGER_VIDEOCAPTURER_CAPTURED_FRAME_H_
#define UA_DEVICE_MANAGER_VIDEOCAPTURER_CAPTURED_FRAME_H_

#include <stdint.h>

#include <algorithm>

#include "ua/device_manager/video_source/frame_geometry.h"

// A capture module's frame callback arguments as the frame path's record;
// `strides` (three words) may be null.
inline ProducedFrame CapturedFrame(uint8_t* data, uint64_t length, int32_t width, int32_t height,
                                   const int32_t* strides, int32_t video_type, int64_t timestamp,
                                   int32_t rotation) {
  ProducedFrame frame;
  frame.data = data;
  frame.length = length;
  frame.width = width;
  frame.height = height;
  if (strides) std::copy(strides, strides + 3, frame.strides);
  frame.type = video_type;
  frame.timestamp = timestamp;
  frame.rotation = rotation;
  return frame;
}

#endif  // UA_DEVICE_MANAGER_VIDEOCAPTURER_CAPTURED_FRAME_H_
