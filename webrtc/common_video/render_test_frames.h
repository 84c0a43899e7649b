#ifndef WEBRTC_COMMON_VIDEO_RENDER_TEST_FRAMES_H_
#define WEBRTC_COMMON_VIDEO_RENDER_TEST_FRAMES_H_

#include <stdint.h>

#include <atomic>

#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"

namespace webrtc {

// Frames for the render queue's tests: decoded ones with a small buffer,
// access units whose holders count their releases.
class RenderTestFrames {
 public:
  static constexpr uint8_t kBytes[3] = {0, 1, 2};

  static VideoFrame Decoded(int64_t render_ms, uint32_t timestamp) {
    return VideoFrame(I420Buffer::Create(2, 2), timestamp, render_ms, kVideoRotation_0);
  }
  VideoFrame AccessUnit(int64_t render_ms, uint32_t timestamp) {
    VideoFrame frame(CreateEncodedDataHolder(kBytes, &CountRelease, &releases), timestamp,
                     render_ms, kVideoRotation_0, 640, 360);
    frame.set_encoded_size(sizeof(kBytes));
    return frame;
  }

  std::atomic<int> releases{0};

 private:
  static void CountRelease(const uint8_t*, void* count) {
    ++*static_cast<std::atomic<int>*>(count);
  }
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_RENDER_TEST_FRAMES_H_
