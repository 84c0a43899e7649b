#ifndef WEBRTC_MODULES_VIDEO_CODING_TEST_FRAME_PLANES_H_
#define WEBRTC_MODULES_VIDEO_CODING_TEST_FRAME_PLANES_H_

#include <string>

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"

namespace webrtc {

// A decoded frame's planes in the order `ffmpeg -f framemd5` hashes them,
// without stride padding; empty for a frame without I420 picture.
inline std::string FramePlanes(const VideoFrame& frame) {
  const I420Buffer* buffer = frame.video_frame_buffer() ? frame.video_frame_buffer()->GetI420() : nullptr;
  std::string bytes;
  if (!buffer) return bytes;
  const auto append = [&bytes](const uint8_t* data, int stride, int width, int height) {
    for (int row = 0; row < height; ++row)
      bytes.append(reinterpret_cast<const char*>(data + row * stride), width);
  };
  const int chroma_width = (buffer->width() + 1) / 2;
  const int chroma_height = (buffer->height() + 1) / 2;
  append(buffer->DataY(), buffer->StrideY(), buffer->width(), buffer->height());
  append(buffer->DataU(), buffer->StrideU(), chroma_width, chroma_height);
  append(buffer->DataV(), buffer->StrideV(), chroma_width, chroma_height);
  return bytes;
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_TEST_FRAME_PLANES_H_
