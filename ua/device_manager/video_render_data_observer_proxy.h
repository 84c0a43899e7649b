#ifndef UA_DEVICE_MANAGER_VIDEO_RENDER_DATA_OBSERVER_PROXY_H_
#define UA_DEVICE_MANAGER_VIDEO_RENDER_DATA_OBSERVER_PROXY_H_

#include <stdint.h>

#include <string>

#include "ua/device_manager/sdk_video_sink.h"

// The application's receiver of raw rendered frames; opaque to the SDK core.
class VideoRenderDataObserver;

// A display window as the SDK core's render operations take it.
struct RenderWindowConfig {
  void* window = nullptr;
  int32_t render_mode = 0;
  bool mirror = false;
  int32_t rotation = 0;  // degrees
};

// What a render data observer proxy is initialised with: the window record
// and the render name of its video source type.
struct VideoRenderConfig {
  std::string name;
  RenderWindowConfig window;
};

// A video sink that converts each frame (rotated and mirrored as set) and
// hands it to the application's observer on its own looper. Observer,
// rotation and mirror flag change under the proxy's lock, from the next
// frame on.
class VideoRenderDataObserverProxy : public SdkVideoSink {
 public:
  static constexpr int kInvalidCallId = 0x01030103;

  // 0; kInvalidCallId for a null call id.
  virtual int SetObserver(const char* call_id, VideoRenderDataObserver* observer) = 0;
  // Clears the observer when `call_id` is the registered one: 0, else kInvalidCallId.
  virtual int ClearObserver(const char* call_id) = 0;
  // 0 for 0, 90, 180 or 270; anything else is refused ("SetRotation error:").
  virtual int SetRotation(int rotation) = 0;
  virtual void Flip(bool mirror) = 0;
  // Starts the proxy's looper "VideoRenderDataObserverProxy"; 0 or a failure.
  virtual int Init(const VideoRenderConfig& config) = 0;
  virtual void SetSinkParameters(int32_t first, int32_t second, int32_t third,
                                 int32_t fourth) = 0;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_RENDER_DATA_OBSERVER_PROXY_H_
