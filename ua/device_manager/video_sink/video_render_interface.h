#ifndef UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_INTERFACE_H_
#define UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_INTERFACE_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/video_process/raw_video_frame.h"

struct ViewSettings;
class VideoTextureObserver;

// A platform renderer of one view. The service has no display, so its
// factory makes none; render proxies then keep their own bookkeeping only.
class VideoRenderInterface {
 public:
  virtual ~VideoRenderInterface() = default;
  virtual int32_t Init(const std::string& name, const ViewSettings& view) = 0;
  virtual int32_t Uninit() = 0;
  virtual int32_t Pause() = 0;
  virtual int32_t Resume() = 0;
  virtual int32_t OnChange(int32_t width, int32_t height) = 0;
  virtual int32_t SetRotation(int32_t degrees) = 0;
  virtual void Flip(bool flip) = 0;
  virtual int32_t RenderFrame(const RawVideoFrame& frame) = 0;
  // The view drawn into (null: none), the render mode and the scroll
  // rectangle; a renderer without them ignores them.
  virtual void SetDisplay(void* /*view*/) {}
  virtual int32_t SetResolutionMode(int32_t /*mode*/) { return 0; }
  virtual int32_t UpdateScrollView(int32_t /*left*/, int32_t /*top*/, int32_t /*right*/,
                                   int32_t /*bottom*/) {
    return 0;
  }
  // Frames handed back through a buffer callback, and texture observers of
  // the view; a renderer without them ignores them (0).
  virtual void SwitchBufferCallback(bool /*enable*/) {}
  virtual int32_t AddTextureObserver(const std::string& /*call_id*/, int32_t /*type*/,
                                     VideoTextureObserver* /*observer*/) {
    return 0;
  }
  virtual int32_t RemoveTextureObserver(int32_t /*type*/, const std::string& /*call_id*/) {
    return 0;
  }
};

// The platform's renderer for a new render proxy: none here ("creatRender=0").
std::unique_ptr<VideoRenderInterface> CreatRender();

#endif  // UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_INTERFACE_H_
