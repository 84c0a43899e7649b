#include "webrtc/modules/video_capture/video_capture_factory.h"

#include "webrtc/modules/video_capture/linux/device_info_linux.h"

namespace webrtc {

videocapturemodule::DeviceInfoImpl* VideoCaptureFactory::CreateDeviceInfo() {
  return new videocapturemodule::DeviceInfoLinux();
}

}  // namespace webrtc
