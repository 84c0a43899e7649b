#ifndef UA_DEVICE_MANAGER_SDK_VIDEO_SINK_H_
#define UA_DEVICE_MANAGER_SDK_VIDEO_SINK_H_

#include <memory>

class DeviceMonitor;
namespace rtc {
template <typename VideoFrameT>
class VideoSourceInterface;
}  // namespace rtc
namespace webrtc {
class VideoFrame;
}  // namespace webrtc

// A video sink of the SDK: a render proxy or a publish sink proxy.
class SDKVideoSinkBase {
 public:
  virtual ~SDKVideoSinkBase() = default;
  // The sink's device monitor, or null.
  virtual std::shared_ptr<DeviceMonitor> GetDeviceMonitor() = 0;
  // A publish sink proxy's video source that feeds the published track;
  // null for other sinks.
  virtual rtc::VideoSourceInterface<webrtc::VideoFrame>* GetPublishVideoSource() {
    return nullptr;
  }
};

#endif  // UA_DEVICE_MANAGER_SDK_VIDEO_SINK_H_
