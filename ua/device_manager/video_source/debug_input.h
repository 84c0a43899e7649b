#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_DEBUG_INPUT_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_DEBUG_INPUT_H_

#include <stdint.h>
#include <stdio.h>

#include <memory>

#include "ua/video_process/raw_video_frame.h"

// The service's debug input: with the command-line setting --yuv_file (an
// I420 file of --yuv_width x --yuv_height, 1280 x 720 by default) every
// frame's content is replaced by the file's next picture, looping at its
// end. A file that cannot be opened is tried again on the next frame.
class DebugInput {
 public:
  DebugInput() = default;
  DebugInput(const DebugInput&) = delete;
  DebugInput& operator=(const DebugInput&) = delete;
  ~DebugInput();

  // Overwrites `length` bytes at most of `data`, taken as I420 placed by
  // `stride_y`; nothing without a readable --yuv_file.
  void Apply(uint8_t* data, uint64_t length, int32_t width, int32_t height, int32_t stride_y);

 private:
  bool ReadPicture(size_t picture_bytes);

  FILE* file_ = nullptr;
  std::unique_ptr<uint8_t[]> picture_;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_DEBUG_INPUT_H_
