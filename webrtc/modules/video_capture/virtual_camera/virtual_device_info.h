#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_DEVICE_INFO_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_DEVICE_INFO_H_

#include <stdint.h>

#include <string>

#include "webrtc/modules/video_capture/video_capture_defines.h"

namespace webrtc {

// The camera list of this system: its virtual cameras, each with the
// capture modes it offers. The list is fixed; every operation is
// thread-safe.
class VirtualDeviceInfo {
 public:
  VirtualDeviceInfo() = default;
  VirtualDeviceInfo(const VirtualDeviceInfo&) = delete;
  VirtualDeviceInfo& operator=(const VirtualDeviceInfo&) = delete;

  uint32_t NumberOfDevices() const;
  // 0 and the device's display and unique names, or -1 for an index past
  // the list.
  int32_t GetDeviceName(uint32_t index, std::string* name, std::string* unique_id) const;
  // The capture modes of a device; -1 for an unknown device.
  int32_t NumberOfCapabilities(const std::string& unique_id) const;
  int32_t GetCapability(const std::string& unique_id, uint32_t index,
                        VideoCaptureCapability* capability) const;
  bool IsKnownDevice(const std::string& unique_id) const;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_DEVICE_INFO_H_
