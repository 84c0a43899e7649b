#ifndef UA_DEVICE_MANAGER_SDK_VIDEO_SOURCE_BASE_H_
#define UA_DEVICE_MANAGER_SDK_VIDEO_SOURCE_BASE_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/device_manager/sdk_video_sink.h"

// A size wanted of a source or reported by it; 0 x 0 means no wish.
struct SourceSize {
  int32_t width = 0;
  int32_t height = 0;
};

// A video source of the SDK (camera, screen, external input or remote
// track) to which sinks are attached.
class SDKVideoSourceBase {
 public:
  virtual ~SDKVideoSourceBase() = default;
  virtual void AddVideoSink(const std::shared_ptr<SDKVideoSinkBase>& sink) = 0;
  virtual void RemoveVideoSink(const std::shared_ptr<SDKVideoSinkBase>& sink) = 0;
  virtual void RemoveAllVideoSink() = 0;
  // The source's device monitor, or null.
  virtual std::shared_ptr<DeviceMonitor> GetDeviceMonitor() = 0;
  virtual int32_t GetFrameRate() = 0;
  // A screen-share source: the size of the screen entry {id, title}.
  virtual SourceSize GetScreenSize(uint64_t entry_id, const std::string& entry_title) = 0;
  // Stores the size by whose smaller side the source scales (0 x 0: no wish).
  virtual void RequestResolution(const SourceSize& wanted) = 0;
};

#endif  // UA_DEVICE_MANAGER_SDK_VIDEO_SOURCE_BASE_H_
