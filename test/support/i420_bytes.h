#ifndef TEST_SUPPORT_I420_BYTES_H_
#define TEST_SUPPORT_I420_BYTES_H_

#include <stdint.h>

#include <string>

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame_buffer.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace kiv_test {

// The picture as packed yuv420p bytes (rows without stride padding), the
// form ffmpeg's rawvideo reads and writes.
inline std::string I420Bytes(const webrtc::VideoFrameBuffer& buffer) {
  std::string bytes;
  auto append = [&bytes](const uint8_t* plane, int stride, int width, int height) {
    for (int y = 0; y < height; ++y)
      bytes.append(reinterpret_cast<const char*>(plane + static_cast<size_t>(y) * stride), width);
  };
  append(buffer.DataY(), buffer.StrideY(), buffer.width(), buffer.height());
  append(buffer.DataU(), buffer.StrideU(), buffer.ChromaWidth(), buffer.ChromaHeight());
  append(buffer.DataV(), buffer.StrideV(), buffer.ChromaWidth(), buffer.ChromaHeight());
  return bytes;
}

// A buffer holding packed yuv420p `bytes` of width x height.
inline rtc::scoped_refptr<webrtc::I420Buffer> I420FromBytes(const std::string& bytes, int width,
                                                           int height) {
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  const uint8_t* y = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* u = y + static_cast<size_t>(width) * height;
  const uint8_t* v = u + static_cast<size_t>(chroma_width) * chroma_height;
  return webrtc::I420Buffer::Copy(width, height, y, width, u, chroma_width, v, chroma_width);
}

}  // namespace kiv_test

#endif  // TEST_SUPPORT_I420_BYTES_H_
