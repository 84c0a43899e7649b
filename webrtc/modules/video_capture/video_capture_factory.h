#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_

#include "webrtc/modules/video_capture/device_info_impl.h"

namespace webrtc {

class VideoCaptureFactory {
 public:
  // A new camera device-information object, owned by the caller.
  static videocapturemodule::DeviceInfoImpl* CreateDeviceInfo();
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_
