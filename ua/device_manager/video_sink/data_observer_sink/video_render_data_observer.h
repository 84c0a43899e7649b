#ifndef UA_DEVICE_MANAGER_VIDEO_SINK_DATA_OBSERVER_SINK_VIDEO_RENDER_DATA_OBSERVER_H_
#define UA_DEVICE_MANAGER_VIDEO_SINK_DATA_OBSERVER_SINK_VIDEO_RENDER_DATA_OBSERVER_H_

#include <stdint.h>

#include <string>

// The application's receiver of rendered frames as RGBA pixels.
class VideoRenderDataObserver {
 public:
  static constexpr int32_t kRgbaFormat = 5;

  // One frame: bytes R, G, B, A per pixel, rows of `row_pixels` pixels
  // without padding, valid only during the call; `format` kRgbaFormat,
  // the last two 0.
  virtual void OnRenderData(const std::string& call_id, const uint8_t* rgba, int32_t format,
                            int32_t width, int32_t height, int32_t row_pixels, int32_t reserved1,
                            int32_t reserved2) = 0;

 protected:
  virtual ~VideoRenderDataObserver() = default;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SINK_DATA_OBSERVER_SINK_VIDEO_RENDER_DATA_OBSERVER_H_
