#ifndef UA_DEVICE_MANAGER_RGBA_FRAMES_TEST_SUPPORT_H_
#define UA_DEVICE_MANAGER_RGBA_FRAMES_TEST_SUPPORT_H_

// Tests only: an application's receiver of RGBA frames that keeps each one,
// I420 frame records over raw bytes and over ffmpeg's test picture, and the
// measure that compares
// pictures with ffmpeg's conversion of them.

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test/support/ffmpeg_raw_video.h"
#include "test/support/recorded_lines.h"
#include "ua/provider/test_support/test_picture.h"
#include "ua/device_manager/video_sink/data_observer_sink/video_render_data_observer.h"
#include "ua/video_process/raw_video_frame.h"

namespace kiv_test {

struct DeliveredRgba {
  std::string call_id;
  const uint8_t* rgba;
  std::vector<int32_t> args;  // format, width, height, row, the two reserved
  std::string pixels;
};

class RecordingRgbaObserver : public VideoRenderDataObserver {
 public:
  void OnRenderData(const std::string& call_id, const uint8_t* rgba, int32_t format, int32_t width,
                    int32_t height, int32_t row_pixels, int32_t reserved1,
                    int32_t reserved2) override {
    frames.Add({call_id, rgba, {format, width, height, row_pixels, reserved1, reserved2},
                std::string(reinterpret_cast<const char*>(rgba),
                            static_cast<size_t>(row_pixels) * height * 4)});
  }
  Recorded<DeliveredRgba> frames;
};

// An I420 frame record over the yuv420p picture `bytes`.
inline RawVideoFrame I420FrameOver(const std::string& bytes, int width, int height,
                                   int rotation) {
  RawVideoFrame frame;
  frame.type = RawVideoType::kI420;
  frame.width = width;
  frame.height = height;
  frame.rotation = rotation;
  const uint8_t* y = reinterpret_cast<const uint8_t*>(bytes.data());
  frame.planes[0] = y;
  frame.planes[1] = y + width * height;
  frame.planes[2] = frame.planes[1] + (width / 2) * (height / 2);
  frame.strides[0] = width;
  frame.strides[1] = frame.strides[2] = width / 2;
  return frame;
}

// One picture of ffmpeg's testsrc2 as yuv420p bytes and an I420 frame
// record over them (empty bytes when ffmpeg fails).
struct TestsrcFrame {
  TestsrcFrame(int width, int height, int rotation)
      : bytes(TestPicture("testsrc2", width, height, "yuv420p")),
        frame(I420FrameOver(bytes, width, height, rotation)) {}
  TestsrcFrame(const TestsrcFrame&) = delete;
  TestsrcFrame& operator=(const TestsrcFrame&) = delete;

  // ffmpeg's RGBA of the picture through `filter` (none when empty).
  std::string FfmpegRgba(const std::string& filter) const {
    return FfmpegRawVideo("yuv420p", frame.width, frame.height, bytes, filter, "rgba");
  }

  const std::string bytes;
  const RawVideoFrame frame;  // over `bytes`
};

// The largest difference of one byte between two pictures.
inline int LargestChannelDifference(const std::string& a, const std::string& b) {
  int largest = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    largest = std::max(largest, abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])));
  return largest;
}

// libyuv and libswscale round their YUV to RGB differently: 3 at most in
// the first runs of the render-data observer's comparison.
constexpr int kLargestRgbaRoundingDifference = 4;

}  // namespace kiv_test

#endif  // UA_DEVICE_MANAGER_RGBA_FRAMES_TEST_SUPPORT_H_
