#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_FRAME_CONVERSION_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_FRAME_CONVERSION_H_

#include "ua/device_manager/video_source/grow_only_buffer.h"
#include "ua/video_process/raw_video_frame.h"

// Turns a checked frame of the producer into the I420 frame the frame path
// works on: I420 is used in place, ABGR, NV12 and NV21 are converted (NV
// frames rotated upright too) into buffers reused from frame to frame, and
// every other type passes as given. Chroma planes cover odd sizes
// ((w + 1) / 2 by (h + 1) / 2).
class FrameConverter {
 public:
  // False when a buffer cannot be had: the frame is to be dropped.
  bool Convert(const RawVideoFrame& in, RawVideoFrame* out);

 private:
  bool ConvertAbgr(const RawVideoFrame& in, RawVideoFrame* out);
  bool ConvertNv(const RawVideoFrame& in, RawVideoFrame* out);

  GrowOnlyBuffer converted_;
  GrowOnlyBuffer rotated_;
};

// Points `frame`'s planes at packed I420 of its width and height in `data`.
void SetPackedI420(uint8_t* data, RawVideoFrame* frame);
// The bytes of packed I420 of that size.
size_t PackedI420Size(int width, int height);

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_FRAME_CONVERSION_H_
