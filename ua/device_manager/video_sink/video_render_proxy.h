#ifndef UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_PROXY_H_
#define UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_PROXY_H_

#include <stdint.h>

#include <memory>

#include "ua/device_manager/sdk_video_sink.h"

// The view block of a display window as the application gives it.
struct ViewSettings {
  void* view = nullptr;
  int64_t render_id = 0;  // identifies the view; 0 for none
};

// The renderer of a display window. This platform has no renderer yet: the
// sink factory makes none, and the sink manager drives this interface.
class VideoRenderProxy : public SdkVideoSink {
 public:
  int GetSinkKind() override { return kRendererKind; }
  // Creates the renderer and reports a device event.
  virtual int32_t Init(const ViewSettings& settings) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor) = 0;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_PROXY_H_
