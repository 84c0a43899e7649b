#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_DEVICE_INFO_IMPL_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_DEVICE_INFO_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/video_capture/video_capture_defines.h"
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

namespace webrtc {
namespace videocapturemodule {

// Base of the camera device-information objects: the capability list of the
// device last asked about, under a reader/writer lock.
class DeviceInfoImpl {
 public:
  DeviceInfoImpl();
  virtual ~DeviceInfoImpl();
  DeviceInfoImpl(const DeviceInfoImpl&) = delete;
  DeviceInfoImpl& operator=(const DeviceInfoImpl&) = delete;

 protected:
  std::vector<VideoCaptureCapability> capture_capabilities_;
  const std::unique_ptr<RWLockWrapper> api_lock_;
  std::string last_used_device_name_;  // Empty for none.
};

}  // namespace videocapturemodule
}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_DEVICE_INFO_IMPL_H_
